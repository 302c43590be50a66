// Copying a stored text as the source text shows it: up to its first NUL.
#pragma once

#include <cstddef>

// Copies the bytes of src[0..n) that stand before the first NUL among them
// (all n when there is none) to dst and returns how many that is: the copy
// and the search in one pass. dst must hold n + 16 bytes: a chunk that
// holds the NUL is stored whole.
size_t CopyUpToNul(char* dst, const char* src, size_t n);
// CopyUpToNul, also telling whether an '@' stands among the bytes copied
// (or, with a NUL, anywhere in the chunk that holds it): the copy, the NUL
// search and the mark search in one pass, for every text of the exact
// form. dst must hold n + 16 bytes.
size_t CopyUpToNulSeeingMark(char* dst, const char* src, size_t n, bool& mark);
