#pragma once
// A polytope's vertices laid out for a four-wide scan: the support search of polytopes that are scanned.

#include <algorithm>
#include <vector>

#include "ostrel/shape/convex-base.hpp"

namespace ostrel {
namespace details {

/// The vertices of one polytope in blocks of four (the four x, then the four y, then the four z), filled
/// from the polytope at each query and never kept across queries: its vertices may be written in place
/// between calls. The scan finds the same vertex as ConvexBase::supportBruteForce, to the last bit: each
/// dir·v is rounded as Eigen rounds it ((x dx + y dy) + z dz, no fused products), ties go to the lowest
/// index, and where a product is not a number or the largest is not finite it leaves the answer to the
/// plain scan. A processor without four-wide vector instructions never fills the lanes.
class VertexLanes {
 public:
  VertexLanes() = default;
  /// A copy holds the same vertices; the unused part of the inline store is not read.
  VertexLanes(const VertexLanes& other) : heap_blocks(other.heap_blocks), count(other.count) { copyInline(other); }
  VertexLanes& operator=(const VertexLanes& other) {
    heap_blocks = other.heap_blocks;
    count = other.count;
    copyInline(other);
    return *this;
  }
  /// Takes the vertices of `shape` when it is scanned (no graph that climbs) and this processor has the
  /// instructions; empties the lanes otherwise.
  void fill(const ConvexBase& shape);
  /// Empties the lanes (the shape is not scanned through them).
  void clear() { count = 0; }
  /// Whether `argmax` may be asked.
  bool ready() const { return count > 0; }
  /// Index of the first vertex of largest dir·v, or −1 where the plain scan must answer.
  int argmax(const Vec3s& dir) const;

 private:
  /// Blocks held in the object itself: a solver made for one query (the free functions) allocates
  /// nothing for a polytope of up to 64 vertices.
  static constexpr int kInlineBlocks = 16;
  /// 12 values per block of four vertices (the last block padded with vertex 0): in `inline_blocks` up to
  /// kInlineBlocks blocks, in `heap_blocks` beyond.
  double* store(int nblocks) {
    if (nblocks <= kInlineBlocks) return inline_blocks;
    heap_blocks.resize(std::size_t(12) * nblocks);
    return heap_blocks.data();
  }
  void copyInline(const VertexLanes& other) {
    const int nblocks = (count + 3) / 4;
    if (nblocks <= kInlineBlocks) std::copy(other.inline_blocks, other.inline_blocks + 12 * nblocks, inline_blocks);
  }
  const double* store() const { return (count + 3) / 4 <= kInlineBlocks ? inline_blocks : heap_blocks.data(); }

  double inline_blocks[12 * kInlineBlocks];
  std::vector<double> heap_blocks;
  int count = 0;  ///< vertices held (0: not filled)
};

}  // namespace details
}  // namespace ostrel
