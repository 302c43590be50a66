// The scratch directory of the fuzz targets and the checks around one in-process run.
#include "fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/common_routines.h"
#include "support/fake_console.h"

namespace {

int OpenDescriptors() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 0;
  int n = 0;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "fuzz: %s\n", why);
  std::abort();
}

}  // namespace

const std::string& FuzzDir() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string* const dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("qwel-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    InitCommon();
    // libFuzzer ends a timed run with exit(); a crash leaves the files for a look.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(FuzzDir(), ec);
    });
    return new std::string(d.string());
  }();
  return *dir;
}

std::string FuzzPath(const std::string& name) { return FuzzDir() + "/" + name; }

void FuzzWriteFile(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(FuzzPath(name).c_str(), "wb");
  if (!f) Fail("cannot write a scratch file");
  if (size && std::fwrite(data, 1, size, f) != size) Fail("cannot write a scratch file");
  std::fclose(f);
}

void FuzzRemove(const std::string& name) { unlink(FuzzPath(name).c_str()); }

int FuzzRun(const std::function<int()>& run, std::initializer_list<int> codes) {
  // Files close themselves when their run record goes, also at a stop.
  const int fds_before = OpenDescriptors();
  FakeConsoleReset();
  int code;
  try {
    code = run();
  } catch (const ProgramStop& s) {
    code = s.Code;
    // Every stop of an in-process run is a run-time error: it is always reported.
    if (FakeConsoleOutput().find("Runtime error ") == std::string::npos) Fail("a stop without its report");
  }
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
    std::fprintf(stderr, "fuzz: exit code %d\n%s\n", code, FakeConsoleOutput().c_str());
    Fail("an exit code this program never gives");
  }
  if (OpenDescriptors() > fds_before) Fail("a run left a descriptor open");
  return code;
}
