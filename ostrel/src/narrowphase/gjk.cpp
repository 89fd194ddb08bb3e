// GJK: the distance between two convex shapes, by the descent of a simplex of support points of their
// Minkowski difference towards the origin.
#include "ostrel/narrowphase/gjk.hpp"

#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "gjk-simplex.hpp"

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
}

inline bool GJK::converged(const Vec3s& r, Scalar rn2, Scalar rn, const Vec3s& w) const {
  const Scalar rw = r.dot(w);
  const bool absolute = convergence_criterion_type == GJKConvergenceCriterionType::Absolute;
  const Scalar gap_default = rn - rw / rn;
  const Scalar gap_duality = 2 * (rn2 - rw);
  const bool by_default = absolute ? gap_default <= tolerance : gap_default <= tolerance * rn;
  const bool by_duality = absolute ? gap_duality <= tolerance : gap_duality <= tolerance * rn2;
  switch (convergence_criterion) {
    case GJKConvergenceCriterion::DualityGap:
      return by_duality;
    case GJKConvergenceCriterion::Hybrid:
      return by_default || by_duality;
    case GJKConvergenceCriterion::Default:
    default:  // an unknown value (from a crafted archive) gets the default test
      return by_default;
  }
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
  bool momentum = gjk_variant == GJKVariant::PolyakAcceleration || gjk_variant == GJKVariant::NesterovAcceleration;
  Vec3s dir_prev = ray, w_prev = ray;
  status = Failed;
  for (; iterations < max_iterations; ++iterations) {
    // The square root is not waited for: the tests that come first compare squares.
    const Scalar rn2 = ray.squaredNorm();
    if (rn2 <= touching * touching) {
      status = Collision;
      break;
    }
    const Scalar rn = std::sqrt(rn2);
    if (rn - radii < distance_lower_break) {
      status = CollisionWithPenetrationInformation;
      break;
    }
    Vec3s dir = momentum ? momentumDirection(dir_prev, w_prev, rn) : ray;
    SimplexVertex& nv = simplex.vertex[simplex.rank];
    Support::of(shape, -dir, nv.w0, nv.w1, support_hint);
    nv.w = nv.w0 - nv.w1;
    if (momentum && converged(ray, rn2, rn, nv.w)) {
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
    if (-lowest.h - radii > distance_upper_bound) {
      status = NoCollisionEarlyStopped;
      break;
    }
    if (!momentum && converged(ray, rn2, rn, nv.w)) {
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
      resolveStall(shape, rn, touching);
      break;
    }
  }
  if (status == Failed) settleOutOfSteps(shape, touching);
  finish(radii);
  return status;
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
  // The first support already bounds the distance from below, by the plane across the guess through it:
  // pairs clearly apart along the line of centres stop here, after one support.
  lowest = SupportPlane();
  lowest_refined = false;
  keepLowest(r, r.norm(), r.dot(v0.w));
  if (-lowest.h - radii > distance_upper_bound) {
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
