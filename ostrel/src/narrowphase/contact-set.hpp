#pragma once
// The contacts of a walk that gathers several of them: deepest first, none the same as another.

#include <cstddef>
#include <vector>

#include "ostrel/narrowphase/traversal.hpp"

namespace ostrel {
namespace details {

/// Up to `room` contacts, nearest (deepest) first. Two contacts are the same where their normals agree and a
/// point of one lies within `hair` of the other's (a contact found from each cell about a point, or each
/// triangle about an edge): of two the same, the nearer stays, the first offered where they tie.
class ContactSet {
 public:
  ContactSet(std::size_t room, Scalar hair) : room_(room), hair_(hair) {}
  void offer(const LeafContact& c);
  /// The distance from which a contact adds nothing to the set: its farthest once it is full, else infinity.
  Scalar farthest() const;
  /// Writes the set into `out` with `first` at its head (the walk's one contact: none of the others is nearer,
  /// a nearer one is taken up to its distance with its point on the second geometry kept, as the one
  /// contact's own depth bounds how deep the second lies in the first), without the contacts the same as it,
  /// `room` at most.
  void finish(LeafContact first, std::vector<LeafContact>& out) const;

 private:
  bool same(const Witness& a, const Witness& b) const;
  std::size_t room_;
  Scalar hair_;
  std::vector<LeafContact> held_;  // nearest first
};

}  // namespace details
}  // namespace ostrel
