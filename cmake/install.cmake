# Installation and the packages: on Linux the programs into bin/, their
# manual pages (gzip -9n at build time, as Debian keeps them) into
# share/man/man1, and CPack set up for a .deb; on Windows a ZIP.
#
# Include it from the top-level CMakeLists.txt (or pass it as
# -DCMAKE_PROJECT_INCLUDE=<path>). The work is deferred to the end of the
# top-level directory, so the programs exist as targets whichever way it is
# included, and only programs that are part of the build are installed.
include_guard(GLOBAL)

include(GNUInstallDirs)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH QWEL_INSTALL_SOURCE_DIR)

set(QWEL_INSTALL_PROGRAMS qwelroll qwelspill qwelbind qwelfuse)

# The manual pages name the release in their .TH line; a release that forgets
# to update them is told so here instead of shipping stale pages.
function(qwel_check_manual_version page)
  file(STRINGS "${page}" th REGEX "^\\.TH ")
  if(NOT th MATCHES "\"qwel ${PROJECT_VERSION}\"")
    message(WARNING "${page}: its .TH line does not name \"qwel ${PROJECT_VERSION}\"")
  endif()
endfunction()

# The Windows package: a ZIP of the programs, a short README.txt for
# Windows users and the manual pages as plain text (rendered by groff with
# their examples in cmd.exe's form, CR LF line ends for Notepad), all in
# one folder qwel-VERSION-win64.
function(qwel_windows_package programs pages)
  install(TARGETS ${programs} RUNTIME DESTINATION .)
  set(readme "${CMAKE_BINARY_DIR}/README.txt")
  configure_file("${QWEL_INSTALL_SOURCE_DIR}/cmake/README-windows.txt" "${CMAKE_BINARY_DIR}/README-windows.lf" @ONLY)
  file(READ "${CMAKE_BINARY_DIR}/README-windows.lf" readme_text)
  string(REPLACE "\n" "\r\n" readme_text "${readme_text}")
  file(WRITE "${readme}" "${readme_text}")
  install(FILES "${readme}" DESTINATION .)
  find_program(QWEL_GROFF groff)
  set(texts "")
  if(QWEL_GROFF)
    set(man_dir "${CMAKE_BINARY_DIR}/man")
    foreach(page IN LISTS pages)
      qwel_check_manual_version("${page}")
      cmake_path(GET page STEM name)
      set(txt "${man_dir}/${name}.txt")
      # -P-cbou: no escape sequences, no overstriking; plain characters only.
      add_custom_command(
        OUTPUT "${txt}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${man_dir}"
        COMMAND sh -c "\"$1\" -t -man -rW1 -Tutf8 -P-cbou \"$2\" | sed 's/$/\\r/' > \"$3\"" sh "${QWEL_GROFF}" "${page}"
                "${txt}"
        DEPENDS "${page}"
        COMMENT "Rendering the manual page ${name} as text"
        VERBATIM)
      list(APPEND texts "${txt}")
    endforeach()
  endif()
  if(texts)
    add_custom_target(qwel_manual_texts ALL DEPENDS ${texts})
    install(FILES ${texts} DESTINATION man)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME qwel)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME "qwel-${PROJECT_VERSION}-win64")
  set(CPACK_STRIP_FILES ON)
  include(CPack)
endfunction()

function(qwel_install_setup)
  set(programs "")
  set(pages "")
  foreach(exe IN LISTS QWEL_INSTALL_PROGRAMS)
    if(TARGET ${exe})
      list(APPEND programs ${exe})
      set(page "${QWEL_INSTALL_SOURCE_DIR}/man/${exe}.1")
      if(EXISTS "${page}")
        list(APPEND pages "${page}")
      endif()
    endif()
  endforeach()
  if(NOT programs)
    return()
  endif()
  if(WIN32)
    qwel_windows_package("${programs}" "${pages}")
    return()
  endif()
  install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  find_program(QWEL_GZIP gzip)
  set(man_dir "${CMAKE_BINARY_DIR}/man")
  set(installed_pages "")
  foreach(page IN LISTS pages)
    qwel_check_manual_version("${page}")
    cmake_path(GET page FILENAME name)
    if(QWEL_GZIP)
      # -n keeps the name and time stamp out of the archive, so the same page
      # gives the same bytes on every build.
      set(gz "${man_dir}/${name}.gz")
      add_custom_command(
        OUTPUT "${gz}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${man_dir}"
        COMMAND ${CMAKE_COMMAND} -E copy "${page}" "${man_dir}/${name}"
        COMMAND "${QWEL_GZIP}" -9nf "${man_dir}/${name}"
        DEPENDS "${page}"
        COMMENT "Compressing the manual page ${name}"
        VERBATIM)
      list(APPEND installed_pages "${gz}")
    else()
      list(APPEND installed_pages "${page}")
    endif()
  endforeach()
  if(installed_pages)
    add_custom_target(qwel_manual_pages ALL DEPENDS ${installed_pages})
    install(FILES ${installed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME qwel)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_CONTACT "qwel maintainers <maintainers@example.org>")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console tools for TLK V3.0 talk tables")
  # The summary above becomes the first line of the package's description.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Four programs for the string tables of games in the TLK V3.0 format:\n"
      "qwelroll lists the entries as a tab-separated table, qwelspill turns a\n"
      "table into editable source text, qwelbind compiles source text back\n"
      "into a table, and qwelfuse makes a new table from two others.")
  string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  find_program(QWEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(QWEL_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
  include(CPack)
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL qwel_install_setup)
