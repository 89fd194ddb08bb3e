#include "contact-set.hpp"

#include <algorithm>
#include <limits>

namespace ostrel {
namespace details {

namespace {

/// How far two unit normals may differ and still be taken for one: the solver's normals of one face or edge
/// met from two cells agree that closely.
constexpr Scalar kSameNormal = 1e-6;

}  // namespace

bool ContactSet::same(const Witness& a, const Witness& b) const {
  return (a.normal - b.normal).norm() <= kSameNormal && ((a.p1 - b.p1).norm() <= hair_ || (a.p2 - b.p2).norm() <= hair_);
}

void ContactSet::offer(const LeafContact& c) {
  if (room_ == 0) return;
  for (auto it = held_.begin(); it != held_.end();) {
    if (!same(it->witness, c.witness)) {
      ++it;
    } else if (it->witness.distance <= c.witness.distance) {
      return;
    } else {
      it = held_.erase(it);
    }
  }
  const auto at = std::upper_bound(held_.begin(), held_.end(), c.witness.distance,
                                   [](Scalar d, const LeafContact& h) { return d < h.witness.distance; });
  held_.insert(at, c);
  if (held_.size() > room_) held_.pop_back();
}

Scalar ContactSet::farthest() const {
  return held_.size() < room_ ? std::numeric_limits<Scalar>::infinity() : held_.back().witness.distance;
}

void ContactSet::finish(LeafContact first, std::vector<LeafContact>& out) const {
  out.clear();
  if (room_ == 0) return;
  out.push_back(first);
  for (const LeafContact& h : held_) {
    if (out.size() >= room_) break;
    if (same(h.witness, first.witness)) continue;
    LeafContact c = h;
    Witness& w = c.witness;
    if (w.distance < first.witness.distance) {
      w.distance = first.witness.distance;
      w.p1 = w.p2 - w.distance * w.normal;
    }
    out.push_back(c);
  }
}

}  // namespace details
}  // namespace ostrel
