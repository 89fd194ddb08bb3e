// Witness points of GJK and EPA: the supports of the two shapes weighted as the final simplex or face
// holds the origin's projection, moved out by the radii that the cores leave out, then put on the shapes
// with their offset along the normal exact.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core-surface.hpp"
#include "ostrel/narrowphase/gjk.hpp"

namespace ostrel {
namespace details {

namespace {

/// Rounds of alternating projections at most, for the witnesses no single placement puts on both shapes.
constexpr int kAlternations = 64;

/// The point of shape k's surface (its core grown by its radius) nearest to p, in the frame of shape 0.
/// `outward` (frame of shape 0) is the way to grow where p lies on the core's surface itself.
Vec3s nearestOnShape(const MinkowskiDiff& shape, int k, const Vec3s& p, const Vec3s& outward) {
  const Vec3s local = k == 0 ? p : Vec3s(shape.oR1.transpose() * (p - shape.ot1));
  Vec3s q;
  bool inside;
  if (!nearestCoreSurfacePoint(*shape.shape(k), local, q, inside) || !q.allFinite()) return p;
  const Scalar r = shape.swept_sphere_radius[k];
  if (r > 0) {
    const Vec3s off = local - q;
    const Scalar length = off.norm();
    if (length > 1e-6 * r)
      q += (inside ? -r : r) / length * off;
    else
      q += r * (k == 0 ? outward : Vec3s(shape.oR1.transpose() * outward));
  }
  return k == 0 ? q : Vec3s(shape.oR1 * q + shape.ot1);
}

/// The search for witnesses p0, p1 = p0 + d·n that lie on their shapes: pairs are tried from the cheapest,
/// the one nearest to both shapes kept, until one is within `enough` of both. It starts from the solver's own
/// pair (w0, w1), which stays the answer where no pair is measured nearer (as where a point that is not
/// finite makes every measure NaN).
class WitnessSearch {
 public:
  WitnessSearch(const MinkowskiDiff& shape, const Vec3s& n, Scalar d, Scalar enough, const Vec3s& w0, const Vec3s& w1)
      : shape_(shape), n_(n), dn_(d * n), enough_(enough), p0_(w0), p1_(w1) {}

  bool done() const { return off_ <= enough_; }
  const Vec3s& p0() const { return p0_; }
  const Vec3s& p1() const { return p1_; }

  /// p0 on shape 0, the other on shape 1 when moved along n to it.
  void from0(const Vec3s& p0) { consider(p0, p0 + dn_, 0, kUnknown); }
  void from1(const Vec3s& p1) { consider(p1 - dn_, p1, kUnknown, 0); }
  /// a on shape 0 and b on shape 1 (each a nearest surface point), both moved by half of what b − a lacks
  /// of d·n: neither moves farther off its shape than that.
  void split(const Vec3s& a, const Vec3s& b) {
    const Vec3s e = (b - a - dn_) / 2;
    const Scalar moved = e.norm();
    consider(a + e, b - e, moved, moved);
  }
  /// Each point replaced by the nearest point of its shape to the other moved back along n, in turn: where
  /// a curved part meets an edge or face almost along its tangent, the normal is known only to the square
  /// root of the rounding and a support point slides along the curve by that, off the other shape's
  /// feature; the projections slide it back. Neither step moves a point farther off than the last one was.
  /// Meeting at a small angle, the shapes let the projections creep by a nearly constant ratio per round
  /// (0.7 to 0.999 seen): after three rounds the rest of that geometric series is jumped over, which takes
  /// a few rounds where the plain steps took hundreds.
  void alternate(Vec3s p0, int rounds) {
    Vec3s before[2];
    int known = 0;
    for (int i = 0; i < rounds && !done(); ++i) {
      const Vec3s p1 = nearestOnShape(shape_, 1, p0 + dn_, -n_);
      from1(p1);
      p0 = nearestOnShape(shape_, 0, p1 - dn_, n_);
      from0(p0);
      if (known < 2) {
        before[known++] = p0;
        continue;
      }
      const Vec3s last = before[1] - before[0], step = p0 - before[1];
      const Scalar ratio = last.squaredNorm() > 0 ? step.dot(last) / last.squaredNorm() : 0;
      if (ratio > 0 && ratio < 1) {
        p0 = nearestOnShape(shape_, 0, p0 + ratio / (1 - ratio) * step, n_);
        from0(p0);
        known = 0;
      } else {
        before[0] = before[1];
        before[1] = p0;
      }
    }
  }
  /// What is left off one shape shared with the other: both points moved by half its correction.
  void balance() {
    if (done()) return;
    const Vec3s c0 = nearestOnShape(shape_, 0, p0_, n_) - p0_, c1 = nearestOnShape(shape_, 1, p1_, -n_) - p1_;
    const Vec3s shift = (c0.squaredNorm() > c1.squaredNorm() ? c0 : c1) / 2;
    consider(p0_ + shift, p1_ + shift, kUnknown, kUnknown);
  }

 private:
  static constexpr Scalar kUnknown = std::numeric_limits<Scalar>::infinity();

  /// A pair whose points lie within `bound0` and `bound1` of their shapes (measured where not within
  /// `enough`).
  void consider(const Vec3s& p0, const Vec3s& p1, Scalar bound0, Scalar bound1) {
    const Scalar off0 = bound0 <= enough_ ? bound0 : (nearestOnShape(shape_, 0, p0, n_) - p0).norm();
    if (!(off0 < off_)) return;
    const Scalar off1 = bound1 <= enough_ ? bound1 : (nearestOnShape(shape_, 1, p1, -n_) - p1).norm();
    const Scalar off = std::max(off0, off1);
    if (!(off < off_)) return;
    p0_ = p0;
    p1_ = p1;
    off_ = off;
  }

  const MinkowskiDiff& shape_;
  const Vec3s n_, dn_;
  const Scalar enough_;
  Vec3s p0_, p1_;
  Scalar off_ = kUnknown;
};

}  // namespace

void placeWitnessesOnShapes(const MinkowskiDiff& shape, const Vec3s& n, Scalar d, Scalar tolerance, Vec3s& w0,
                            Vec3s& w1) {
  // Each witness has two places on its shape: the nearest surface point of the solver's point (a mix of
  // support points, which lies on a flat part where the shapes touch by faces but below the chord on a
  // curved part), and the support point along the normal (the contact itself where the shape is curved,
  // any corner of a face where it is flat). The pair is built from either place of either shape, the
  // other point moved along n to it, or with the offset split between both. Where a flat part meets a
  // curved one, that keeps the curved shape's support point and slides the point on the face under it,
  // instead of moving both off.
  // Within a 16th of the tolerance of the coordinates' size a place needs no better one: finer, the search
  // goes through every place and the witnesses along n for points already as good as the distance.
  const Scalar enough = tolerance * std::max(w0.norm(), w1.norm()) / 16;
  // The support points only when needed: a polytope's is a scan of its vertices where it has no graph.
  Vec3s top[2];
  bool have_top[2] = {false, false};
  auto support = [&](int k) -> const Vec3s& {
    if (!have_top[k]) {
      int hint = 0;
      top[k] = k == 0 ? shape.support0<1>(n, hint) : shape.support1<1>(-n, hint);
      have_top[k] = true;
    }
    return top[k];
  };
  // A polytope's mix of vertices lies in it, and no farther from its surface than from its support plane
  // along n: on that plane it needs no placing, which for a polytope is a pass over its faces.
  auto placed = [&](int k, const Vec3s& p, const Vec3s& outward) {
    if (nearestScansFaces(*shape.shape(k)) && std::abs(outward.dot(support(k) - p)) <= enough) return p;
    return nearestOnShape(shape, k, p, outward);
  };
  const Vec3s mix0 = placed(0, w0, n), mix1 = placed(1, w1, -n);
  WitnessSearch search(shape, n, d, enough, w0, w1);
  search.split(mix0, mix1);
  if (!search.done()) search.split(support(0), support(1));
  if (!search.done()) search.from0(mix0);
  if (!search.done()) search.from1(mix1);
  if (!search.done()) search.from0(support(0));
  if (!search.done()) search.from1(support(1));
  if (!search.done()) {
    // Where neither place fits (the contact at the end of a support edge or face, not at the supports'
    // corner), the closest points of the pair moved apart along n to touching are the contact.
    SimplexVertex v;
    witnessesAlong(shape, n, d + shape.radiiLeftOut(), std::max(support(0).norm(), support(1).norm()), v);
    if (!shape.supportsIncludeRadii()) {
      v.w0 += shape.swept_sphere_radius[0] * n;
      v.w1 -= shape.swept_sphere_radius[1] * n;
    }
    const Vec3s touch0 = nearestOnShape(shape, 0, v.w0, n), touch1 = nearestOnShape(shape, 1, v.w1, -n);
    search.split(touch0, touch1);
    search.from0(touch0);
    search.from1(touch1);
  }
  if (!search.done()) search.alternate(support(0), kAlternations);
  search.balance();
  w0 = search.p0();
  w1 = search.p1();
}

void GJK::getSupportWitnessesAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const {
  if (simplex.rank == 0) throw std::logic_error("GJK::getWitnessPointsAndNormal: GJK has not run.");
  w0.setZero();
  w1.setZero();
  for (int i = 0; i < simplex.rank; ++i) {
    w0 += simplex.lambda[i] * simplex.vertex[i].w0;
    w1 += simplex.lambda[i] * simplex.vertex[i].w1;
  }
  const Scalar rn = ray.norm();
  normal = rn > 0 ? Vec3s(-ray / rn) : Vec3s(0, 0, 1);
  if (!shape.supportsIncludeRadii()) {
    w0 += shape.swept_sphere_radius[0] * normal;
    w1 -= shape.swept_sphere_radius[1] * normal;
  }
}

void GJK::getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const {
  getSupportWitnessesAndNormal(shape, w0, w1, normal);
  if (witnesses_pending) {
    // The answer is a plane's, not the simplex's: the points of contact along it.
    SimplexVertex v;
    witnessesAlong(shape, normal, distance + shape.radiiLeftOut(), scale, v);
    w0 = v.w0;
    w1 = v.w1;
    if (!shape.supportsIncludeRadii()) {
      w0 += shape.swept_sphere_radius[0] * normal;
      w1 -= shape.swept_sphere_radius[1] * normal;
    }
  }
  // Stopped at the first overlap found (a verdict without depth), the points are only approximate anyway.
  const bool verdict_only = distance_lower_break > -std::numeric_limits<Scalar>::infinity();
  if (hasClosestPoints() && !verdict_only) placeWitnessesOnShapes(shape, normal, distance, tolerance, w0, w1);
}

void EPA::getSupportWitnessesAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& n) const {
  w0 = face_lambda[0] * face_vertex[0].w0 + face_lambda[1] * face_vertex[1].w0 + face_lambda[2] * face_vertex[2].w0;
  w1 = face_lambda[0] * face_vertex[0].w1 + face_lambda[1] * face_vertex[1].w1 + face_lambda[2] * face_vertex[2].w1;
  n = normal;
  if (!shape.supportsIncludeRadii()) {
    w0 += shape.swept_sphere_radius[0] * n;
    w1 -= shape.swept_sphere_radius[1] * n;
  }
}

void EPA::getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& n) const {
  getSupportWitnessesAndNormal(shape, w0, w1, n);
  placeWitnessesOnShapes(shape, n, -(depth + shape.radiiLeftOut()), tolerance, w0, w1);
}

void witnessesAlong(const MinkowskiDiff& shape, const Vec3s& n, Scalar gap, Scalar scale, SimplexVertex& out) {
  const Scalar shift = std::max(Scalar(0), 1e-6 * scale - gap);
  MinkowskiDiff moved = shape;
  moved.ot1 += shift * n;
  // To the stall, where rounding stops the descent: the points, not the distance, are wanted.
  GJK gjk(64, 0);
  gjk.convergence_criterion_type = GJKConvergenceCriterionType::Absolute;
  gjk.resolve_stalls = false;
  gjk.evaluate(moved, -(gap + shift) * n);
  const Simplex& s = gjk.getSimplex();
  Vec3s q0 = Vec3s::Zero(), q1 = Vec3s::Zero();
  for (int i = 0; i < s.rank; ++i) {
    q0 += s.lambda[i] * s.vertex[i].w0;
    q1 += s.lambda[i] * s.vertex[i].w1;
  }
  // Left as the mixes of the supports: on a polytope they lie on it, which a share of the rounding in their
  // offset would not keep; the placement on the shapes settles the offset.
  out.w0 = q0;
  out.w1 = q1 - shift * n;
  out.w = out.w0 - out.w1;
}

}  // namespace details
}  // namespace ostrel
