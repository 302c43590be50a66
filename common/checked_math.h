// Checked arithmetic: signed 32-bit results that stop the run when they do not fit.
#pragma once

#include <cstdint>

#include "common/run_error.h"

// Stops with 215 on overflow.
inline int32_t AddChecked(int32_t a, int32_t b, SourceLoc loc = SourceLoc::current()) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) RunError(RTE_OVERFLOW, loc);
  return r;
}
inline int32_t SubChecked(int32_t a, int32_t b, SourceLoc loc = SourceLoc::current()) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) RunError(RTE_OVERFLOW, loc);
  return r;
}
inline int32_t MulChecked(int32_t a, int32_t b, SourceLoc loc = SourceLoc::current()) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) RunError(RTE_OVERFLOW, loc);
  return r;
}
// A value that must fit 0..255, else 201.
inline uint8_t ToByte(int64_t v, SourceLoc loc = SourceLoc::current()) {
  if (v < 0 || v > 255) RunError(RTE_RANGE, loc);
  return static_cast<uint8_t>(v);
}
