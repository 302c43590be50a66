// Tests of the talk-table records' coding and the header check.
#include "common/tlk_format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The sound name as the writers take it.
std::string_view NameOf(const TlkEntry& e) { return {e.SoundResRef, SoundNameLength(e)}; }

std::string Hex(const uint8_t* p, size_t n) {
  static const char d[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

TEST(TlkRecords, HeaderAndEntryRoundTripThroughGoldenBytes) {
  TlkHeader h = MakeTlkHeader(-2, 3, 0x8C);
  uint8_t raw[TLK_HEADER_SIZE];
  EncodeHeader(h, raw);
  EXPECT_EQ(Hex(raw, sizeof raw), "544C4B20" "56332E30" "FEFFFFFF" "03000000" "8C000000");
  TlkHeader back;
  DecodeHeader(raw, back);
  EXPECT_TRUE(TlkHeaderAccepted(back));
  EXPECT_EQ(back.LanguageId, -2);
  EXPECT_EQ(back.StringCount, 3);
  EXPECT_EQ(back.EntriesOffset, 0x8C);

  TlkEntry e{};
  e.Flags = 7;
  std::memcpy(e.SoundResRef, "vs_x", 4);
  e.VolumeVariance = 1;
  e.PitchVariance = -1;
  e.StringOffset = 0x1A2B;
  e.StringSize = 42;
  e.SoundLength = 1.5f;
  uint8_t er[TLK_ENTRY_SIZE];
  EncodeEntry(e, er);
  EXPECT_EQ(Hex(er, sizeof er),
            "07000000" "76735F78000000000000000000000000" "01000000" "FFFFFFFF" "2B1A0000" "2A000000" "0000C03F");
  TlkEntry eb;
  DecodeEntry(er, eb);
  EXPECT_EQ(eb.StringOffset, 0x1A2B);
  EXPECT_EQ(NameOf(eb), "vs_x");
  // The copy of the bytes and the field-by-field form agree.
  uint8_t by_fields[TLK_ENTRY_SIZE];
  EncodeEntryByFields(e, by_fields);
  EXPECT_EQ(std::memcmp(er, by_fields, sizeof er), 0);
}

TEST(TlkRecords, SignallingNanKeepsItsBits) {
  uint8_t raw[TLK_ENTRY_SIZE] = {};
  raw[36] = 0x01;
  raw[39] = 0x7F;
  raw[38] = 0x80;  // 0x7F800001
  TlkEntry e;
  DecodeEntry(raw, e);
  EXPECT_EQ(FloatBits(e.SoundLength), 0x7F800001u);
  uint8_t again[TLK_ENTRY_SIZE];
  EncodeEntry(e, again);
  EXPECT_EQ(std::memcmp(raw, again, sizeof raw), 0);
}

TEST(TlkRecords, HeaderCheckIsExactBytes) {
  const struct {
    const char* type;
    const char* version;
    bool type_ok, version_ok;
  } cases[] = {{"TLK ", "V3.0", true, true}, {"tlk ", "V3.0", false, true}, {"TLK ", "V3.1", true, false},
               {"TLK\0", "V3.0", false, true}, {"TLKX", "v3.0", false, false}};
  for (const auto& c : cases) {
    TlkHeader h = MakeTlkHeader(0, 0, 20);
    std::memcpy(h.FileType, c.type, 4);
    std::memcpy(h.FileVersion, c.version, 4);
    EXPECT_EQ(HasTlkType(h), c.type_ok) << c.type;
    EXPECT_EQ(HasTlkVersion(h), c.version_ok) << c.version;
    EXPECT_EQ(TlkHeaderAccepted(h), c.type_ok && c.version_ok);
  }
}

TEST(SoundName, StopsAtNulOrSixteenBytes) {
  TlkEntry e{};
  std::memcpy(e.SoundResRef, "abcdefghijklmnop", 16);
  e.VolumeVariance = 0x41414141;  // bytes behind the field are not part of the name
  EXPECT_EQ(NameOf(e), "abcdefghijklmnop");
  e.SoundResRef[5] = '\0';
  EXPECT_EQ(NameOf(e), "abcde");
  e.SoundResRef[0] = '\0';
  EXPECT_FALSE(HasSound(e));
  EXPECT_EQ(NameOf(e), "");
  // The first NUL at every place, with high bytes (0x80, 0xFF) and 0x01
  // before and behind it, which a word-wise zero test must not take for one.
  for (size_t at = 0; at <= TLK_RESREF_SIZE; ++at) {
    for (const char fill : {'\x01', '\x80', '\xFF', 'a'}) {
      std::memset(e.SoundResRef, fill, TLK_RESREF_SIZE);
      if (at < TLK_RESREF_SIZE) e.SoundResRef[at] = '\0';
      if (at + 1 < TLK_RESREF_SIZE) e.SoundResRef[at + 1] = '\0';
      EXPECT_EQ(SoundNameLength(e), at) << at << " " << int(fill);
      EXPECT_EQ(NameOf(e).size(), at);
    }
  }
}

}  // namespace
