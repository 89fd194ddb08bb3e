#pragma once
// Checks of bounding volumes read from an archive: whether the stored numbers make a volume of the kind the
// queries expect, and whether the volume holds a point. A hierarchy whose volumes miss part of their
// primitives makes the tree walks skip what they should test, so an archive must not install one.

#include <vector>

#include "ostrel/bv/aabb.hpp"
#include "ostrel/bv/kdop.hpp"
#include "ostrel/bv/kios.hpp"
#include "ostrel/bv/obbrss.hpp"

namespace ostrel {

/// Whether the numbers describe a volume of the kind: all finite, axes orthonormal (to 1e-9), sizes and radii
/// not negative, a box's corners in order, 1, 3 or 5 spheres in a kIOS.
bool wellFormed(const AABB& bv);
bool wellFormed(const OBB& bv);
bool wellFormed(const RSS& bv);
bool wellFormed(const OBBRSS& bv);
bool wellFormed(const kIOS& bv);
template <int N>
bool wellFormed(const KDOP<N>& bv);

/// Whether p lies in the volume grown by `tolerance` (a distance) on every side; for an OBBRSS, in both
/// of its volumes (the box answers overlaps, the swept rectangle distances). The volume must be well formed.
bool holds(const AABB& bv, const Vec3s& p, Scalar tolerance);
bool holds(const OBB& bv, const Vec3s& p, Scalar tolerance);
bool holds(const RSS& bv, const Vec3s& p, Scalar tolerance);
bool holds(const OBBRSS& bv, const Vec3s& p, Scalar tolerance);
bool holds(const kIOS& bv, const Vec3s& p, Scalar tolerance);
template <int N>
bool holds(const KDOP<N>& bv, const Vec3s& p, Scalar tolerance);

/// Whether `bv` is, to `tolerance` (a distance), what fitting the points gives in the volume's own axes: the
/// box, or the rectangle and radius, that just hold them. Building makes each node's volume so (for axes of its
/// choosing); a volume grown, moved, merged from its children's or made parent-relative is not. kIOS and
/// k-DOPs are never taken as fitted. The volume must be well formed and the points not empty.
bool fitsTightly(const AABB& bv, const std::vector<Vec3s>& points, Scalar tolerance);
bool fitsTightly(const OBB& bv, const std::vector<Vec3s>& points, Scalar tolerance);
bool fitsTightly(const RSS& bv, const std::vector<Vec3s>& points, Scalar tolerance);
bool fitsTightly(const OBBRSS& bv, const std::vector<Vec3s>& points, Scalar tolerance);
template <typename BV>
bool fitsTightly(const BV&, const std::vector<Vec3s>&, Scalar) {
  return false;
}

extern template bool wellFormed(const KDOP<16>&);
extern template bool wellFormed(const KDOP<18>&);
extern template bool wellFormed(const KDOP<24>&);
extern template bool holds(const KDOP<16>&, const Vec3s&, Scalar);
extern template bool holds(const KDOP<18>&, const Vec3s&, Scalar);
extern template bool holds(const KDOP<24>&, const Vec3s&, Scalar);

}  // namespace ostrel
