/*
 * Runs collision queries by choosing a routine for the two geometries and handing it their poses,
 * a solver, the request and the result. The free functions choose the routine and build a solver
 * on each call, and the overload for collision objects first unwraps geometry and pose.
 * ComputeCollision chooses once, at construction, and reuses that choice and its own solver in
 * later calls.
 */
#include "ostrel/collision.hpp"

#include <stdexcept>

namespace ostrel {

namespace internal {
void (*beforeContactsMove)(std::vector<Contact>& contacts) noexcept = nullptr;
}

std::size_t collide(const CollisionGeometry* o1, const Transform3s& tf1, const CollisionGeometry* o2,
                    const Transform3s& tf2, const CollisionRequest& request, CollisionResult& result) {
  const details::PairDispatch dispatch = details::PairDispatch::select(o1, o2);
  GJKSolver solver;
  return details::collidePair(dispatch, o1, tf1, o2, tf2, solver, request, result);
}

std::size_t collide(const CollisionObject* o1, const CollisionObject* o2, const CollisionRequest& request,
                    CollisionResult& result) {
  if (!o1 || !o2) throw std::invalid_argument("collide: the collision objects must not be None.");
  return collide(o1->collisionGeometry().get(), o1->getTransform(), o2->collisionGeometry().get(),
                 o2->getTransform(), request, result);
}

// Selects from the parameters, not the members, so the order in which the members are declared
// does not matter.
ComputeCollision::ComputeCollision(const CollisionGeometry* o1_, const CollisionGeometry* o2_)
    : o1(o1_), o2(o2_), dispatch(details::PairDispatch::select(o1_, o2_)) {}

std::size_t ComputeCollision::operator()(const Transform3s& tf1, const Transform3s& tf2,
                                         const CollisionRequest& request, CollisionResult& result) const {
  return run(tf1, tf2, request, result);
}

std::size_t ComputeCollision::run(const Transform3s& tf1, const Transform3s& tf2, const CollisionRequest& request,
                                  CollisionResult& result) const {
  return details::collidePair(dispatch, o1, tf1, o2, tf2, solver, request, result);
}

}  // namespace ostrel
