// Copying a stored text up to its first NUL, whole vectors a step,
// with or without a look for an '@' on the way.
#include "converter/text_copy.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/source_text.h"
#include "common/word_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// The last two vectors of a text of n >= 16 bytes (its last 32 bytes, or
// the first and last 16 of a shorter text), copied: a text's rest in one
// step that overlaps what is copied already, never past its end.
struct LastVectors {
  __m128i V0, V1;
  size_t From, Second;  // where they start
};

LastVectors CopyLastVectors(char* dst, const char* src, size_t n) {
  LastVectors t;
  t.From = n >= 32 ? n - 32 : 0;
  t.Second = n - 16;
  t.V0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + t.From));
  t.V1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + t.Second));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + t.From), t.V0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + t.Second), t.V1);
  return t;
}

// Where the first NUL among the last vectors lies at or behind i (the
// bytes before i were passed), or n: each NUL's bit in one mask over both
// stands at its byte's place, the bits below i shifted out.
size_t NulInLastVectors(const LastVectors& t, unsigned nul0, unsigned nul1, size_t i, size_t n) {
  const unsigned fresh = (nul0 | nul1 << (t.Second - t.From)) >> (i - t.From);
  return fresh ? i + static_cast<size_t>(__builtin_ctz(fresh)) : n;
}

}  // namespace

size_t CopyUpToNul(char* dst, const char* src, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  const auto nuls = [&zero](__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
  };
  size_t i = 0;
  // Four vectors a step, then two: a quarter of the loop's own work for the
  // usual texts. A byte of their bytewise minimum is zero where any of them
  // has a NUL, so one test serves all; which byte it is, is worked out once,
  // at the end.
  for (; i + 64 <= n; i += 64) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
    const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 16), v1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 32), v2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 48), v3);
    if (nuls(_mm_min_epu8(_mm_min_epu8(v0, v1), _mm_min_epu8(v2, v3)))) {
      const uint64_t low = nuls(v0) | nuls(v1) << 16, high = nuls(v2) | nuls(v3) << 16;
      return i + static_cast<size_t>(std::countr_zero(low | high << 32));
    }
  }
  for (; i + 32 <= n; i += 32) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 16), v1);
    if (nuls(_mm_min_epu8(v0, v1))) return i + static_cast<size_t>(__builtin_ctz(nuls(v0) | nuls(v1) << 16));
  }
  if (i == n) return n;
  if (n >= 16) {
    const LastVectors t = CopyLastVectors(dst, src, n);
    return NulInLastVectors(t, nuls(t.V0), nuls(t.V1), i, n);
  }
  if (n >= 8) {
    // Two words that overlap.
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
    const uint64_t za = WordZeroBytes(a);
    if (za) return FirstMarkedByte(za);
    const uint64_t zb = WordZeroBytes(b);
    return zb ? n - 8 + FirstMarkedByte(zb) : n;
  }
  for (; i < n; ++i) {
    if (src[i] == '\0') return i;
    dst[i] = src[i];
  }
  return n;
}


size_t CopyUpToNulSeeingMark(char* dst, const char* src, size_t n, bool& mark) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i at = _mm_set1_epi8(SOURCE_DIRECTIVE);
  const auto nuls = [&zero](__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
  };
  const auto marks = [&at](__m128i v0, __m128i v1) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v0, at), _mm_cmpeq_epi8(v1, at))));
  };
  unsigned seen = 0;
  size_t i = 0;
  // Two vectors a step, one test for a NUL in either (their bytewise
  // minimum), as CopyUpToNul does.
  for (; i + 32 <= n; i += 32) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 16), v1);
    seen |= marks(v0, v1);
    if (nuls(_mm_min_epu8(v0, v1))) {
      mark = seen != 0;
      return i + static_cast<size_t>(__builtin_ctz(nuls(v0) | nuls(v1) << 16));
    }
  }
  if (i < n && n >= 16) {
    // Their marks count too: they are bytes of the text, copied now or before.
    const LastVectors t = CopyLastVectors(dst, src, n);
    seen |= marks(t.V0, t.V1);
    mark = seen != 0;
    return NulInLastVectors(t, nuls(t.V0), nuls(t.V1), i, n);
  }
  mark = seen != 0;
  if (i == n) return n;
  if (n >= 8) {
    // Two words that overlap.
    constexpr auto MARK = static_cast<uint8_t>(SOURCE_DIRECTIVE);
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
    mark = (WordBytesEqual(a, MARK) | WordBytesEqual(b, MARK)) != 0;
    if (const uint64_t za = WordZeroBytes(a)) return FirstMarkedByte(za);
    const uint64_t zb = WordZeroBytes(b);
    return zb ? n - 8 + FirstMarkedByte(zb) : n;
  }
  for (; i < n; ++i) {
    if (src[i] == '\0') return i;
    if (src[i] == SOURCE_DIRECTIVE) mark = true;
    dst[i] = src[i];
  }
  return n;
}

#else

size_t CopyUpToNul(char* dst, const char* src, size_t n) {
  const void* nul = std::memchr(src, 0, n);
  const size_t k = nul ? static_cast<size_t>(static_cast<const char*>(nul) - src) : n;
  std::memcpy(dst, src, k);
  return k;
}

size_t CopyUpToNulSeeingMark(char* dst, const char* src, size_t n, bool& mark) {
  const void* nul = std::memchr(src, 0, n);
  const size_t k = nul ? static_cast<size_t>(static_cast<const char*>(nul) - src) : n;
  std::memcpy(dst, src, k);
  mark = std::memchr(src, SOURCE_DIRECTIVE, k) != nullptr;
  return k;
}

#endif
