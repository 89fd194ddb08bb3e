#pragma once
// A static centred interval tree over the x extents of boxes.

#include <cstdint>
#include <vector>

#include "ostrel/math/types.hpp"

namespace ostrel {
namespace detail {

/// Intervals [lo, hi] with an integer tag, built at once. Each node holds the intervals that contain its
/// centre, sorted by lower end and by upper end; the others go left or right. A query lists the tags of
/// the intervals that meet [lo, hi] (ends included).
class IntervalTree {
 public:
  struct Interval {
    Scalar lo, hi;
    std::uint32_t tag;
  };

  void build(std::vector<Interval> intervals);
  void clear() { nodes_.clear(); by_lo_.clear(); by_hi_.clear(); }
  void query(Scalar lo, Scalar hi, std::vector<std::uint32_t>& tags) const;

 private:
  struct Node {
    Scalar centre;
    std::uint32_t begin, end;  // range of this node's intervals in by_lo_ and by_hi_
    std::int32_t left, right;  // child nodes, -1 for none
  };
  std::int32_t buildNode(std::vector<Interval>& intervals);

  std::vector<Node> nodes_;
  std::vector<Interval> by_lo_;  // per node: increasing lower ends
  std::vector<Interval> by_hi_;  // per node: decreasing upper ends
};

}  // namespace detail
}  // namespace ostrel
