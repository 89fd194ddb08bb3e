#include "ostrel/narrowphase/gjk-solver.hpp"

#include <cmath>
#include <stdexcept>

namespace ostrel {

Scalar GJKSolver::shapeDistance(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2,
                                const Transform3s& tf2, bool compute_penetration, Vec3s& p1, Vec3s& p2,
                                Vec3s& normal) const {
  details::MinkowskiDiff& md = minkowski_difference;
  md.set<0>(&s1, &s2, tf1, tf2);

  Vec3s guess;
  support_func_guess_t hint = support_func_guess_t::Zero();
  if (gjk_initial_guess == GJKInitialGuess::CachedGuess || enable_cached_guess) {
    guess = cached_guess;
    hint = support_func_cached_guess;
  } else if (gjk_initial_guess == GJKInitialGuess::BoundingVolumeGuess) {
    guess = s1.aabb_center - (md.oR1 * s2.aabb_center + md.ot1);
  } else {
    guess = -md.ot1;
  }

  gjk.reset(gjk_max_iterations, gjk_tolerance);
  gjk.gjk_variant = gjk_variant;
  gjk.convergence_criterion = gjk_convergence_criterion;
  gjk.convergence_criterion_type = gjk_convergence_criterion_type;
  gjk.setDistanceEarlyBreak(distance_upper_bound);
  // Without the depth, a simplex within the radii already answers: the grown shapes overlap.
  if (!compute_penetration) gjk.setOverlapEarlyBreak(0);
  const details::GJK::Status status = gjk.evaluate(md, guess, hint);
  cached_guess = gjk.getGuessFromSimplex();
  support_func_cached_guess = gjk.support_hint;

  Vec3s w0, w1, n;
  // Put on the shapes only for a query that returns them.
  auto witnesses = [&](const auto& stage) {
    if (witnesses_on_shapes)
      stage.getWitnessPointsAndNormal(md, w0, w1, n);
    else
      stage.getSupportWitnessesAndNormal(md, w0, w1, n);
  };
  Scalar distance;
  switch (status) {
    case details::GJK::Collision:
      if (compute_penetration) {
        epa.reset(epa_max_iterations, epa_tolerance);
        epa.evaluate(gjk, md);
        witnesses(epa);
        distance = -(epa.depth + md.swept_sphere_radius.sum());
      } else {
        witnesses(gjk);
        distance = gjk.distance;
      }
      break;
    case details::GJK::DidNotRun:
      throw std::logic_error("GJKSolver: GJK did not run.");
    default:
      // Separated, touching in the grown parts, stopped early or out of iterations: GJK's last estimate.
      witnesses(gjk);
      distance = gjk.distance;
      break;
  }
  // Witnesses that are not finite come from a shape or placement that is not (a value written through a
  // view): the walks of trees refuse those, and so is it here rather than answer a distance of no pair.
  if (!w0.allFinite() || !w1.allFinite() || !std::isfinite(distance))
    throw std::invalid_argument("Collision or distance of geometries whose placement or size is not finite.");
  // A separation within the rounding of the coordinates is contact: the same pair placed in another frame
  // (a mesh's triangle beside the triangle alone) rounds to either side of it.
  if (distance > 0 && distance <= details::kTouchingRounding * gjk.getScale()) distance = 0;
  p1 = tf1.transform(w0);
  p2 = tf1.transform(w1);
  normal = tf1.getRotation() * n;
  return distance;
}

}  // namespace ostrel
