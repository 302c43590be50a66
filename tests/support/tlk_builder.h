// Builds talk-table bytes for tests, in the layout the writers use unless told otherwise.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Collects entries and optional header overrides through chained calls, then lays them out in
// Bytes as a 20-byte header, one 40-byte record per entry, and the texts in entry order. Bytes
// changes nothing in the builder, so it can be called again after more entries or overrides.
struct TestEntry {
  int32_t Flags = 0;
  std::string Sound;  // up to 16 bytes
  int32_t Volume = 0, Pitch = 0;
  std::string Text;
  float Length = 0.0f;
  // When set, used instead of the packed position/size.
  bool RawPlace = false;
  int32_t Offset = 0, Size = 0;
};

class TlkBuilder {
 public:
  TlkBuilder& Language(int32_t id) { LanguageId = id; return *this; }
  // Adds an entry with Flags derived as the writers do.
  TlkBuilder& Add(const std::string& text, const std::string& sound = "", float length = 0.0f) {
    TestEntry e;
    e.Text = text;
    e.Sound = sound;
    e.Length = length;
    // A text sets bit 1 and a sound sets bits 2 and 4, so both together give 7; the length sets
    // none.
    e.Flags = (text.empty() ? 0 : 1) | (sound.empty() ? 0 : 6);
    Entries.push_back(e);
    return *this;
  }
  TlkBuilder& AddEntry(const TestEntry& e) { Entries.push_back(e); return *this; }
  TlkBuilder& AddBlank() { Entries.push_back(TestEntry{}); return *this; }
  // Overrides the header fields that are otherwise computed.
  TlkBuilder& Count(int32_t n) { StringCount = n; HasCount = true; return *this; }
  TlkBuilder& EntriesOffset(int32_t v) { Offset = v; HasOffset = true; return *this; }
  // Bytes copies exactly four bytes of the type and of the version, so neither may be shorter.
  TlkBuilder& Type(const std::string& t) { FileType = t; return *this; }
  TlkBuilder& Version(const std::string& v) { FileVersion = v; return *this; }
  // The reference lasts only until another entry is added, which may move the vector's storage; i
  // must be a valid index.
  TestEntry& Entry(size_t i) { return Entries[i]; }

  std::string Bytes() const {
    const int32_t n = static_cast<int32_t>(Entries.size());
    // Three entries give 20 + 40 * 3 = 140, or 0x8C.
    const int32_t entries_offset = HasOffset ? Offset : 20 + 40 * n;
    std::string out(20, '\0');
    std::memcpy(&out[0], FileType.data(), 4);
    std::memcpy(&out[4], FileVersion.data(), 4);
    Put(out, 8, LanguageId);
    Put(out, 12, HasCount ? StringCount : n);
    Put(out, 16, entries_offset);
    std::string texts;
    for (const auto& e : Entries) {
      std::string rec(40, '\0');
      Put(rec, 0, e.Flags);
      // Longer names are cut at 16 bytes and shorter ones keep the record's zeros behind them.
      std::memcpy(&rec[4], e.Sound.data(), std::min<size_t>(e.Sound.size(), 16));
      Put(rec, 20, e.Volume);
      Put(rec, 24, e.Pitch);
      // Offsets count from the start of the texts: after "Hello" at 0 the next text is at 5.
      int32_t off = e.Text.empty() ? 0 : static_cast<int32_t>(texts.size());
      int32_t size = static_cast<int32_t>(e.Text.size());
      // Only the recorded place changes; the text itself is still appended, so later entries keep
      // their computed offsets.
      if (e.RawPlace) {
        off = e.Offset;
        size = e.Size;
      }
      Put(rec, 28, off);
      Put(rec, 32, size);
      uint32_t bits;
      std::memcpy(&bits, &e.Length, 4);
      Put(rec, 36, static_cast<int32_t>(bits));
      texts += e.Text;
      out += rec;
    }
    // The string data sits at EntriesOffset (gap filled with zeros).
    if (static_cast<int64_t>(out.size()) < entries_offset) out.resize(static_cast<size_t>(entries_offset), '\0');
    // An offset below the end of the records cuts nothing: the texts then follow the records
    // directly.
    return out + texts;
  }

  static void Put(std::string& s, size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) s[at + static_cast<size_t>(k)] = static_cast<char>((u >> (8 * k)) & 0xFF);
  }
  // Reads the low byte first in the string, as Put stores it; the unsigned char cast keeps bytes
  // from 0x80 up from sign-extending.
  static int32_t Get(const std::string& s, size_t at) {
    uint32_t u = 0;
    for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(k)]);
    return static_cast<int32_t>(u);
  }

 private:
  std::vector<TestEntry> Entries;
  int32_t LanguageId = 0;
  int32_t StringCount = 0, Offset = 0;
  bool HasCount = false, HasOffset = false;
  std::string FileType = "TLK ", FileVersion = "V3.0";
};
