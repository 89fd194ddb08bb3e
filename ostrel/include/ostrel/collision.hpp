#pragma once
// Collision queries between two placed geometries.

#include "ostrel/collision-object.hpp"
#include "ostrel/narrowphase/dispatch.hpp"

namespace ostrel {

/// Collision test of two geometries placed by tf1 and tf2. Pairs closer than `request.security_margin`
/// count as colliding. Contacts are appended to `result` (which is not cleared first) until it holds
/// `request.num_max_contacts`; each contact has its unit normal from o1 towards o2, nearest points p1 (on
/// o1) and p2 (on o2) in the world frame with p2 − p1 = −depth·normal, its position midway between them
/// and a positive penetration depth when the geometries overlap. The result's distance lower bound is
/// lowered to the smallest signed distance found, and its cached guesses are set for the next query.
/// With `request.enable_contact` off the query answers yes or no: contacts name the pair and primitives
/// only, overlapping convex pieces are not searched for their depth (unless a negative margin needs it), and
/// the bound then holds GJK's non-positive distance for them. Returns the number of contacts the result holds. Null geometries, unknown request settings and pairs
/// the library cannot answer raise std::invalid_argument (the message names both kinds).
std::size_t collide(const CollisionGeometry* o1, const Transform3s& tf1, const CollisionGeometry* o2,
                    const Transform3s& tf2, const CollisionRequest& request, CollisionResult& result);
/// The same for two collision objects (their geometries at their placements).
std::size_t collide(const CollisionObject* o1, const CollisionObject* o2, const CollisionRequest& request,
                    CollisionResult& result);

/// A collision test bound to two geometries: the routine for their kinds is chosen once, at construction,
/// and the functor keeps its own GJK solver (with the cache of the last guess). The geometries are not
/// owned: they must outlive the functor. Copies share the geometries and copy the solver.
class ComputeCollision {
 public:
  /// Null geometries and pairs the library cannot answer raise std::invalid_argument.
  ComputeCollision(const CollisionGeometry* o1, const CollisionGeometry* o2);
  virtual ~ComputeCollision() = default;

  std::size_t operator()(const Transform3s& tf1, const Transform3s& tf2, const CollisionRequest& request,
                         CollisionResult& result) const;

  bool operator==(const ComputeCollision& other) const {
    return o1 == other.o1 && o2 == other.o2 && solver == other.solver && dispatch == other.dispatch;
  }
  bool operator!=(const ComputeCollision& other) const { return !(*this == other); }

  EIGEN_MAKE_ALIGNED_OPERATOR_NEW

 protected:
  /// The evaluation step behind operator(); derived functors override it.
  virtual std::size_t run(const Transform3s& tf1, const Transform3s& tf2, const CollisionRequest& request,
                          CollisionResult& result) const;

  // Mutable so that a derived functor may rebind its geometries from a const call.
  mutable const CollisionGeometry* o1;
  mutable const CollisionGeometry* o2;
  mutable GJKSolver solver;
  details::PairDispatch dispatch;
};

}  // namespace ostrel
