// Throughput of the code page decoder and encoder on texts of mostly
// non-ASCII letters, as talk tables hold them (texts of 20 to 300 bytes),
// in MB/s of the page's bytes, and as a ratio to copying the same texts
// into the same output buffer in the same run:
//   cmake --preset bench && cmake --build --preset bench --target code_page_bench
//   build/bench/bench/code_page_bench [MB]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/code_page.h"

namespace {

// Words of letters drawn by `letter`, a blank or a comma between them.
template <typename Letter>
std::vector<std::string> MakeTexts(size_t total, Letter letter) {
  std::mt19937 rng(7);
  std::vector<std::string> texts;
  size_t size = 0;
  while (size < total) {
    const size_t length = 20 + rng() % 281;
    std::string& t = texts.emplace_back();
    while (t.size() < length) {
      const int word = 2 + static_cast<int>(rng() % 7);
      for (int i = 0; i < word; i++) t += letter(rng);
      t += rng() % 8 == 0 ? ", " : " ";
    }
    size += t.size();
  }
  return texts;
}

template <typename Step>
double BestSeconds(Step step) {
  double best = 1e9;
  for (int run = 0; run < 7; run++) {
    const auto start = std::chrono::steady_clock::now();
    step();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

size_t Bytes(const std::vector<std::string>& texts) {
  size_t n = 0;
  for (const auto& t : texts) n += t.size();
  return n;
}

void Measure(const char* name, const std::vector<std::string>& bytes) {
  const CodePage& cp = *FindCodePage(name);
  std::vector<std::string> utf8;
  for (const auto& t : bytes) {
    std::string u;
    if (DecodeText(cp, t, u) != t.size()) std::abort();
    utf8.push_back(std::move(u));
  }
  const double mb = static_cast<double>(Bytes(bytes)) / 1e6;
  std::string out;
  size_t sink = 0;
  const double copy = BestSeconds([&] {
    for (const auto& t : bytes) {
      out.clear();
      out.append(t);
      sink += out.size();
    }
  });
  const double decode = BestSeconds([&] {
    for (const auto& t : bytes) {
      out.clear();
      sink += DecodeText(cp, t, out);
    }
  });
  const double encode = BestSeconds([&] {
    for (const auto& u : utf8) {
      out.clear();
      sink += EncodeText(cp, u, out);
    }
  });
  const double encode_plain = BestSeconds([&] {
    for (const auto& u : utf8) {
      out.clear();
      sink += EncodeTextPlain(cp, u, out);
    }
  });
  size_t high = 0;
  for (const auto& t : bytes) high += static_cast<size_t>(std::count_if(t.begin(), t.end(), [](char c) { return c < 0; }));
  std::printf("%-7s %6.1f MB in %zu texts, %.0f%% non-ASCII bytes, UTF-8 %.2fx as long\n", name, mb, bytes.size(),
              100.0 * static_cast<double>(high) / 1e6 / mb, static_cast<double>(Bytes(utf8)) / 1e6 / mb);
  std::printf("  copy   %8.0f MB/s\n", mb / copy);
  std::printf("  decode %8.0f MB/s  %.2fx the copy's time\n", mb / decode, decode / copy);
  std::printf("  encode %8.0f MB/s  %.2fx the copy's time\n", mb / encode, encode / copy);
  std::printf("  encode %8.0f MB/s  one character a step (EncodeTextPlain)\n", mb / encode_plain);
  if (sink == 42) std::puts("");
}

}  // namespace

int main(int argc, char** argv) {
  const size_t total = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64) * 1000000;
  // Cyrillic: 0xC0 to 0xFF, the letters of 1251.
  Measure("cp1251", MakeTexts(total, [](std::mt19937& r) { return std::string(1, static_cast<char>(0xC0 + r() % 64)); }));
  // Kana and kanji: hiragana 0x829F to 0x82F1, kanji of JIS level 1 (leads 0x89 to 0x97).
  Measure("cp932", MakeTexts(total, [](std::mt19937& r) {
    std::string s;
    if (r() % 2 == 0) {
      s += '\x82';
      s += static_cast<char>(0x9F + r() % 0x53);
    } else {
      s += static_cast<char>(0x89 + r() % 15);
      const unsigned t = static_cast<unsigned>(0x40 + r() % 0xBD);
      s += static_cast<char>(t == 0x7F ? 0x80 : t);
    }
    return s;
  }));
  return 0;
}
