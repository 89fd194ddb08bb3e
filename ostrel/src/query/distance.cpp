/*
 * Answers distance queries along two routes that end in the same pair routine. A free function
 * selects the dispatch and makes a solver for a single query; ComputeDistance keeps both, which
 * suits one pair queried at many poses. Collision objects are reduced to their geometries and
 * transforms first.
 */
#include "ostrel/distance.hpp"

#include <stdexcept>

namespace ostrel {

Scalar distance(const CollisionGeometry* o1, const Transform3s& tf1, const CollisionGeometry* o2,
                const Transform3s& tf2, const DistanceRequest& request, DistanceResult& result) {
  const details::PairDispatch dispatch = details::PairDispatch::select(o1, o2);
  GJKSolver solver;
  return details::distancePair(dispatch, o1, tf1, o2, tf2, solver, request, result);
}

Scalar distance(const CollisionObject* o1, const CollisionObject* o2, const DistanceRequest& request,
                DistanceResult& result) {
  if (!o1 || !o2) throw std::invalid_argument("distance: the collision objects must not be None.");
  return distance(o1->collisionGeometry().get(), o1->getTransform(), o2->collisionGeometry().get(),
                  o2->getTransform(), request, result);
}

// The dispatch is fixed for these two geometries here, and run does not select again, so another
// pair needs another ComputeDistance.
ComputeDistance::ComputeDistance(const CollisionGeometry* o1_, const CollisionGeometry* o2_)
    : o1(o1_), o2(o2_), dispatch(details::PairDispatch::select(o1_, o2_)) {}

Scalar ComputeDistance::operator()(const Transform3s& tf1, const Transform3s& tf2, const DistanceRequest& request,
                                   DistanceResult& result) const {
  return run(tf1, tf2, request, result);
}

Scalar ComputeDistance::run(const Transform3s& tf1, const Transform3s& tf2, const DistanceRequest& request,
                            DistanceResult& result) const {
  return details::distancePair(dispatch, o1, tf1, o2, tf2, solver, request, result);
}

}  // namespace ostrel
