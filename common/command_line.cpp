// The reading of a command line's words into names, options and switches.
#include "common/command_line.h"

#include "common/stop.h"

// Sorts command-line words in two ways: the CommandLine constructor goes by their shape alone,
// while ReadCommandLine checks them against a CommandSyntax and fills a fault text when one does
// not fit. The checked way looks each option up, the program's own before the shared ones, and
// records it under its long name, so Has and Value are asked for "--quiet" even when "-q" was
// typed. The word index is passed by reference: a helper that takes the next word as a value moves
// it on, and the main loop then skips that word. In both ways "--" turns all later words into
// names.
const OptionSpec HELP_OPTION{"--help", 'h', OptionTakes::Nothing, "", "show this help and exit"};
const OptionSpec VERSION_OPTION{"--version", 0, OptionTakes::Nothing, "", "show the version and exit"};
const OptionSpec YES_OPTION{"--yes", 'y', OptionTakes::Nothing, "",
                            "overwrite an existing output without asking"};
const OptionSpec QUIET_OPTION{"--quiet", 'q', OptionTakes::Nothing, "",
                              "show only errors and questions: no summary, no progress,\nno wait for a key"};

const std::vector<OptionSpec>& SharedOptions() {
  static const std::vector<OptionSpec> shared = {YES_OPTION, QUIET_OPTION, HELP_OPTION, VERSION_OPTION};
  return shared;
}

// A second '/' makes the word a path: "/x" is a switch, "/usr/bin" is not. A lone "-" counts as a
// switch.
bool IsSwitchWord(std::string_view word) {
  if (word.empty()) return false;
  if (word[0] == '-') return true;
  return word[0] == '/' && word.find('/', 1) == std::string_view::npos;
}

// Without a syntax it cannot know which options take a value, so only the "--name=value" form
// carries one; in "--name value" the second word is sorted by itself.
CommandLine::CommandLine(const std::vector<std::string>& words) {
  bool options_end = false;
  for (const std::string& w : words) {
    if (options_end) {
      AddName(w);
    } else if (w == "--") {
      options_end = true;
    } else if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
      const size_t eq = w.find('=');
      AddOption(w.substr(0, eq), eq == std::string::npos ? "" : w.substr(eq + 1));
    } else if (IsSwitchWord(w)) {
      AddSwitch(w);
    } else {
      AddName(w);
    }
  }
}

bool CommandLine::Has(std::string_view option) const {
  for (const auto& [name, value] : Options)
    if (name == option) return true;
  return false;
}

// The last one given wins: "--out=a --out=b" yields "b". An absent option and one with an empty
// value both yield "", and only Has tells them apart.
std::string CommandLine::Value(std::string_view option) const {
  std::string v;
  for (const auto& [name, value] : Options)
    if (name == option) v = value;
  return v;
}

namespace {

char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The program's own options first: one of them may stand for a shared name.
const OptionSpec* FindLong(const CommandSyntax& syntax, std::string_view name) {
  for (const OptionSpec& o : syntax.Options)
    if (name == o.Name) return &o;
  for (const OptionSpec& o : SharedOptions())
    if (name == o.Name) return &o;
  return nullptr;
}

// '?' is the help's letter too, for "-?" and qwelfuse's "/?".
const OptionSpec* FindLetter(const CommandSyntax& syntax, char letter) {
  const bool any_case = syntax.OwnSwitch != nullptr;
  if (letter == '?') return &HELP_OPTION;
  // Letter 0 marks an option without a short form, such as --version, and must never match.
  auto same = [&](char a) { return a != 0 && (a == letter || (any_case && LowerLetter(a) == LowerLetter(letter))); };
  for (const OptionSpec& o : syntax.Options)
    if (same(o.Letter)) return &o;
  for (const OptionSpec& o : SharedOptions())
    if (same(o.Letter)) return &o;
  return nullptr;
}

std::string Unknown(std::string_view word) { return "unknown option " + QuotedWord(word); }

// A value option's value: behind '=' or the next word.
bool TakeValue(const std::vector<std::string>& words, size_t& k, const OptionSpec& o, std::string& value,
               std::string& fault) {
  if (k + 1 >= words.size()) {
    fault = std::string("the option ") + o.Name + " needs a value: " + o.Name + "=" + o.ValueName;
    return false;
  }
  // The next word is taken whatever it looks like, even "--" or one that starts with '-'.
  value = words[++k];
  return true;
}

bool ReadLong(const std::vector<std::string>& words, size_t& k, const CommandSyntax& syntax, CommandLine& out,
              std::string& fault) {
  const std::string& w = words[k];
  const size_t eq = w.find('=');
  const std::string name = w.substr(0, eq);
  const OptionSpec* o = FindLong(syntax, name);
  if (!o) {
    fault = Unknown(w);
    return false;
  }
  std::string value;
  if (o->Takes == OptionTakes::Nothing) {
    if (eq != std::string::npos) {
      fault = "the option " + name + " takes no value: " + QuotedWord(w);
      return false;
    }
  } else if (eq != std::string::npos) {
    // "--name=" gives an empty value here and leaves the next word alone.
    value = w.substr(eq + 1);
  } else if (!TakeValue(words, k, *o, value, fault)) {
    return false;
  }
  out.AddOption(o->Name, value);
  return true;
}

// "-yq": every letter a flag of the program; a value option's letter takes
// the rest of the word, or the next word.
bool ReadLetters(const std::vector<std::string>& words, size_t& k, const CommandSyntax& syntax, CommandLine& out,
                 std::string& fault) {
  const std::string& w = words[k];
  if (w.size() < 2) {
    fault = Unknown(w);  // qwelfuse's "-" or "/" alone
    return false;
  }
  for (size_t at = 1; at < w.size(); ++at) {
    const OptionSpec* o = FindLetter(syntax, w[at]);
    if (!o) {
      fault = Unknown(w);
      return false;
    }
    if (o->Takes == OptionTakes::Nothing) {
      // Recorded at once, so a bad letter later in the word leaves the earlier flags in `out`.
      out.AddOption(o->Name);
      continue;
    }
    // Behind the last letter this is empty, which sends the search to the next word. If 'o' takes
    // a value, "-yofile" sets --yes and gives 'o' the value "file".
    std::string value = w.substr(at + 1);
    if (value.empty() && !TakeValue(words, k, *o, value, fault)) return false;
    out.AddOption(o->Name, value);
    return true;
  }
  return true;
}

}  // namespace

// On false, `out` still holds what was read before the faulty word.
bool ReadCommandLine(const std::vector<std::string>& words, const CommandSyntax& syntax, CommandLine& out,
                     std::string& fault) {
  out = CommandLine();
  bool options_end = false;
  for (size_t k = 0; k < words.size(); ++k) {
    const std::string& w = words[k];
    if (options_end) {
      out.AddName(w);
    } else if (w == "--") {
      options_end = true;
    } else if (IsSystemHelpWord(w)) {
      out.AddOption(HELP_OPTION.Name);
    } else if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
      if (!ReadLong(words, k, syntax, out, fault)) return false;
    } else if (syntax.OwnSwitch && IsSwitchWord(w)) {
      // The program's own switches go first; only a word it declines is read as option letters, so
      // "/q" can then mean --quiet.
      if (syntax.OwnSwitch(w)) {
        out.AddSwitch(w);
      } else if (!ReadLetters(words, k, syntax, out, fault)) {
        return false;
      }
    } else if (w.size() >= 2 && w[0] == '-') {
      if (!ReadLetters(words, k, syntax, out, fault)) return false;
    } else {
      // Without OwnSwitch, a lone "-" and words that start with '/' end up here as names.
      out.AddName(w);
    }
  }
  return true;
}
