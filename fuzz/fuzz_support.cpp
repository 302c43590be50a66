#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/common_routines.h"
#include "support/fake_console.h"

const std::string& FuzzDir() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("qwel-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    InitCommon();
    return d.string();
  }();
  return dir;
}

void FuzzWriteFile(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen((FuzzDir() + "/" + name).c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

int FuzzRun(const std::function<int()>& run) {
  FakeConsoleReset();
  int code;
  try {
    code = run();
  } catch (const ProgramStop& s) {
    code = s.code;
    // A stop other than a user's interrupt is always reported on the console.
    if (FakeConsoleOutput().find("Runtime error ") == std::string::npos) std::abort();
  }
  return code;
}
