// The command line: its words, as the platform delivers them.
#pragma once

#include <string>
#include <vector>

// The words after the program's name, as UTF-8 on Windows: on Linux argv as
// the system delivers it; on Windows the wide command line split by the C
// runtime's rules, so that a quoted name with blanks is one word.
std::vector<std::string> CommandLineWords(int argc, char** argv);

class CommandLine {
 public:
  CommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) Words.emplace_back(argv[i]);
  }
  explicit CommandLine(std::vector<std::string> words) : Words(std::move(words)) {}
  int Count() const { return static_cast<int>(Words.size()); }
  // Word k, counted from 1; the empty string beyond the count.
  const std::string& Get(int k) const {
    static const std::string none;
    return k >= 1 && k <= Count() ? Words[static_cast<size_t>(k - 1)] : none;
  }

 private:
  std::vector<std::string> Words;
};
