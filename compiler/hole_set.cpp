// The chunked set of free ranges: finding, splitting and taking them.
#include "compiler/hole_set.h"

#include <algorithm>

void HoleSet::Append(uint32_t start, uint32_t end) {
  if (Chunks.empty() || Chunks.back().size() >= HOLE_CHUNK_MAX) Chunks.emplace_back();
  Chunks.back().push_back({start, end});
}

HoleSet::Pos HoleSet::FirstEndingBehind(int64_t at) const {
  // Each chunk's last End stands for the whole chunk, which needs sorted ranges and no empty
  // chunk. End is exclusive: with at = 18 the range [10, 18) is passed over and [20, 28) is found.
  const auto chunk = std::partition_point(Chunks.begin(), Chunks.end(),
                                          [at](const std::vector<Hole>& c) { return int64_t{c.back().End} <= at; });
  if (chunk == Chunks.end()) return {Chunks.size(), 0};
  const auto hole =
      std::partition_point(chunk->begin(), chunk->end(), [at](const Hole& h) { return int64_t{h.End} <= at; });
  return {static_cast<size_t>(chunk - Chunks.begin()), static_cast<size_t>(hole - chunk->begin())};
}

HoleSet::Pos HoleSet::Next(Pos p) const {
  if (++p.Index < Chunks[p.Chunk].size()) return p;
  return {p.Chunk + 1, 0};
}

HoleSet::Pos HoleSet::Erase(Pos p) {
  std::vector<Hole>& c = Chunks[p.Chunk];
  c.erase(c.begin() + static_cast<std::ptrdiff_t>(p.Index));
  if (c.empty()) {
    // An empty chunk would break the back() call in FirstEndingBehind. Once it is gone, the same
    // chunk number names the one that followed, or the end.
    Chunks.erase(Chunks.begin() + static_cast<std::ptrdiff_t>(p.Chunk));
    return {p.Chunk, 0};
  }
  return p.Index < c.size() ? p : Pos{p.Chunk + 1, 0};
}

void HoleSet::InsertAfter(Pos p, Hole h) {
  std::vector<Hole>& c = Chunks[p.Chunk];
  c.insert(c.begin() + static_cast<std::ptrdiff_t>(p.Index + 1), h);
  if (c.size() <= HOLE_CHUNK_MAX) return;
  // Split in two halves.
  std::vector<Hole> back(c.begin() + static_cast<std::ptrdiff_t>(c.size() / 2), c.end());
  // At 1025 ranges the front keeps 512 and the new chunk gets 513, so a position held from before
  // the call may no longer name its range.
  c.resize(c.size() / 2);
  c.shrink_to_fit();
  Chunks.insert(Chunks.begin() + static_cast<std::ptrdiff_t>(p.Chunk + 1), std::move(back));
}

size_t HoleSet::Size() const {
  size_t n = 0;
  for (const auto& c : Chunks) n += c.size();
  return n;
}
