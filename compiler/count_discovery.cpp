// The count discovery: the last string line, searched backwards from the source's end.
#include "compiler/count_discovery.h"

#include <algorithm>

#include "common/checked_math.h"
#include "common/run_error.h"
#include "common/source_text.h"

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The digit run from pos on, read forward: it may run past the blocks that
// the backward search has looked at.
int32_t ReadDigitRun(const BinFile& f, int64_t pos) {
  int32_t v = 0;
  uint8_t buf[COUNT_TAIL_BLOCK];
  for (;;) {
    const size_t got = ReadAt(f, pos, buf, sizeof buf);
    for (size_t k = 0; k < got; ++k) {
      if (!IsDigit(buf[k])) return v;
      v = AddChecked(MulChecked(v, 10), buf[k] - '0');
    }
    if (got < sizeof buf) return v;
    pos += static_cast<int64_t>(got);
  }
}

}  // namespace

// The blocks are searched from the end backwards, one byte a step, with the
// two bytes behind the current one carried across block boundaries: a line
// end, '@' and a digit are found wherever the boundaries cut them.
bool FindLastStringLine(const BinFile& source, int32_t& number) {
  uint8_t block[COUNT_TAIL_BLOCK];
  int after1 = -1, after2 = -1;  // the bytes at p + 1 and p + 2, -1 past the end
  int64_t end = FileSize(source);
  while (end > 0) {
    const int64_t start = std::max<int64_t>(0, end - COUNT_TAIL_BLOCK);
    const auto n = static_cast<size_t>(end - start);
    ReadExactAt(source, start, block, n);
    for (size_t k = n; k-- > 0;) {
      const int c = block[k];
      if ((c == '\r' || c == '\n') && after1 == SOURCE_DIRECTIVE && IsDigit(after2)) {
        number = ReadDigitRun(source, start + static_cast<int64_t>(k) + 2);
        return true;
      }
      after2 = after1;
      after1 = c;
    }
    end = start;
  }
  return false;
}
