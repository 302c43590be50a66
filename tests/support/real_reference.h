// An independent, slow and exact way to the text of a real number, for tests.
#pragma once

#include <string>

// The same text as FormatReal(x, w, d) for every finite x and every NaN/INF
// except a signalling NaN, computed with decimal digit strings.
std::string ReferenceFormatReal(float x, int w, int d);
