// The command line: the argv words as the system delivers them.
#pragma once

#include <string>
#include <vector>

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
