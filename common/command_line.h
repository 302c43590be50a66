// The command line: its words as the platform delivers them, and their
// reading into names, options and a program's own switches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The words after the program's name, as UTF-8 on Windows: on Linux argv as
// the system delivers it; on Windows the wide command line split by the C
// runtime's rules, so that a quoted name with blanks is one word.
std::vector<std::string> CommandLineWords(int argc, char** argv);

// A word that asks for the help in this system's own form besides -h and
// --help: "/?" on Windows, none on Linux (where "/?" names a file).
bool IsSystemHelpWord(std::string_view word);
// Where the file's own name begins in a path: behind its last directory
// separator ('/'; on Windows also '\' and a drive's ':'), 0 when none.
size_t FileNameStart(std::string_view path);
// The characters a code point counts as in a file name: 1, and on Windows 2
// for one beyond the 16-bit range (its name is UTF-16).
int NameCharacters(uint32_t code_point);

// qwelfuse's switch form: a word that starts with '-', or with '/' and holds
// no further '/' (a path of this system starts with '/').
bool IsSwitchWord(std::string_view word);

// What a command line holds once read: the names in their order, the
// options given (by their long name, with their values) and, for qwelfuse,
// its own switches as typed, in their order.
class CommandLine {
 public:
  CommandLine() = default;
  // The words as every program would read them with all its options known:
  // a word that starts with "--" is an option (its value behind a '='),
  // "--" ends the options, a word of the switch form is a switch, the rest
  // are names. For tests and fuzz targets; a program reads its words by
  // ReadCommandLine.
  explicit CommandLine(const std::vector<std::string>& words);
  int Count() const { return static_cast<int>(Names.size()); }
  // Name k, counted from 1; the empty string beyond the count.
  const std::string& Get(int k) const {
    static const std::string none;
    return k >= 1 && k <= Count() ? Names[static_cast<size_t>(k - 1)] : none;
  }
  // True when the option (its long name, "--exact") was given.
  bool Has(std::string_view option) const;
  // The value of the last one given of a value option; "" when not given.
  std::string Value(std::string_view option) const;
  const std::vector<std::string>& Switches() const { return SwitchWords; }

  void AddName(std::string name) { Names.push_back(std::move(name)); }
  void AddOption(std::string option, std::string value = "") {
    Options.emplace_back(std::move(option), std::move(value));
  }
  void AddSwitch(std::string word) { SwitchWords.push_back(std::move(word)); }

 private:
  std::vector<std::string> Names;
  std::vector<std::pair<std::string, std::string>> Options;
  std::vector<std::string> SwitchWords;
};

// One option of a program: its long name, an optional letter, whether it
// takes a value, and its lines in --help.
enum class OptionTakes { Nothing, Value };
struct OptionSpec {
  const char* Name;      // "--exact"
  char Letter = 0;       // 'y' for -y; 0 for none
  OptionTakes Takes = OptionTakes::Nothing;
  const char* ValueName = "";  // "NAME" in --help for a value option
  const char* Help = "";       // its text in --help; a '\n' starts a further line
};

// The options every program knows: -h/--help, --version, -y/--yes, -q/--quiet.
extern const OptionSpec HELP_OPTION;
extern const OptionSpec VERSION_OPTION;
extern const OptionSpec YES_OPTION;
extern const OptionSpec QUIET_OPTION;
const std::vector<OptionSpec>& SharedOptions();

// How a program reads its words: its own options (besides the shared
// ones) and, for qwelfuse, which words of the switch form are its own
// switches; there the letters count in either case and '/' stands for '-'.
struct CommandSyntax {
  std::vector<OptionSpec> Options;
  bool (*OwnSwitch)(std::string_view word) = nullptr;
};

// Reads the words by the syntax, left to right: "--" ends the options; a
// word that starts with "--" is a long option ("--name=value" or "--name
// value" for a value option); "-" and letters are short flags (one or
// several); a word of the switch form that the syntax owns is a switch.
// False at the first word that is no option of the program, a flag given a
// value or a value option without one; `fault` then says so in words that
// name it.
bool ReadCommandLine(const std::vector<std::string>& words, const CommandSyntax& syntax, CommandLine& out,
                     std::string& fault);
