// The --encoding option and the byte tests of the encoded source texts.
#include "common/source_encoding.h"

#include <cstdint>
#include <cstring>

#include "common/stop.h"

// data() ends in a NUL here only because ENCODING_OPTION views a whole string literal.
const OptionSpec ENCODING_OPTION_SPEC = {
    ENCODING_OPTION.data(), 0, OptionTakes::Value, "NAME",
    "the source in UTF-8, its texts in the code page NAME in the\n"
    "table: 1250 to 1258, 874, 932, 936, 949, 950 or utf-8"};

bool EncodingFromOptions(const CommandLine& args, EncodingChoice& choice) {
  choice.Given = args.Has(ENCODING_OPTION);
  // True with Page still nullptr means that no encoding was asked for, so callers must not take
  // true as proof of a page.
  if (!choice.Given) return true;
  choice.Name = args.Value(ENCODING_OPTION);
  choice.Page = FindCodePage(choice.Name);
  if (choice.Page) return true;
  Diagnose(UnknownEncodingText(choice.Name));
  return false;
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

// ORs all bytes together and tests the top bits once at the end, so there is no early exit. With n
// = 11, one word takes 8 bytes and the tail loop 3; n = 0 gives true.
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
  // At least four digits: 0xE9 gives U+00E9, 0x1F600 gives the five of U+1F600.
  int digits = c > 0xFFFFF ? 6 : c > 0xFFFF ? 5 : 4;
  for (int k = digits - 1; k >= 0; --k) s += HEX[(c >> (4 * k)) & 15];
  return s;
}
