// Small inputs shared by the end-to-end tests of several programs.
#pragma once

#include <string>

#include "support/tlk_builder.h"

// The example table of three entries: entry 0 with a text, entry 1 empty,
// entry 2 with a sound, a length and a two-line text.
inline std::string ExampleTable() {
  return TlkBuilder().Add("Hello").AddBlank().Add("A\nB", "vs_x", 1.5f).Bytes();
}

// ExampleTable as qwelspill writes it and qwelbind compiles it back.
inline const char EXAMPLE_SOURCE[] =
    "@tlk\n"
    ";Header: TLK V3.0, lang 0, 3 entries, ofs 0x0000008C\n"
    "\n@0\nHello\n@end\n"
    "\n@2\n@sound vs_x\n@leng 1.500000000000000000\nA\nB\n@end\n"
    ";end of file";

// Three entries none of which is empty: a sound name alone, a text, and a
// sound with a length and a two-line text; each of them is listed and
// spilled, so a cut anywhere in its entries shows.
inline std::string EveryEntryUsedTable() {
  return TlkBuilder().Add("", "snd0").Add("Hello").Add("A\nB", "vs_x", 1.5f).Bytes();
}

// Two tables to mix: the lower one's entry 1 has no text, the upper one has
// one entry more and another language.
inline std::string MixLower() {
  return TlkBuilder().Add("Hello").Add("", "vs_low").Add("Low two", "vs_l2", 2.0f).Bytes();
}
inline std::string MixUpper() {
  return TlkBuilder().Language(5).Add("Up zero").Add("Up one", "vs_up", 1.5f).Add("Up two").Add("Up three\r\n").Bytes();
}
