// The free ranges below the end of what a compilation has placed, in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Kept in chunks of sorted ranges: a range taken from the middle of many
// moves one chunk's worth of them, not all. Eight bytes a range.
class HoleSet {
 public:
  struct Hole {
    uint32_t Start, End;  // [Start, End)
  };
  struct Pos {
    size_t Chunk = 0, Index = 0;
  };

  // Adds [start, end), which lies behind every range held.
  void Append(uint32_t start, uint32_t end);
  // The first range that ends behind `at`; AtEnd when there is none.
  Pos FirstEndingBehind(int64_t at) const;
  bool AtEnd(Pos p) const { return p.Chunk >= Chunks.size(); }
  Hole& At(Pos p) { return Chunks[p.Chunk][p.Index]; }
  Pos Next(Pos p) const;
  // Removes the range at p; the position of the one behind it.
  Pos Erase(Pos p);
  // Adds a range right behind the one at p (in order with the others).
  void InsertAfter(Pos p, Hole h);
  size_t Size() const;

 private:
  static constexpr size_t HOLE_CHUNK_MAX = 1024;
  std::vector<std::vector<Hole>> Chunks;  // none empty
};
