#pragma once
// A grid of cells over a scene box, and a hash table of values filed under cell keys.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/bv/aabb.hpp"

namespace ostrel {
namespace detail {

/// Maps a box to the keys of the grid cells it covers. Cells are cubes of edge `cell_size` from the scene
/// box's minimum corner; cell coordinates are clamped to the grid (a NaN coordinate counts as 0).
class SpatialHash {
 public:
  SpatialHash(const AABB& scene_limit, Scalar cell_size);

  /// The number of cells the box covers (a double: it may be huge).
  Scalar cellCount(const AABB& box) const;
  /// The keys of the cells the box covers, x slowest.
  std::vector<std::uint32_t> operator()(const AABB& box) const;

 private:
  void cellRange(const AABB& box, std::int64_t lo[3], std::int64_t hi[3]) const;

  AABB scene_limit_;
  Scalar cell_size_;
  std::int64_t cells_[3];  // cells along each axis
};

/// Buckets of values under cell keys (key modulo the bucket count). A box covering at least as many cells
/// as there are buckets is filed in every bucket instead, so that no operation walks more cells than
/// buckets.
template <typename Value>
class SimpleHashTable {
 public:
  SimpleHashTable(const AABB& scene_limit, Scalar cell_size, std::size_t bucket_count)
      : cell_hash_(scene_limit, cell_size), bucket_count_(0) {
    init(bucket_count);
  }

  void init(std::size_t size) {
    if (size == 0)
      throw std::logic_error(std::string("From file: ostrel/broadphase/detail/simple_hash_table-inl\nin function: ") +
                             __PRETTY_FUNCTION__ + "\nat line: 59\nmessage: SimpleHashTable must have non-zero size.\n");
    buckets_.assign(size, std::vector<Value>());
    bucket_count_ = size;
  }

  void insert(const AABB& box, Value value) {
    forBuckets(box, [&](std::vector<Value>& bucket) { bucket.push_back(value); });
  }
  void remove(const AABB& box, Value value) {
    forBuckets(box, [&](std::vector<Value>& bucket) { bucket.erase(std::remove(bucket.begin(), bucket.end(), value), bucket.end()); });
  }
  /// Every value filed under a cell of the box, once each, in increasing order.
  std::vector<Value> query(const AABB& box) const {
    std::vector<Value> found;
    const_cast<SimpleHashTable*>(this)->forBuckets(
        box, [&](std::vector<Value>& bucket) { found.insert(found.end(), bucket.begin(), bucket.end()); });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  }
  void clear() { buckets_.assign(bucket_count_, std::vector<Value>()); }
  std::size_t bucketCount() const { return bucket_count_; }

 private:
  template <typename F>
  void forBuckets(const AABB& box, F f) {
    if (cell_hash_.cellCount(box) >= Scalar(bucket_count_)) {
      for (std::vector<Value>& bucket : buckets_) f(bucket);
      return;
    }
    for (std::uint32_t key : cell_hash_(box)) f(buckets_[key % bucket_count_]);
  }

  std::vector<std::vector<Value>> buckets_;
  SpatialHash cell_hash_;
  std::size_t bucket_count_;
};

}  // namespace detail
}  // namespace ostrel
