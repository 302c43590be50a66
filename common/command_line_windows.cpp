// The command line on Windows: the wide command line, split by the C
// runtime's own rules and handed on as UTF-8.
#include "common/command_line.h"
#include "common/wide_text_windows.h"

// The C runtime's splitting of the wide command line, the one that a wmain
// would get (quotes group blanks, backslashes escape a quote). Its startup
// record is not in the public headers.
extern "C" {
struct QwelStartupInfo {
  int newmode;
};
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards, QwelStartupInfo* info);
}

std::vector<std::string> CommandLineWords(int, char**) {
  int argc = 0;
  wchar_t** argv = nullptr;
  wchar_t** env = nullptr;
  QwelStartupInfo info{0};
  std::vector<std::string> words;
  if (__wgetmainargs(&argc, &argv, &env, 0, &info) < 0 || !argv) return words;
  for (int i = 1; i < argc; ++i) words.push_back(Narrow(argv[i]));
  return words;
}

bool IsSystemHelpWord(std::string_view word) { return word == "/?"; }

// "C:dialog.tlk" is dialog.tlk in the drive's current folder.
size_t FileNameStart(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  if (start == 0 && path.size() >= 2 && path[1] == ':') start = 2;
  return start;
}

int NameCharacters(uint32_t code_point) { return code_point > 0xFFFF ? 2 : 1; }
