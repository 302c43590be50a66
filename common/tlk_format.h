// Talk-table (TLK V3.0) records, their little-endian coding and the header check.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/word_scan.h"

constexpr int TLK_HEADER_SIZE = 20;
constexpr int TLK_ENTRY_SIZE = 40;
constexpr int TLK_RESREF_SIZE = 16;

constexpr int32_t FLAG_TEXT = 1;
constexpr int32_t FLAG_SOUND = 2;
constexpr int32_t FLAG_LENGTH = 4;

struct TlkHeader {
  char FileType[4];     // "TLK "
  char FileVersion[4];  // "V3.0"
  int32_t LanguageId;
  int32_t StringCount;
  int32_t EntriesOffset;  // where the string data begins
};

struct TlkEntry {
  int32_t Flags;
  char SoundResRef[TLK_RESREF_SIZE];  // NUL-padded; a 16-byte name has no NUL
  int32_t VolumeVariance;
  int32_t PitchVariance;
  int32_t StringOffset;  // from EntriesOffset
  int32_t StringSize;
  float SoundLength;  // moved by its bits: a signalling NaN stays one
};

// e = from, field by field: the plain assignment of the whole record may
// become a string move, whose start-up costs more than the copy itself on
// a path taken for every entry.
inline void SetEntry(TlkEntry& e, const TlkEntry& from) {
  e.Flags = from.Flags;
  std::memcpy(e.SoundResRef, from.SoundResRef, TLK_RESREF_SIZE);
  e.VolumeVariance = from.VolumeVariance;
  e.PitchVariance = from.PitchVariance;
  e.StringOffset = from.StringOffset;
  e.StringSize = from.StringSize;
  e.SoundLength = from.SoundLength;
}

// On a little-endian machine the file's byte order is the machine's: one
// load or store (the compiler does not always merge the byte-wise form).
inline int32_t GetInt32LE(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return static_cast<int32_t>(u);
}
inline void PutInt32LE(uint8_t* p, int32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 4);
    return;
  }
  const auto u = static_cast<uint32_t>(v);
  p[0] = uint8_t(u);
  p[1] = uint8_t(u >> 8);
  p[2] = uint8_t(u >> 16);
  p[3] = uint8_t(u >> 24);
}
inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
inline float FloatFromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

void DecodeHeader(const uint8_t* p, TlkHeader& h);  // p: 20 bytes
void EncodeHeader(const TlkHeader& h, uint8_t* p);
// The 40 bytes of an entry in the file (p) and the record. On a
// little-endian machine the record's layout is the file's, and a copy of
// the 40 bytes is the whole conversion: it runs for every entry.
void DecodeEntryByFields(const uint8_t* p, TlkEntry& e);
void EncodeEntryByFields(const TlkEntry& e, uint8_t* p);
inline constexpr bool TLK_ENTRY_AS_IN_FILE = std::endian::native == std::endian::little &&
                                             sizeof(TlkEntry) == TLK_ENTRY_SIZE &&
                                             offsetof(TlkEntry, SoundLength) == TLK_ENTRY_SIZE - 4;
inline void DecodeEntry(const uint8_t* p, TlkEntry& e) {
  if constexpr (TLK_ENTRY_AS_IN_FILE) {
    std::memcpy(&e, p, TLK_ENTRY_SIZE);
  } else {
    DecodeEntryByFields(p, e);
  }
}
inline void EncodeEntry(const TlkEntry& e, uint8_t* p) {
  if constexpr (TLK_ENTRY_AS_IN_FILE) {
    std::memcpy(p, &e, TLK_ENTRY_SIZE);
  } else {
    EncodeEntryByFields(e, p);
  }
}

bool HasTlkType(const TlkHeader& h);     // FileType is exactly "TLK "
bool HasTlkVersion(const TlkHeader& h);  // FileVersion is exactly "V3.0"
inline bool TlkHeaderAccepted(const TlkHeader& h) { return HasTlkType(h) && HasTlkVersion(h); }

// A header as the writers make it: "TLK ", "V3.0", the given fields.
TlkHeader MakeTlkHeader(int32_t language, int32_t count, int32_t entries_offset);

// The sound name: SoundResRef up to its first NUL, at most 16 bytes.
std::string_view SoundName(const TlkEntry& e);
inline bool HasSound(const TlkEntry& e) { return e.SoundResRef[0] != '\0'; }
// The length of SoundName(e), found eight bytes at a time.
inline size_t SoundNameLength(const TlkEntry& e) {
  for (size_t k = 0; k < TLK_RESREF_SIZE; k += 8) {
    uint64_t x;
    std::memcpy(&x, e.SoundResRef + k, 8);
    const uint64_t zero = WordZeroBytes(x);
    if (zero) return k + FirstMarkedByte(zero);
  }
  return TLK_RESREF_SIZE;
}
