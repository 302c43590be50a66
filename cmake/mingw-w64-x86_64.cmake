# Cross-building the programs as 64-bit Windows console programs with
# Debian's MinGW-w64 (the posix thread model, for std::thread), statically
# linked so that each .exe runs without a DLL beside it. Programs built here
# run under Wine, through the launcher in scripts/.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QWEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QWEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QWEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QWEL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QWEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and test discovery run the .exe files through Wine.
get_filename_component(QWEL_TOOLCHAIN_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QWEL_TOOLCHAIN_ROOT}/scripts/wine_run.sh")
