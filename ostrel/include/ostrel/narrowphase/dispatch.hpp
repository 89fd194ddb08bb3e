#pragma once
// The routine chosen for a pair of geometry kinds, and the collision and distance queries run through it.

#include "ostrel/collision-data.hpp"
#include "ostrel/narrowphase/traversal.hpp"

namespace ostrel {
namespace details {

/// The routine of a pair of geometries: an exact or GJK routine for two shapes, or the tree walk when a
/// BVH model, a height field or an octree takes part. With `swap`, the pair is run as (g2, g1), the tree first, and
/// the outcome turned back (normal negated, points, geometries and primitives exchanged).
struct PairDispatch {
  ShapePairFunction shape_pair = nullptr;
  bool swap = false;

  /// The routine for the two kinds; std::invalid_argument naming both kinds when there is none, and for
  /// null geometries.
  static PairDispatch select(const CollisionGeometry* g1, const CollisionGeometry* g2);
  bool operator==(const PairDispatch& other) const { return shape_pair == other.shape_pair && swap == other.swap; }
};

/// Refuses requests whose enumerations hold values outside their ranges (from archives or casts).
void checkRequest(const QueryRequest& request);

/// The collision query of a pair (see ostrel::collide); returns the number of contacts in the result.
std::size_t collidePair(const PairDispatch& dispatch, const CollisionGeometry* g1, const Transform3s& tf1,
                        const CollisionGeometry* g2, const Transform3s& tf2, GJKSolver& solver,
                        const CollisionRequest& request, CollisionResult& result);

/// The distance query of a pair (see ostrel::distance); returns the distance.
Scalar distancePair(const PairDispatch& dispatch, const CollisionGeometry* g1, const Transform3s& tf1,
                    const CollisionGeometry* g2, const Transform3s& tf2, GJKSolver& solver,
                    const DistanceRequest& request, DistanceResult& result);

}  // namespace details
}  // namespace ostrel
