// Talk-table (TLK V3.0) records, their little-endian coding and the header check.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/word_scan.h"

constexpr int TLK_HEADER_SIZE = 20;
constexpr int TLK_ENTRY_SIZE = 40;
constexpr int TLK_RESREF_SIZE = 16;

constexpr int32_t FLAG_TEXT = 1;
constexpr int32_t FLAG_SOUND = 2;
constexpr int32_t FLAG_LENGTH = 4;

// Where each field lies in the 20 header bytes and the 40 entry bytes of the file.
constexpr size_t HEADER_TYPE_AT = 0;
constexpr size_t HEADER_VERSION_AT = 4;
constexpr size_t HEADER_LANGUAGE_AT = 8;
constexpr size_t HEADER_COUNT_AT = 12;
constexpr size_t HEADER_ENTRIES_AT = 16;
constexpr size_t ENTRY_FLAGS_AT = 0;
constexpr size_t ENTRY_RESREF_AT = 4;
constexpr size_t ENTRY_VOLUME_AT = 20;
constexpr size_t ENTRY_PITCH_AT = 24;
constexpr size_t ENTRY_OFFSET_AT = 28;
constexpr size_t ENTRY_SIZE_AT = 32;
constexpr size_t ENTRY_LENGTH_AT = 36;
static_assert(HEADER_ENTRIES_AT + 4 == TLK_HEADER_SIZE && ENTRY_LENGTH_AT + 4 == TLK_ENTRY_SIZE);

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

// The file's byte order is the machine's: a field is one load or store
// (the compiler does not always merge a byte-wise form), and the word scans
// take the lowest byte of a load as the first.
static_assert(std::endian::native == std::endian::little, "the file's byte order must be the machine's");
inline int32_t GetInt32LE(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void PutInt32LE(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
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
// The record's layout is the file's, so a copy of the 40 bytes is the whole
// conversion: it runs for every entry.
static_assert(sizeof(TlkEntry) == TLK_ENTRY_SIZE && offsetof(TlkEntry, Flags) == ENTRY_FLAGS_AT &&
              offsetof(TlkEntry, SoundResRef) == ENTRY_RESREF_AT &&
              offsetof(TlkEntry, VolumeVariance) == ENTRY_VOLUME_AT &&
              offsetof(TlkEntry, PitchVariance) == ENTRY_PITCH_AT &&
              offsetof(TlkEntry, StringOffset) == ENTRY_OFFSET_AT &&
              offsetof(TlkEntry, StringSize) == ENTRY_SIZE_AT && offsetof(TlkEntry, SoundLength) == ENTRY_LENGTH_AT);
inline void DecodeEntry(const uint8_t* p, TlkEntry& e) { std::memcpy(&e, p, TLK_ENTRY_SIZE); }
inline void EncodeEntry(const TlkEntry& e, uint8_t* p) { std::memcpy(p, &e, TLK_ENTRY_SIZE); }
// The same bytes stored field by field, for an entry whose fields have just
// been stored one by one: loads of the same widths then take the values
// straight from those stores.
void EncodeEntryByFields(const TlkEntry& e, uint8_t* p);

bool HasTlkType(const TlkHeader& h);     // FileType is exactly "TLK "
bool HasTlkVersion(const TlkHeader& h);  // FileVersion is exactly "V3.0"
inline bool TlkHeaderAccepted(const TlkHeader& h) { return HasTlkType(h) && HasTlkVersion(h); }

// A header as the writers make it: "TLK ", "V3.0", the given fields.
TlkHeader MakeTlkHeader(int32_t language, int32_t count, int32_t entries_offset);

inline bool HasSound(const TlkEntry& e) { return e.SoundResRef[0] != '\0'; }
// The length of the sound name, SoundResRef up to its first NUL (at most
// 16 bytes), found eight bytes at a time: the lowest byte that the
// zero-byte test marks is the first NUL.
inline size_t SoundNameLength(const TlkEntry& e) {
  for (size_t k = 0; k < TLK_RESREF_SIZE; k += 8) {
    uint64_t x;
    std::memcpy(&x, e.SoundResRef + k, 8);
    const uint64_t zero = WordZeroBytes(x);
    if (zero) return k + FirstMarkedByte(zero);
  }
  return TLK_RESREF_SIZE;
}
