#pragma once
// The GJK/EPA solver of one pair of convex shapes, with the settings of a query.

#include <limits>

#include "ostrel/narrowphase/gjk.hpp"

namespace ostrel {

/// Distance and penetration of two placed convex shapes by GJK (separated) and EPA (overlapping), with
/// the settings of a query request (`set`).
///
/// Results follow the library's convention: the normal is a unit vector from shape 1 towards shape 2, the
/// points p1 on shape 1 and p2 on shape 2 are in the world frame and p2 − p1 = d·normal with d the signed
/// distance (negative when the shapes overlap, minus the penetration depth).
///
/// The solver keeps the last GJK direction and support warm starts, which become the next query's initial
/// guess when the request asks for the cached guess. Copies are independent solvers with the same settings
/// and cache.
struct GJKSolver {
  GJKSolver()
      : gjk_initial_guess(GJKInitialGuess::DefaultGuess),
        enable_cached_guess(false),
        cached_guess(1, 0, 0),
        support_func_cached_guess(support_func_guess_t::Zero()),
        gjk_max_iterations(128),
        gjk_tolerance(1e-10),
        gjk_variant(GJKVariant::DefaultGJK),
        gjk_convergence_criterion(GJKConvergenceCriterion::Default),
        gjk_convergence_criterion_type(GJKConvergenceCriterionType::Relative),
        epa_max_iterations(128),
        epa_tolerance(1e-10),
        distance_upper_bound(std::numeric_limits<Scalar>::max()),
        gjk(128, 1e-10),
        epa(128, 1e-10) {}

  /// Takes the GJK/EPA settings of a query request (any request type: the common query fields).
  template <typename Request>
  void set(const Request& request) {
    gjk_initial_guess = request.gjk_initial_guess;
    enable_cached_guess = request.enable_cached_gjk_guess;
    if (gjk_initial_guess == GJKInitialGuess::CachedGuess || enable_cached_guess) {
      cached_guess = request.cached_gjk_guess;
      support_func_cached_guess = request.cached_support_func_guess;
    }
    gjk_max_iterations = request.gjk_max_iterations;
    gjk_tolerance = request.gjk_tolerance;
    gjk_variant = request.gjk_variant;
    gjk_convergence_criterion = request.gjk_convergence_criterion;
    gjk_convergence_criterion_type = request.gjk_convergence_criterion_type;
    epa_max_iterations = request.epa_max_iterations;
    epa_tolerance = request.epa_tolerance;
    distance_upper_bound = std::numeric_limits<Scalar>::max();
  }

  /// Signed distance of two placed shapes, with the nearest points (separated) or the deepest points
  /// (overlapping) p1, p2 and the normal. Without `compute_penetration`, overlapping shapes only report a
  /// non-positive distance (the depth is not searched for; points and normal are then approximate). A
  /// search stopped early by `distance_upper_bound` returns a lower bound above that bound.
  Scalar shapeDistance(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                       bool compute_penetration, Vec3s& p1, Vec3s& p2, Vec3s& normal) const;

  /// Status of the last GJK run.
  details::GJK::Status lastStatus() const { return gjk.getStatus(); }

  bool operator==(const GJKSolver& other) const {
    return gjk_initial_guess == other.gjk_initial_guess && enable_cached_guess == other.enable_cached_guess &&
           cached_guess == other.cached_guess && support_func_cached_guess == other.support_func_cached_guess &&
           gjk_max_iterations == other.gjk_max_iterations && gjk_tolerance == other.gjk_tolerance &&
           gjk_variant == other.gjk_variant && gjk_convergence_criterion == other.gjk_convergence_criterion &&
           gjk_convergence_criterion_type == other.gjk_convergence_criterion_type &&
           epa_max_iterations == other.epa_max_iterations && epa_tolerance == other.epa_tolerance &&
           distance_upper_bound == other.distance_upper_bound;
  }
  bool operator!=(const GJKSolver& other) const { return !(*this == other); }

  GJKInitialGuess gjk_initial_guess;
  bool enable_cached_guess;
  mutable Vec3s cached_guess;  ///< last GJK direction (frame of the first shape)
  mutable support_func_guess_t support_func_cached_guess;  ///< last support warm starts
  std::size_t gjk_max_iterations;
  Scalar gjk_tolerance;
  GJKVariant gjk_variant;
  GJKConvergenceCriterion gjk_convergence_criterion;
  GJKConvergenceCriterionType gjk_convergence_criterion_type;
  std::size_t epa_max_iterations;
  Scalar epa_tolerance;
  /// GJK stops as soon as the distance is known to exceed it.
  Scalar distance_upper_bound;
  /// Whether the query returns its points (a distance, or contacts): only then are they put exactly on the
  /// shapes; a verdict keeps the supports' mix, which lies near them.
  bool witnesses_on_shapes = true;

  mutable details::MinkowskiDiff minkowski_difference;
  mutable details::GJK gjk;
  mutable details::EPA epa;
};

}  // namespace ostrel
