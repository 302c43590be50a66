// Small inputs shared by the end-to-end tests of several programs.
#pragma once

#include <string>

#include "support/tlk_builder.h"

// A source text as the converter writes it: entry 0 with a text, entry 1
// empty, entry 2 with a sound, a length and a two-line text.
inline const char EXAMPLE_SOURCE[] =
    "@tlk\n"
    ";Header: TLK V3.0, lang 0, 3 entries, ofs 0x0000008C\n"
    "\n@0\nHello\n@end\n"
    "\n@2\n@sound vs_x\n@leng 1.500000000000000000\nA\nB\n@end\n"
    ";end of file";

// The table that EXAMPLE_SOURCE compiles to.
inline std::string ExampleSourceTable() {
  return TlkBuilder().Add("Hello").AddBlank().Add("A\nB", "vs_x", 1.5f).Bytes();
}

// Two tables to mix: the lower one's entry 1 has no text, the upper one has
// one entry more and another language.
inline std::string MixLower() {
  return TlkBuilder().Add("Hello").Add("", "vs_low").Add("Low two", "vs_l2", 2.0f).Bytes();
}
inline std::string MixUpper() {
  return TlkBuilder().Language(5).Add("Up zero").Add("Up one", "vs_up", 1.5f).Add("Up two").Add("Up three\r\n").Bytes();
}
