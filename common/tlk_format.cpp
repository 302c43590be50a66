#include "common/tlk_format.h"

void DecodeHeader(const uint8_t* p, TlkHeader& h) {
  std::memcpy(h.FileType, p, 4);
  std::memcpy(h.FileVersion, p + 4, 4);
  h.LanguageId = GetInt32LE(p + 8);
  h.StringCount = GetInt32LE(p + 12);
  h.EntriesOffset = GetInt32LE(p + 16);
}

void EncodeHeader(const TlkHeader& h, uint8_t* p) {
  std::memcpy(p, h.FileType, 4);
  std::memcpy(p + 4, h.FileVersion, 4);
  PutInt32LE(p + 8, h.LanguageId);
  PutInt32LE(p + 12, h.StringCount);
  PutInt32LE(p + 16, h.EntriesOffset);
}

void DecodeEntryByFields(const uint8_t* p, TlkEntry& e) {
  e.Flags = GetInt32LE(p);
  std::memcpy(e.SoundResRef, p + 4, TLK_RESREF_SIZE);
  e.VolumeVariance = GetInt32LE(p + 20);
  e.PitchVariance = GetInt32LE(p + 24);
  e.StringOffset = GetInt32LE(p + 28);
  e.StringSize = GetInt32LE(p + 32);
  e.SoundLength = FloatFromBits(static_cast<uint32_t>(GetInt32LE(p + 36)));
}

void EncodeEntryByFields(const TlkEntry& e, uint8_t* p) {
  PutInt32LE(p, e.Flags);
  std::memcpy(p + 4, e.SoundResRef, TLK_RESREF_SIZE);
  PutInt32LE(p + 20, e.VolumeVariance);
  PutInt32LE(p + 24, e.PitchVariance);
  PutInt32LE(p + 28, e.StringOffset);
  PutInt32LE(p + 32, e.StringSize);
  PutInt32LE(p + 36, static_cast<int32_t>(FloatBits(e.SoundLength)));
}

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

std::string_view SoundName(const TlkEntry& e) { return {e.SoundResRef, SoundNameLength(e)}; }
