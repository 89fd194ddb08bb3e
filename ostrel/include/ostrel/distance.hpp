#pragma once
// Distance queries between two placed geometries.

#include "ostrel/collision-object.hpp"
#include "ostrel/narrowphase/dispatch.hpp"

namespace ostrel {

/// Distance between two geometries placed by tf1 and tf2, written into `result` (its previous values are
/// replaced): `min_distance`, the nearest points p1 (on o1) and p2 (on o2) in the world frame, the unit
/// normal from o1 towards o2 with p2 − p1 = min_distance·normal, the geometries o1, o2 and the
/// primitives b1, b2 (triangle or cell; -1 for a plain shape). Overlapping geometries give minus the
/// penetration depth and the deepest points when `request.enable_signed_distance` holds, 0 otherwise.
/// Returns the distance. Null geometries, unknown request settings and pairs the library cannot answer
/// raise std::invalid_argument.
Scalar distance(const CollisionGeometry* o1, const Transform3s& tf1, const CollisionGeometry* o2,
                const Transform3s& tf2, const DistanceRequest& request, DistanceResult& result);
/// The same for two collision objects.
Scalar distance(const CollisionObject* o1, const CollisionObject* o2, const DistanceRequest& request,
                DistanceResult& result);

/// A distance query bound to two geometries (see ComputeCollision for the binding and copy rules).
class ComputeDistance {
 public:
  ComputeDistance(const CollisionGeometry* o1, const CollisionGeometry* o2);
  virtual ~ComputeDistance() = default;

  Scalar operator()(const Transform3s& tf1, const Transform3s& tf2, const DistanceRequest& request,
                    DistanceResult& result) const;

  bool operator==(const ComputeDistance& other) const {
    return o1 == other.o1 && o2 == other.o2 && solver == other.solver && dispatch == other.dispatch;
  }
  bool operator!=(const ComputeDistance& other) const { return !(*this == other); }

  EIGEN_MAKE_ALIGNED_OPERATOR_NEW

 protected:
  virtual Scalar run(const Transform3s& tf1, const Transform3s& tf2, const DistanceRequest& request,
                     DistanceResult& result) const;

  mutable const CollisionGeometry* o1;
  mutable const CollisionGeometry* o2;
  mutable GJKSolver solver;
  details::PairDispatch dispatch;
};

}  // namespace ostrel
