// Centred interval tree: build and overlap query.
#include "ostrel/broadphase/detail/interval-tree.hpp"

#include <algorithm>

namespace ostrel {
namespace detail {

void IntervalTree::build(std::vector<Interval> intervals) {
  clear();
  if (!intervals.empty()) buildNode(intervals);
}

// The centre is the median of the interval midpoints; intervals entirely on one side go to that child.
// Every node keeps at least the intervals containing its centre, the median's own among them, so each
// level holds strictly fewer intervals and the depth stays logarithmic for spread-out inputs.
std::int32_t IntervalTree::buildNode(std::vector<Interval>& intervals) {
  if (intervals.empty()) return -1;
  std::vector<Scalar> mids(intervals.size());
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    mids[i] = intervals[i].lo / 2 + intervals[i].hi / 2;
    if (!(mids[i] == mids[i])) mids[i] = 0;  // an interval over the whole line
  }
  std::nth_element(mids.begin(), mids.begin() + mids.size() / 2, mids.end());
  const Scalar centre = mids[mids.size() / 2];

  std::vector<Interval> left, right, here;
  for (const Interval& iv : intervals) {
    if (iv.hi < centre)
      left.push_back(iv);
    else if (iv.lo > centre)
      right.push_back(iv);
    else
      here.push_back(iv);
  }
  if (here.empty()) {  // only when midpoints are not ordered like their ends (infinite ends): keep one here
    std::vector<Interval>& from = left.size() > right.size() ? left : right;
    here.push_back(from.back());
    from.pop_back();
  }
  const std::int32_t index = static_cast<std::int32_t>(nodes_.size());
  nodes_.push_back(Node{centre, static_cast<std::uint32_t>(by_lo_.size()), 0, -1, -1});
  std::sort(here.begin(), here.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
  by_lo_.insert(by_lo_.end(), here.begin(), here.end());
  std::sort(here.begin(), here.end(), [](const Interval& a, const Interval& b) { return a.hi > b.hi; });
  by_hi_.insert(by_hi_.end(), here.begin(), here.end());
  nodes_[index].end = static_cast<std::uint32_t>(by_lo_.size());
  intervals.clear();
  intervals.shrink_to_fit();
  const std::int32_t l = buildNode(left);
  const std::int32_t r = buildNode(right);
  nodes_[index].left = l;
  nodes_[index].right = r;
  return index;
}

void IntervalTree::query(Scalar lo, Scalar hi, std::vector<std::uint32_t>& tags) const {
  tags.clear();
  if (nodes_.empty()) return;
  std::vector<std::int32_t> stack(1, 0);
  while (!stack.empty()) {
    const Node& node = nodes_[stack.back()];
    stack.pop_back();
    if (hi < node.centre) {  // only intervals starting at or before hi can meet the query
      for (std::uint32_t i = node.begin; i < node.end && by_lo_[i].lo <= hi; ++i) tags.push_back(by_lo_[i].tag);
      if (node.left >= 0) stack.push_back(node.left);
    } else if (lo > node.centre) {  // only intervals ending at or after lo
      for (std::uint32_t i = node.begin; i < node.end && by_hi_[i].hi >= lo; ++i) tags.push_back(by_hi_[i].tag);
      if (node.right >= 0) stack.push_back(node.right);
    } else {
      for (std::uint32_t i = node.begin; i < node.end; ++i) tags.push_back(by_lo_[i].tag);
      if (node.left >= 0) stack.push_back(node.left);
      if (node.right >= 0) stack.push_back(node.right);
    }
  }
}

}  // namespace detail
}  // namespace ostrel
