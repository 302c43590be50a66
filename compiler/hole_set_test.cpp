/*
 * Puts a HoleSet and a plain sorted vector through the same seeded random splits and erases, then
 * compares them range by range. Each step finds its range by start value, so the search is tested
 * along with the edits.
 */
#include "compiler/hole_set.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<HoleSet::Hole> All(const HoleSet& set) {
  std::vector<HoleSet::Hole> out;
  // At has no const form, hence the copy; -1 lies below every End and finds the first range.
  HoleSet copy = set;
  for (HoleSet::Pos p = copy.FirstEndingBehind(-1); !copy.AtEnd(p); p = copy.Next(p)) out.push_back(copy.At(p));
  return out;
}

// Ranges split and taken in random places, thousands of them (several
// chunks), against a plain sorted list.
TEST(HoleSet, AgreesWithASortedListWhereverRangesAreTaken) {
  HoleSet set;
  std::vector<HoleSet::Hole> want;
  for (uint32_t k = 0; k < 5000; ++k) {
    set.Append(10 * k, 10 * k + 8);
    want.push_back({10 * k, 10 * k + 8});
  }
  std::mt19937 rnd(7);
  for (int step = 0; step < 20000 && !want.empty(); ++step) {
    const size_t i = rnd() % want.size();
    HoleSet::Pos p = set.FirstEndingBehind(want[i].Start);
    ASSERT_FALSE(set.AtEnd(p));
    ASSERT_EQ(set.At(p).Start, want[i].Start);
    const uint32_t len = want[i].End - want[i].Start;
    // Three bytes are the least that leave two non-empty parts: [0, 3) becomes [0, 1) and [2, 3).
    if (len >= 3 && rnd() % 2 == 0) {
      // Split: the middle byte is taken.
      const uint32_t mid = want[i].Start + len / 2;
      const HoleSet::Hole back{mid + 1, want[i].End};
      set.At(p).End = mid;
      set.InsertAfter(p, back);
      want[i].End = mid;
      want.insert(want.begin() + static_cast<std::ptrdiff_t>(i + 1), back);
    } else {
      const HoleSet::Pos next = set.Erase(p);
      want.erase(want.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < want.size()) {
        ASSERT_FALSE(set.AtEnd(next));
        EXPECT_EQ(set.At(next).Start, want[i].Start);
      } else {
        EXPECT_TRUE(set.AtEnd(next));
      }
    }
  }
  const auto got = All(set);
  ASSERT_EQ(got.size(), want.size());
  ASSERT_EQ(set.Size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].Start, want[i].Start);
    EXPECT_EQ(got[i].End, want[i].End);
  }
  // The last range appended ends at 49998, so nothing can end behind 50000.
  EXPECT_TRUE(set.AtEnd(set.FirstEndingBehind(50000)));
}

}  // namespace
