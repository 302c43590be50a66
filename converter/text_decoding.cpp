// Decoding texts from a code page, with the bytes that are not text of it
// kept apart for the exact form's escapes.
#include "converter/text_decoding.h"

#include "common/exact_form.h"
#include "common/source_encoding.h"

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

char* PutHexEscape(char* p, unsigned char b) {
  *p++ = EXACT_ESCAPE;
  *p++ = 'x';
  *p++ = HEX_DIGITS[b >> 4];
  *p++ = HEX_DIGITS[b & 15];
  return p;
}

}  // namespace

bool DecodePlainText(const TextRecoder& r, std::string_view text, char* dst, size_t& length, size_t& bad) {
  length = 0;
  for (size_t at = 0;;) {
    size_t done = 0;
    length += r.Decode(text.data() + at, text.size() - at, dst + length, done);
    at += done;
    if (at == text.size()) return true;
    // A byte below 0x80 keeps the rules it has without an encoding.
    if (static_cast<unsigned char>(text[at]) >= 0x80) {
      bad = at;
      return false;
    }
    dst[length++] = text[at++];
  }
}

bool DecodePlainText(const TextRecoder& r, std::string_view text, std::string& out, size_t& bad) {
  out.resize(TextRecoder::DecodeRoom(text.size()));
  size_t length = 0;
  const bool all = DecodePlainText(r, text, out.data(), length, bad);
  out.resize(length);
  return all;
}

void DecodeExactText(const TextRecoder& r, std::string_view text, DecodedText& d) {
  d.Kept.clear();
  d.Utf8.resize(TextRecoder::DecodeRoom(text.size()));
  size_t length = 0;
  for (size_t at = 0;;) {
    size_t done = 0;
    length += r.Decode(text.data() + at, text.size() - at, d.Utf8.data() + length, done);
    at += done;
    if (at == text.size()) break;
    const auto b = static_cast<unsigned char>(text[at++]);
    if (b < 0x80)
      d.Utf8[length++] = static_cast<char>(b);
    else
      d.Kept.emplace_back(length, b);
  }
  d.Utf8.resize(length);
}

size_t PutExactDecoded(char* dst, const DecodedText& d, bool escaped) {
  const std::string_view u = d.Utf8;
  char* p = dst;
  bool line_start = true;
  size_t from = 0;
  for (const auto& [at, byte] : d.Kept) {
    p += EncodeExactText(p, u.substr(from, at - from), escaped, line_start, false);
    p = PutHexEscape(p, byte);
    line_start = false;
    from = at;
  }
  // Only the last piece ends the text: a CR there is the text's last byte.
  p += EncodeExactText(p, u.substr(from), escaped, line_start, true);
  return static_cast<size_t>(p - dst);
}

std::string EscapeHighBytes(std::string_view text) {
  std::string s;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      s += c;
    } else {
      char e[4];
      PutHexEscape(e, b);
      s.append(e, 4);
    }
  }
  return s;
}
