// The command line on Linux: the argv words as the system delivers them.
#include "common/command_line.h"

std::vector<std::string> CommandLineWords(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}
