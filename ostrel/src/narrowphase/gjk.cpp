// GJK: the distance between two convex shapes, by the descent of a simplex of support points of their
// Minkowski difference towards the origin.
#include "ostrel/narrowphase/gjk.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "gjk-simplex.hpp"
#include "support-search.hpp"

namespace ostrel {
namespace details {

Vec3s projectOriginOnSimplex(Simplex& s) {
  projection::Pick p;
  const Vec3s q = projection::pickNearestFace(s, p);
  projection::apply(s, p);
  return q;
}

GJK::GJK(std::size_t max_iterations_, Scalar tolerance_)
    : distance(0),
      ray(Vec3s::Zero()),
      support_hint(support_func_guess_t::Zero()),
      gjk_variant(GJKVariant::DefaultGJK),
      convergence_criterion(GJKConvergenceCriterion::Default),
      convergence_criterion_type(GJKConvergenceCriterionType::Relative) {
  reset(max_iterations_, tolerance_);
}

void GJK::reset(std::size_t max_iterations_, Scalar tolerance_) {
  max_iterations = max_iterations_;
  tolerance = tolerance_;
  distance_upper_bound = std::numeric_limits<Scalar>::max();
  distance_lower_break = -std::numeric_limits<Scalar>::infinity();
  iterations = 0;
  iterations_momentum_stop = 0;
  status = DidNotRun;
  distance = 0;
  ray.setZero();
  // Only the rank and weights: the vertices past the rank are never read, and zeroing the whole simplex is
  // a measurable part of a short query.
  simplex.rank = 0;
  for (Scalar& l : simplex.lambda) l = 0;
  witnesses_pending = false;
}

namespace {
Scalar shapeSize(const MinkowskiDiff& md, int k);
}  // namespace

bool GJK::converged(const MinkowskiDiff& shape, Scalar rn, Scalar last, Scalar best) const {
  // Each criterion bounds the error of the distance |ray| from above, in length units: the gap to the best
  // support plane met (Default), or the Frank–Wolfe gap of the last support, 2·ray·(ray − w) =
  // 2·rn·(rn − last), which bounds rn² − d², hence rn − d by itself over rn + d, d at least `last`
  // (DualityGap); Hybrid stops at either.
  const Scalar gap = rn - best;
  const Scalar duality = 2 * rn * (rn - last) / (rn + std::max(last, Scalar(0)));
  Scalar error;
  switch (convergence_criterion) {
    case GJKConvergenceCriterion::DualityGap:
      error = duality;
      break;
    case GJKConvergenceCriterion::Hybrid:
      error = std::min(gap, duality);
      break;
    case GJKConvergenceCriterion::Default:
    default:  // an unknown value (from a crafted archive) gets the default test
      error = gap;
  }
  if (convergence_criterion_type == GJKConvergenceCriterionType::Absolute) return error <= tolerance;
  if (error <= tolerance * rn) return true;
  // Relative to the distance, down to a 64th of the smaller shape's size: near contact a bound relative to
  // a vanishing distance would ask GJK for less than the rounding of its own coordinates. The floor's
  // 64th keeps the witness points, which come to the shapes more slowly than the distance to its value,
  // within the tolerance times the size too. The size costs six supports of each shape: it is found only
  // for a ray shorter than the coordinates whose bound is within the tolerance of them (an overlap's
  // bound, far above, never needs it).
  if (!(rn < scale) || !(error <= tolerance * scale)) return false;
  if (!(size > 0)) size = std::min(shapeSize(shape, 0), shapeSize(shape, 1));
  return error <= tolerance * std::max(rn, size / 64);
}

namespace {

/// The supports of A − B through the difference's own function pointers.
struct AnySupport {
  static void of(const MinkowskiDiff& md, const Vec3s& dir, Vec3s& s0, Vec3s& s1, support_func_guess_t& hint) {
    md.support(dir, s0, s1, hint);
  }
};
/// The supports with both shapes' support functions known at compile time.
template <SupportFunction F0, SupportFunction F1>
struct InlinedSupport {
  static EIGEN_ALWAYS_INLINE void of(const MinkowskiDiff& md, const Vec3s& dir, Vec3s& s0, Vec3s& s1, support_func_guess_t& hint) {
    md.template supportWith<F0, F1>(dir, s0, s1, hint);
  }
};

/// The size of shape k of the difference: the middle one of its half extents along its own axes, its radius
/// included. A flat shape's is its breadth, a long one's its thickness.
Scalar shapeSize(const MinkowskiDiff& md, int k) {
  const ShapeBase& s = *md.shape(k);
  const SupportFunction f = md.supportFunction(k);
  Scalar e[3];
  int hint = 0;
  for (int i = 0; i < 3; ++i) {
    const Vec3s axis = Vec3s::Unit(i);
    e[i] = (f(s, axis, hint)[i] - f(s, -axis, hint)[i]) / 2;
  }
  std::sort(e, e + 3);
  return e[1] + md.swept_sphere_radius[k];
}

/// The support functions that get a loop of their own, in the order of the tables below.
constexpr SupportFunction kInlined[] = {&supportBox,      &supportSphere,    &supportCapsule, &supportCone,
                                        &supportCylinder, &supportEllipsoid, &supportConvex,  &supportTriangle};
constexpr int kKinds = sizeof(kInlined) / sizeof(kInlined[0]);

int inlinedIndex(SupportFunction f) {
  for (int i = 0; i < kKinds; ++i)
    if (kInlined[i] == f) return i;
  return -1;
}

}  // namespace

/// One GJK loop per pair of support functions, picked once per query.
struct GJKDispatch {
  using Run = GJK::Status (GJK::*)(const MinkowskiDiff&, const Vec3s&, const support_func_guess_t&);
  template <int I, int J>
  static constexpr Run entry() {
    return &GJK::run<InlinedSupport<kInlined[I], kInlined[J]>>;
  }
  template <int I, std::size_t... J>
  static constexpr std::array<Run, kKinds> row(std::index_sequence<J...>) {
    return {entry<I, int(J)>()...};
  }
  template <std::size_t... I>
  static constexpr std::array<std::array<Run, kKinds>, kKinds> table(std::index_sequence<I...>) {
    return {row<int(I)>(std::make_index_sequence<kKinds>())...};
  }
};

GJK::Status GJK::evaluate(const MinkowskiDiff& shape, const Vec3s& guess, const support_func_guess_t& hint) {
  if (!shape.isSet()) throw std::invalid_argument("GJK::evaluate: the Minkowski difference has no shapes.");
  static const std::array<std::array<GJKDispatch::Run, kKinds>, kKinds> loops =
      GJKDispatch::table(std::make_index_sequence<kKinds>());
  const int i = inlinedIndex(shape.supportFunction(0)), j = inlinedIndex(shape.supportFunction(1));
  if (i < 0 || j < 0) return run<AnySupport>(shape, guess, hint);
  return (this->*loops[i][j])(shape, guess, hint);
}

template <typename Support>
GJK::Status GJK::run(const MinkowskiDiff& shape, const Vec3s& guess, const support_func_guess_t& hint) {
  const Scalar radii = shape.radiiLeftOut();
  if (start<Support>(shape, guess, hint, radii)) return status;
  // The origin this close to the simplex is on it to the rounding of the projection.
  const Scalar touching = 1e-12 * scale;
  // A verdict between smooth cores near contact: the descent's steps only halve the simplex around the
  // contact, Newton's steps on the support value find the contact's normal at once (see settleVerdict).
  bool newton_verdict = verdictOnly();
  bool momentum = gjk_variant == GJKVariant::PolyakAcceleration || gjk_variant == GJKVariant::NesterovAcceleration;
  Vec3s dir_prev = ray, w_prev = ray;
  Scalar rn_previous = std::numeric_limits<Scalar>::infinity();
  status = Failed;
  for (; iterations < max_iterations; ++iterations) {
    // The square root is not waited for: the tests that come first compare squares.
    const Scalar rn2 = ray.squaredNorm();
    if (rn2 <= touching * touching) {
      status = Collision;
      break;
    }
    const Scalar rn = std::sqrt(rn2);
    // Near contact the momentum's directions, which are not the ray, leave supports whose planes certify
    // nothing about a ray this short against the coordinates: the plain descent finishes. It finishes too
    // once the momentum stops paying (its last step shortened the ray by less than a hundredth: on a
    // curved part the averaged directions turn ever more slowly towards the ray, and their planes never
    // meet a tight criterion), and with half of the steps left, which it always converges in.
    if (momentum && (rn < 1e-2 * scale || rn > Scalar(0.99) * rn_previous || 2 * iterations >= max_iterations)) {
      momentum = false;
      iterations_momentum_stop = iterations;
    }
    rn_previous = rn;
    if (rn - radii < distance_lower_break) {
      status = CollisionWithPenetrationInformation;
      break;
    }
    // Once the ray is short against the coordinates but long against the best plane's overlap (or the pair
    // is apart), its direction is near the contact's normal, where Newton's steps start well.
    if (newton_verdict && !momentum && rn < 3e-2 * scale && lowest.h < rn && iterations + 32 < max_iterations) {
      newton_verdict = false;
      if (smoothCores(shape)) {
        if (settleVerdict(shape, rn, radii)) break;
        continue;
      }
    }
    Vec3s dir = momentum ? momentumDirection(dir_prev, w_prev, rn) : ray;
    SimplexVertex& nv = simplex.vertex[simplex.rank];
    Support::of(shape, -dir, nv.w0, nv.w1, support_hint);
    nv.w = nv.w0 - nv.w1;
    if (momentum && converged(shape, rn, ray.dot(nv.w) / rn, ray.dot(nv.w) / rn)) {
      // The momentum direction no longer gives a valid certificate: fall back to the plain ray.
      momentum = false;
      iterations_momentum_stop = iterations;
      dir = ray;
      Support::of(shape, -dir, nv.w0, nv.w1, support_hint);
      nv.w = nv.w0 - nv.w1;
    }
    // Lower bound of the distance to A − B from the plane of normal dir through w.
    const Scalar dn = momentum ? dir.norm() : rn;
    const Scalar dw = dir.dot(nv.w);
    keepLowest(dir, dn, dw);
    if (beyondEarlyBreak(radii)) {
      status = NoCollisionEarlyStopped;
      break;
    }
    if (!momentum && converged(shape, rn, dw / rn, dw / rn)) {
      // Where no plane separates the pair it touches to the tolerance, or overlaps: the searches of a
      // stall decide, a ray this short giving no normal.
      if (lowest.h >= 0 && resolve_stalls) {
        ++iterations;
        resolveStall(shape, rn, touching);
        break;
      }
      status = NoCollision;
      break;
    }
    // A support already in the simplex cannot make progress.
    const bool repeated = inSimplex(nv.w, touching);
    if (repeated && momentum) {
      momentum = false;
      iterations_momentum_stop = iterations;
      continue;
    }
    // A repeated support certifies the distance only when its plane closes the gap to the rounding of the
    // simplex (a polytope's vertex found again); otherwise it is a stall: on a flat part of the difference (a
    // cap's rim, a box's face) the same vertex comes back along directions whose planes leave the gap open.
    if (repeated && rn2 - dw <= touching * rn) {
      status = NoCollision;
      break;
    }
    const Vec3s previous_ray = ray;
    bool stalled = repeated;
    if (!repeated) {
      dir_prev = dir;
      w_prev = nv.w;
      stalled = descend(!momentum, rn2);
    }
    if (simplex.rank == 4) {
      status = Collision;
      ++iterations;
      break;
    }
    if (stalled) {
      ray = previous_ray;
      ++iterations;
      if (resolve_stalls && lowest.h < 0 && settleAcrossSegment(shape, rn)) break;
      // Apart, the stall is the rounding of a short ray: the descent goes on from afar.
      if (resolve_stalls && lowest.h < 0 && descendFromAfar<Support>(shape, radii, touching)) break;
      status = Failed;
      resolveStall(shape, rn, touching);
      break;
    }
  }
  if (status == Failed) settleOutOfSteps(shape, touching);
  finish(radii);
  return status;
}

bool GJK::settleAcrossSegment(const MinkowskiDiff& shape, Scalar rn) {
  // Near contact on a curved part the simplex stalls as two clusters of supports along a straight part of
  // the difference (a cylinder's or cone's side line against a vertex or an edge): the deepest plane then
  // holds that segment, and a search over the one-parameter family of planes through it is enough.
  if (simplex.rank < 2) return false;
  Vec3s edge = Vec3s::Zero();
  for (int i = 0; i < simplex.rank; ++i)
    for (int j = i + 1; j < simplex.rank; ++j) {
      const Vec3s e = simplex.vertex[j].w - simplex.vertex[i].w;
      if (e.squaredNorm() > edge.squaredNorm()) edge = e;
    }
  const SupportSample across = lowestAcross(shape, lowest.n, edge, support_hint);
  if (across.g < lowest.h) {
    lowest.n = across.n;
    lowest.h = across.g;
  }
  if (!(lowest.h < 0 && converged(shape, rn, -lowest.h, -lowest.h))) return false;
  status = NoCollision;
  useSeparatingPlane();
  return true;
}

template <typename Support>
bool GJK::descendFromAfar(const MinkowskiDiff& shape, Scalar radii, Scalar touching) {
  // A ray this short has the absolute rounding of the simplex's coordinates (the shapes' size), so its
  // direction, and the lower bound of every support plane, is off by that over its length. The point of
  // A − B closest to p, the origin moved back by sigma along the best plane's normal, lies where the
  // closest point to the origin does (exactly so where that normal is the pair's), and its ray, sigma
  // long, has a direction to the rounding over sigma. The simplex holds points of A − B and serves as it
  // is, moved by −p. Each support plane bounds the distance from below as ever, and the closest point to p
  // is a point of A − B, a bound from above. Only a descent that ends on a face of the difference answers
  // (a support found again whose plane closes the gap to rounding, as on a polytope): its plane is the
  // face's, its simplex the points of contact along it. Where it ends on a curved part, the plane is off
  // the pair's normal by the square root of the gap, too far for the points of contact; the searches of a
  // stall decide.
  const Scalar sigma = 1e-2 * scale;
  const Simplex kept = simplex;
  const Vec3s kept_ray = ray;
  for (int shift = 0; shift < 2 && iterations < max_iterations; ++shift) {
    const Vec3s p = sigma * lowest.n;
    for (int i = 0; i < simplex.rank; ++i) simplex.vertex[i].w = simplex.vertex[i].w0 - simplex.vertex[i].w1 - p;
    ray = projectOriginOnSimplex(simplex);
    bool again = false;
    for (; iterations < max_iterations; ++iterations) {
      const Scalar rn2 = ray.squaredNorm();
      const Scalar rn = std::sqrt(rn2);
      SimplexVertex& nv = simplex.vertex[simplex.rank];
      Support::of(shape, -ray, nv.w0, nv.w1, support_hint);
      const Vec3s w = nv.w0 - nv.w1;
      keepLowest(ray, rn, ray.dot(w));
      if (beyondEarlyBreak(radii)) {
        status = NoCollisionEarlyStopped;
        break;
      }
      nv.w = w - p;
      if (inSimplex(nv.w, touching)) {
        const Scalar lower = ray.dot(w) / rn, upper = (ray + p).norm();
        if (!(rn2 - ray.dot(nv.w) <= touching * rn)) break;
        if (lower > 0 && converged(shape, upper, lower, lower)) {
          status = NoCollision;
          ray *= lower / rn;
        } else {
          // On a face about p but not about the origin: p was not along the pair's normal.
          again = true;
        }
        break;
      }
      const bool stalled = descend(true, rn2);
      if (simplex.rank == 4 || stalled) break;
    }
    if (status != Failed) {
      for (int i = 0; i < simplex.rank; ++i) simplex.vertex[i].w = simplex.vertex[i].w0 - simplex.vertex[i].w1;
      return true;
    }
    if (!again) break;
  }
  simplex = kept;
  ray = kept_ray;
  return false;
}

template <typename Support>
bool GJK::start(const MinkowskiDiff& shape, const Vec3s& guess, const support_func_guess_t& hint, Scalar radii) {
  iterations = 0;
  iterations_momentum_stop = 0;
  support_hint = hint;
  simplex.rank = 0;
  for (Scalar& l : simplex.lambda) l = 0;
  Vec3s r = guess;
  if (!(r.squaredNorm() > 0) || !r.allFinite()) r = Vec3s(1, 0, 0);
  SimplexVertex& v0 = simplex.vertex[0];
  Support::of(shape, -r, v0.w0, v0.w1, support_hint);
  v0.w = v0.w0 - v0.w1;
  simplex.rank = 1;
  simplex.lambda[0] = 1;
  ray = v0.w;
  scale = std::max(v0.w0.norm() + v0.w1.norm(), std::numeric_limits<Scalar>::min());
  size = 0;
  witnesses_pending = false;
  // The first support already bounds the distance from below, by the plane across the guess through it:
  // pairs clearly apart along the line of centres stop here, after one support.
  lowest = SupportPlane();
  lowest_refined = false;
  keepLowest(r, r.norm(), r.dot(v0.w));
  if (beyondEarlyBreak(radii)) {
    status = NoCollisionEarlyStopped;
    distance = -lowest.h - radii;
    return true;
  }
  return false;
}

Vec3s GJK::momentumDirection(const Vec3s& dir_prev, const Vec3s& w_prev, Scalar rn) const {
  const Scalar m = Scalar(iterations + 1) / Scalar(iterations + 3);
  Vec3s dir;
  if (gjk_variant == GJKVariant::NesterovAcceleration) {
    const Vec3s y = m * ray + (1 - m) * w_prev;
    dir = m * dir_prev + (1 - m) * y;
  } else {
    const Scalar dn = dir_prev.norm();
    dir = m * (dn > 0 ? Vec3s(dir_prev / dn) : dir_prev) + (1 - m) * (ray / rn);
  }
  return dir.squaredNorm() > 0 ? dir : ray;
}

inline bool GJK::inSimplex(const Vec3s& w, Scalar touching) const {
  bool repeated = false;
  for (int i = 0; i < simplex.rank; ++i)
    if ((simplex.vertex[i].w - w).squaredNorm() <= touching * touching) repeated = true;
  return repeated;
}

inline bool GJK::descend(bool must_progress, Scalar rn2) {
  ++simplex.rank;
  projection::Pick pick;
  const Vec3s next_ray = projection::pickNearestFace(simplex, pick);
  const bool stalled = must_progress && !(next_ray.squaredNorm() < rn2);
  if (stalled && pick.rank < 4) {
    // The stall keeps the previous simplex: the new vertex is dropped before the pick is applied.
    --simplex.rank;
  } else {
    projection::apply(simplex, pick);
    ray = next_ray;
  }
  return stalled;
}

void GJK::finish(Scalar radii) {
  if (status == Collision) {
    distance = -radii;
  } else if (status == NoCollisionEarlyStopped) {
    distance = std::max(Scalar(0), -lowest.h) - radii;
  } else {
    distance = ray.norm() - radii;
    if (status == NoCollision && distance <= 0) status = CollisionWithPenetrationInformation;
  }
}

}  // namespace details
}  // namespace ostrel
