// The scratch directory of the fuzz targets and the checks around one in-process run.
#include "fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/common_routines.h"
#include "common/files.h"
#include "common/tlk_format.h"
#include "compiler/exact_source.h"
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

std::string FuzzReadCapped(const std::string& name) {
  std::error_code err;
  const auto size = std::filesystem::file_size(FuzzPath(name), err);
  if (err) return {};
  std::ifstream in(FuzzPath(name), std::ios::binary);
  std::string bytes(std::min<size_t>(size, FUZZ_OUTPUT_READ_MAX), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

bool FuzzIsExactSource(const std::string& name) {
  BinFile f;
  if (!OpenReadOnly(f, FuzzPath(name))) return false;
  const bool exact = FirstLineForm(f) == SourceForm::Exact;
  CloseFile(f);
  return exact;
}

bool FuzzExactCountAbove(const std::string& name, int32_t count_max) {
  BinFile f;
  if (!OpenReadOnly(f, FuzzPath(name))) return false;
  bool above = false;
  if (FirstLineForm(f) == SourceForm::Exact) {
    FakeConsoleReset();
    TlkHeader h{};
    int64_t from = -1, end = -1;
    try {
      above = ReadExactHeader(f, h, from, end) && h.StringCount > count_max;
    } catch (const ProgramStop&) {
      // A stop in the header lines: the run stops the same way at once.
    }
  }
  CloseFile(f);
  return above;
}
