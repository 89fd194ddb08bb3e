// GJK's stalled descent: near contact on curved shapes the simplex ends thin and rounding stops the
// descent before the distance is known to the tolerance; the support value's minimum over the directions
// near the ray decides between a small gap and an overlap.
#include <algorithm>
#include <cmath>

#include "ostrel/narrowphase/gjk.hpp"
#include "support-search.hpp"

namespace ostrel {
namespace details {

namespace {

/// Whether the origin lies inside the tetrahedron of the four vertices farther than `margin` from each face
/// plane: a certificate of overlap, the four being points of the difference.
bool clearlyInside(const SimplexVertex* v, Scalar margin) {
  static const int faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
  for (const auto& f : faces) {
    const Vec3s& a = v[f[0]].w;
    const Vec3s n = (v[f[1]].w - a).cross(v[f[2]].w - a);
    const Scalar nn = n.norm();
    const Scalar side_origin = -n.dot(a), side_opposite = n.dot(v[f[3]].w - a);
    if (!(nn > 0) || !(side_origin * side_opposite > 0) || !(std::abs(side_origin) > margin * nn)) return false;
  }
  return true;
}

}  // namespace

void GJK::resolveStall(const MinkowskiDiff& shape, Scalar rn, Scalar touching) {
  // The previous simplex is the closest one, the new one may be far. Its closest point is off by the
  // rounding of the projection (up to 1e-7), too coarse to tell touching from a small gap or overlap.
  if (!resolve_stalls) {
    status = NoCollision;
    return;
  }
  // The support value's minimum over the directions near the ray decides: below zero, its plane separates
  // the pair by the distance; above zero, no plane does and the pair overlaps.
  SupportSample deepest;
  bool settled;
  lowestSupportNear(shape, -ray / rn, support_hint, 2e-15 * scale, deepest, settled);
  // Where the closest point lies on a flat part of the difference (a cylinder's side against a cone's
  // slant, a polytope's face, a cap's rim), the support value has kinks that Newton cannot cross, and
  // along a side's straight lines it is nearly linear, where a small gradient still leaves the minimum
  // far: the ellipsoid method finds it among the directions within 0.5 rad of Newton's.
  SupportSample low;
  lowestByEllipsoids(shape, deepest.n, 0.5, 0, support_hint, low);
  if (low.g < deepest.g) deepest = low;
  // Apart by a gap far below the shapes' size the ray's direction is mostly rounding, and the deepest
  // direction may lie beyond the ellipse: the best found then sits on its rim, the gap of its plane short
  // of the ray's length (the closest point of the simplex lies in the difference, so that length bounds
  // the distance from above). Searches from the best found close the gap; their cuts are exact wherever the
  // value is negative. A gain below 1/256 of the tolerance leaves the direction as it was: the
  // witnesses need the direction too, which a gap short by the whole tolerance leaves off by more than the
  // tolerance between long parallel sides. The scale is the coordinates' size, which for a long shape far
  // from the origin is many times the size the caller holds the answer to, hence the small fraction.
  const Scalar gain = tolerance * scale / 256;
  // A plane met on the descent may separate the pair by more than any the searches from the ray found:
  // where the simplex stalls thin against a flat shape (a triangle's face on a flat cone's rim, 1e-11
  // apart at a millimetre) the ray is three times the distance and its direction a right angle off, a
  // cap the ellipses around it never leave. The restarts then go on from that plane.
  if (lowest.h < 0 && lowest.h < deepest.g) {
    lowestByEllipsoids(shape, lowest.n, 0.5, 0, support_hint, low);
    if (low.g < lowest.h) {
      deepest = low;
    } else {
      deepest.n = lowest.n;
      deepest.g = lowest.h;
    }
  }
  for (int restart = 0; restart < 6 && deepest.g < 0 && rn + deepest.g > gain; ++restart) {
    lowestByEllipsoids(shape, deepest.n, 0.5, 0, support_hint, low);
    if (!(low.g < deepest.g - gain)) break;
    deepest = low;
  }
  if (deepest.g < lowest.h) {
    lowest.n = deepest.n;
    lowest.h = deepest.g;
  }
  lowest_refined = true;
  if (deepest.g < 0) {
    status = NoCollision;
    useSeparatingPlane();
    return;
  }
  // No plane separates the pair among the directions searched, which hold the closest pair's normal
  // wherever the difference is smooth or has an edge or face through the closest point: the pair
  // overlaps, or touches within the lowest support value found. The verdict is certain when the origin
  // lies inside the tetrahedron of the simplex and the stalled support, clear of its faces; otherwise
  // EPA's answer decides, a direction of negative support value making the pair apart.
  status = Collision;
  if (simplex.rank == 3 && clearlyInside(simplex.vertex, touching)) return;
  EPA epa(64, tolerance);
  epa.evaluate(*this, shape);
  SimplexVertex v;
  shape.support(epa.normal, v.w0, v.w1, support_hint);
  const Scalar h = epa.normal.dot(v.w0 - v.w1);
  if (h < lowest.h) {
    lowest.n = epa.normal;
    lowest.h = h;
  }
  if (h < 0) {
    status = NoCollision;
    useSeparatingPlane();
  }
}

void GJK::settleOutOfSteps(const MinkowskiDiff& shape, Scalar touching) {
  // Out of steps on a nearly flat part of the difference (a disk's face against a flat ellipsoid's pole)
  // the simplex zigzags: its ray is as long as the distance but tilted off the normal, while the best plane
  // met on the way separates the pair by that length to rounding. Its direction answers (not for the runs
  // that place the witnesses along it, which stop where they stop).
  const Scalar rn = ray.norm();
  if (resolve_stalls && lowest.h < 0 && converged(shape, rn, -lowest.h, -lowest.h)) {
    status = NoCollision;
    useSeparatingPlane();
  }
}

void GJK::useSeparatingPlane() {
  // The distance and normal are the plane's; the ray is set from them, not from the difference of two
  // witness points, whose rounding would swamp a small distance's direction. The simplex is left as it is:
  // its points are the contact along another direction, the witnesses are found along the plane's when
  // asked for.
  ray = lowest.h * lowest.n;
  witnesses_pending = true;
}

}  // namespace details
}  // namespace ostrel
