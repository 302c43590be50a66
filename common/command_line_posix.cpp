// The command line on Linux: the argv words as the system delivers them.
#include "common/command_line.h"

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}

bool IsSystemHelpWord(std::string_view) { return false; }

size_t FileNameStart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

int NameCharacters(uint32_t) { return 1; }
