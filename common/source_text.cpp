#include "common/source_text.h"

#include <cmath>
#include <cstring>

#include "common/common_routines.h"
#include "common/format_real.h"

void AppendSourceStart(std::string& out, const TlkHeader& h) {
  out += SOURCE_FIRST_LINE;
  out += SOURCE_LINE_END;
  out += SOURCE_HEADER_PREFIX;
  out.append(h.FileType, 4);
  out.append(h.FileVersion, 4);
  out += ", lang ";
  AppendInt(out, h.LanguageId);
  out += ", ";
  AppendInt(out, h.StringCount);
  out += " entries, ofs 0x";
  out += HexStr(h.EntriesOffset);
  out += SOURCE_LINE_END;
}

size_t EntryHeadText(char* buf, std::string_view index, const TlkEntry& e, SourceLoc loc) {
  size_t n = 0;
  buf[n++] = SOURCE_LINE_END;
  buf[n++] = SOURCE_DIRECTIVE;
  std::memcpy(buf + n, index.data(), index.size());
  n += index.size();
  buf[n++] = SOURCE_LINE_END;
  if (HasSound(e)) {
    const std::string_view name = SoundName(e);
    buf[n++] = SOURCE_DIRECTIVE;
    std::memcpy(buf + n, SOURCE_WORD_SOUND.data(), SOURCE_WORD_SOUND.size());
    n += SOURCE_WORD_SOUND.size();
    buf[n++] = ' ';
    std::memcpy(buf + n, name.data(), name.size());
    n += name.size();
    buf[n++] = SOURCE_LINE_END;
  }
  // The test is a comparison with zero, and a NaN cannot be compared: the
  // quiet ones stop the run as well as the signalling ones.
  if (std::isnan(e.SoundLength))
    RunErrorWhy(RTE_FLOAT_INVALID, "entry " + std::string(index) + ": the sound length is not a number", loc);
  if (e.SoundLength != 0.0f) {
    buf[n++] = SOURCE_DIRECTIVE;
    std::memcpy(buf + n, SOURCE_WORD_LENG.data(), SOURCE_WORD_LENG.size());
    n += SOURCE_WORD_LENG.size();
    buf[n++] = ' ';
    n += RealText(buf + n, e.SoundLength, SOURCE_LENG_WIDTH, SOURCE_LENG_DECIMALS, loc);
    buf[n++] = SOURCE_LINE_END;
  }
  return n;
}

void AppendEntryHead(std::string& out, int32_t i, const TlkEntry& e, SourceLoc loc) {
  char buf[SOURCE_HEAD_MAX];
  out.append(buf, EntryHeadText(buf, FormatInt(i), e, loc));
}

std::string_view SourceTextOf(std::string_view stored) {
  if (stored.empty()) return stored;
  const void* nul = std::memchr(stored.data(), 0, stored.size());
  if (!nul) return stored;
  return stored.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - stored.data()));
}

void AppendEntryBlock(std::string& out, int32_t i, const TlkEntry& e, std::string_view stored, SourceLoc loc) {
  AppendEntryHead(out, i, e, loc);
  out += SourceTextOf(stored);
  out += SOURCE_ENTRY_TAIL;
}
