// The encoding of a source text: the option that names it, the line that
// records it, and the tests of bytes that every program shares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/code_page.h"
#include "common/command_line.h"

// The option of qwelspill and qwelbind: --encoding=NAME or --encoding NAME.
constexpr std::string_view ENCODING_OPTION = "--encoding";
// The plain form's line right behind the header comment, with the name in
// its one spelling behind it: ";encoding cp1251".
constexpr std::string_view SOURCE_ENCODING_PREFIX = ";encoding ";
// The exact form's header line: "@encoding cp1251".
constexpr std::string_view EXACT_WORD_ENCODING = "encoding";
// The UTF-8 byte order mark, which an editor may put before "@tlk".
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// The option as the programs' syntax lists it.
extern const OptionSpec ENCODING_OPTION_SPEC;

// What the command line says of the encoding.
struct EncodingChoice {
  bool Given = false;
  std::string Name;                // as typed
  const CodePage* Page = nullptr;  // nullptr when not given or unknown
};
// The code page that --encoding names, when given. False, with one line on
// standard error, when its name is unknown.
bool EncodingFromOptions(const CommandLine& args, EncodingChoice& choice);
// "unknown encoding "NAME" (known: cp1250, ...)".
std::string UnknownEncodingText(std::string_view name);

// Whether every byte on its own is text of the code page: its texts can
// then never hold a byte that is not (the single-byte pages without holes).
bool EveryByteIsText(const CodePage& cp);

// Whether the n bytes at p are all below 0x80; eight at a time.
bool AllAscii(const char* p, size_t n);

// "U+00E9" for a code point.
std::string CodePointText(long c);
