// The --encoding option and the byte tests of the encoded source texts.
#include "common/source_encoding.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/stop.h"

bool TakeEncodingOption(const CommandLine& args, CommandLine& rest, EncodingChoice& choice) {
  std::vector<std::string> words;
  bool names_only = false;
  for (int k = 1; k <= args.Count(); ++k) {
    const std::string& w = args.Get(k);
    if (!names_only && w == "--") names_only = true;
    if (names_only || w.rfind(ENCODING_OPTION, 0) != 0) {
      words.push_back(w);
      continue;
    }
    const std::string_view tail = std::string_view(w).substr(ENCODING_OPTION.size());
    if (!tail.empty() && tail[0] != '=') {
      words.push_back(w);  // another word that merely starts so
      continue;
    }
    if (tail.empty() && k == args.Count()) {
      Diagnose(std::string(ENCODING_OPTION) + " needs the name of an encoding (known: " + CodePageNames() + ")");
      return false;
    }
    choice.Given = true;
    choice.Name = tail.empty() ? args.Get(++k) : std::string(tail.substr(1));
    choice.Page = FindCodePage(choice.Name);
    if (!choice.Page) {
      Diagnose(UnknownEncodingText(choice.Name));
      return false;
    }
  }
  rest = CommandLine(std::move(words));
  return true;
}

std::string UnknownEncodingText(std::string_view name) {
  return "unknown encoding " + QuotedWord(name) + " (known: " + CodePageNames() + ")";
}

bool EveryByteIsText(const CodePage& cp) {
  std::string out;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (DecodeText(cp, std::string_view(&c, 1), out) != 1) return false;
  }
  return true;
}

bool AllAscii(const char* p, size_t n) {
  constexpr uint64_t HIGHS = 0x8080808080808080ull;
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, p + i, 8);
    any |= x;
  }
  for (; i < n; ++i) any |= static_cast<uint8_t>(p[i]);
  return (any & HIGHS) == 0;
}

std::string CodePointText(long c) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string s = "U+";
  int digits = c > 0xFFFFF ? 6 : c > 0xFFFF ? 5 : 4;
  for (int k = digits - 1; k >= 0; --k) s += HEX[(c >> (4 * k)) & 15];
  return s;
}
