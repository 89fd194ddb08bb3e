#pragma once
// Searches over the directions near a given one for the lowest support value of a Minkowski difference:
// the signed distance of two convex shapes is minus the lowest support value over all unit directions, so
// every direction bounds it and the searches only tighten the bound. GJK uses them when its descent stalls
// near contact, EPA to bring a face's normal to the deepest direction.

#include "ostrel/narrowphase/gjk.hpp"

namespace ostrel {
namespace details {

/// The support value g = h(m)/|m| of the difference along a direction m = n0 + u0·e1 + u1·e2 (e1, e2 across
/// n0), the support pair, and g's gradient in u: the part of the support point across m, over |m|.
struct SupportSample {
  Vec3s n = Vec3s::UnitZ();  ///< the unit direction
  SimplexVertex v;
  Scalar g = 0;
  Eigen::Vector2d gradient = Eigen::Vector2d::Zero();
  Eigen::Vector2d u = Eigen::Vector2d::Zero();
};

/// The lowest support value h(n) = max over A − B of n·x among the unit directions near n0, by Newton steps
/// with the Hessian from differences of the exact supports' gradients. The signed distance of the shapes is
/// −min h: every direction's h bounds it (moving the second shape by h(n) along n leaves the pair touching
/// or apart; when h < 0 the plane across n through the support separates them by −h). Where the boundary of
/// the difference is smooth the minimum is where the support point lies along n, and Newton reaches it in
/// a few steps from a direction off by 1e-3 or less, and stops once the decrease a step predicts is
/// below `eps` (the rounding of a support value). Only steps that lower h are taken: where h has a kink
/// (an edge or vertex of a polytope) the search stays put. `best` receives the lowest direction found; the
/// result is whether it lies below n0's own value, and `settled` whether its gradient vanishes to rounding.
bool lowestSupportNear(const MinkowskiDiff& shape, const Vec3s& n0, support_func_guess_t& hint, Scalar eps,
                       SupportSample& best, bool& settled);

/// The lowest support value among the directions across `edge` near n0 (the circle of unit vectors at right
/// angles to the edge, within 0.1 rad of n0's part across it), by golden sections: along that circle h is
/// convex, kinks included. A default sample (h = +inf) when the edge is degenerate.
SupportSample lowestAcross(const MinkowskiDiff& shape, const Vec3s& n0, const Vec3s& edge_vector,
                           support_func_guess_t& hint);

/// The largest jump of the support point between the directions tilted by ±1e-5 rad from n0 about either
/// axis across it. Where the support set at n0 is a segment or a face (a cylinder's side, a polytope's
/// edge) the jump runs along it, as long as it is, and the support value has its kink across it; on a
/// smooth part the support point only moves by the tilt times the radius of curvature.
Vec3s supportJump(const MinkowskiDiff& shape, const Vec3s& n0, support_func_guess_t& hint);

/// Where both shapes' support sets along n are segments that cross when seen along n (two cylinders' sides,
/// two edges), the pair of their points whose difference is h·n: v's w0, w1 and w. False, v untouched,
/// where either is no segment, they run along each other or miss by more than `tol` across n. The search
/// for closest points of the pair moved apart stops on curved sides long before its points meet that
/// accuracy.
bool crossingOfSegments(const MinkowskiDiff& shape, const Vec3s& n, Scalar h, Scalar tol, support_func_guess_t& hint,
                        SimplexVertex& v);

/// The lowest support value along the crease through n0 where the support set is a segment along `jump`
/// (supportJump's): a cone's side, whose normals form a ring of nearly equal values when the other shape
/// is centred in it. Each point of the crease is found by lowestAcross on the great circle through the
/// jump; golden sections over the crease's length (about half a radian each way) find the lowest. A default sample
/// (h = +inf) when the jump is degenerate.
SupportSample lowestAlongCrease(const MinkowskiDiff& shape, const Vec3s& n0, const Vec3s& jump,
                                support_func_guess_t& hint);

/// The lowest support value among the unit directions n0 + u (u across n0, |u| within `radius`) by the
/// ellipsoid method, which needs neither smoothness nor a good model of the kinks: flat parts, rims and
/// creases of the difference only cost cuts. Each support pair gives a cut that keeps every direction
/// whose value lies below c = min(h, level) at the ellipse's centre: m ↦ h(m) − c·|m| has the support point
/// minus c·n as a subgradient and is not negative there. With `level` 0 the function is convex and the cuts
/// are exact: the search tells whether any direction has a negative value (a separating plane). With an
/// infinite level the cuts follow the value's own gradient on the sphere, exact near a single minimum (the
/// deepest direction of an overlap). `best` receives the lowest sample; the ellipse shrinks to 1e-13 across
/// (a few hundred supports at most), where the value is within that times the difference's size of the
/// minimum.
void lowestByEllipsoids(const MinkowskiDiff& shape, const Vec3s& n0, Scalar radius, Scalar level,
                        support_func_guess_t& hint, SupportSample& best);

}  // namespace details
}  // namespace ostrel
