// The header's and the entry's coding, the header check, the writers' header.
#include "common/tlk_format.h"

// Converts headers to and from their 20 file bytes, stores entries field by field, and makes and
// checks the header's marks. Decoding accepts any bytes; callers test type and version afterwards.
// Both header directions use the same position constants and must stay in step.
void DecodeHeader(const uint8_t* p, TlkHeader& h) {
  std::memcpy(h.FileType, p + HEADER_TYPE_AT, 4);
  std::memcpy(h.FileVersion, p + HEADER_VERSION_AT, 4);
  h.LanguageId = GetInt32LE(p + HEADER_LANGUAGE_AT);
  h.StringCount = GetInt32LE(p + HEADER_COUNT_AT);
  h.EntriesOffset = GetInt32LE(p + HEADER_ENTRIES_AT);
}

void EncodeHeader(const TlkHeader& h, uint8_t* p) {
  std::memcpy(p + HEADER_TYPE_AT, h.FileType, 4);
  std::memcpy(p + HEADER_VERSION_AT, h.FileVersion, 4);
  PutInt32LE(p + HEADER_LANGUAGE_AT, h.LanguageId);
  PutInt32LE(p + HEADER_COUNT_AT, h.StringCount);
  PutInt32LE(p + HEADER_ENTRIES_AT, h.EntriesOffset);
}

// Must give the same bytes as EncodeEntry.
void EncodeEntryByFields(const TlkEntry& e, uint8_t* p) {
  PutInt32LE(p + ENTRY_FLAGS_AT, e.Flags);
  std::memcpy(p + ENTRY_RESREF_AT, e.SoundResRef, TLK_RESREF_SIZE);
  PutInt32LE(p + ENTRY_VOLUME_AT, e.VolumeVariance);
  PutInt32LE(p + ENTRY_PITCH_AT, e.PitchVariance);
  PutInt32LE(p + ENTRY_OFFSET_AT, e.StringOffset);
  PutInt32LE(p + ENTRY_SIZE_AT, e.StringSize);
  // The bits are stored, not a converted number: 1.5f goes out as 0x3FC00000, not 1.
  PutInt32LE(p + ENTRY_LENGTH_AT, static_cast<int32_t>(FloatBits(e.SoundLength)));
}

// Compares four bytes, the space included, as the field has no NUL.
bool HasTlkType(const TlkHeader& h) { return std::memcmp(h.FileType, "TLK ", 4) == 0; }
bool HasTlkVersion(const TlkHeader& h) { return std::memcmp(h.FileVersion, "V3.0", 4) == 0; }

TlkHeader MakeTlkHeader(int32_t language, int32_t count, int32_t entries_offset) {
  TlkHeader h{};
  std::memcpy(h.FileType, "TLK ", 4);
  std::memcpy(h.FileVersion, "V3.0", 4);
  h.LanguageId = language;
  h.StringCount = count;
  h.EntriesOffset = entries_offset;
  return h;
}
