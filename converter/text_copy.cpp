#include "converter/text_copy.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>

size_t CopyUpToNul(char* dst, const char* src, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    const int nul = _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero));
    if (nul) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(nul)));
  }
  if (i == n) return n;
  if (n >= 16) {
    // The last 16 bytes of the text, overlapping what is copied already:
    // the source is never read past its end.
    const size_t at = n - 16;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), v);
    const auto fresh = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) >> (i - at);
    return fresh ? i + static_cast<size_t>(__builtin_ctz(fresh)) : n;
  }
  for (; i < n; ++i) {
    if (src[i] == '\0') return i;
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

#endif
