#pragma once
// Collision and distance queries bound to two geometry objects: before each query they take the geometries
// the objects hold at that moment, so a geometry replaced between two queries is queried as it now is.

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/shape/sphere.hpp"
#include "velkor/multibody/geometry-object.hpp"

namespace velkor {

namespace internal {

/// What the collision library's functors are built on before the objects' own geometries are known (an
/// object may have none yet): every query reloads the real ones first.
inline const ostrel::CollisionGeometry* placeholderGeometry() {
  static const ostrel::Sphere sphere(0);
  return &sphere;
}

inline std::size_t queryPair(const ostrel::details::PairDispatch& dispatch, const ostrel::CollisionGeometry* g1,
                             const ostrel::Transform3s& tf1, const ostrel::CollisionGeometry* g2,
                             const ostrel::Transform3s& tf2, ostrel::GJKSolver& solver,
                             const ostrel::CollisionRequest& request, ostrel::CollisionResult& result) {
  return ostrel::details::collidePair(dispatch, g1, tf1, g2, tf2, solver, request, result);
}
inline double queryPair(const ostrel::details::PairDispatch& dispatch, const ostrel::CollisionGeometry* g1,
                        const ostrel::Transform3s& tf1, const ostrel::CollisionGeometry* g2,
                        const ostrel::Transform3s& tf2, ostrel::GJKSolver& solver,
                        const ostrel::DistanceRequest& request, ostrel::DistanceResult& result) {
  return ostrel::details::distancePair(dispatch, g1, tf1, g2, tf2, solver, request, result);
}

/// A collision-library functor (Base) bound to two geometry objects, either by address or as two indices
/// into a vector of geometry objects (a geometry model's): the latter follows the vector wherever its
/// storage moves and refuses to run once an index is past its end. The objects (or the vector) must outlive
/// the functor, unless it was built from shared pointers, which it and its copies then hold, or was given the
/// vector's owner to keep (keepObjectsOwner); copies refer to the same objects and start from a copy of the
/// solver.
template <class Base, class Request, class Result, class Return>
class GeometryFunctor : public Base {
 public:
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW

  GeometryFunctor(const GeometryObject& go1, const GeometryObject& go2)
      : Base(placeholderGeometry(), placeholderGeometry()),
        objects_(nullptr), index1_(0), index2_(0), object1_(&go1), object2_(&go2) {}

  /// Bound to two objects that the functor and its copies keep alive.
  GeometryFunctor(const std::shared_ptr<const GeometryObject>& go1, const std::shared_ptr<const GeometryObject>& go2)
      : Base(placeholderGeometry(), placeholderGeometry()),
        objects_(nullptr), index1_(0), index2_(0), object1_(checked(go1)), object2_(checked(go2)),
        keep1_(go1), keep2_(go2) {}

  GeometryFunctor(const GeometryObjectVector& objects, GeomIndex index1, GeomIndex index2)
      : Base(placeholderGeometry(), placeholderGeometry()),
        objects_(&objects), index1_(index1), index2_(index2), object1_(nullptr), object2_(nullptr) {}

  /// The first geometry object; std::out_of_range when its index is past the end of its vector.
  const GeometryObject& getGeometryObject1() const { return resolve(object1_, index1_); }
  const GeometryObject& getGeometryObject2() const { return resolve(object2_, index2_); }

  /// Queries the geometries the two objects hold now. An object without a geometry, or a pair of kinds
  /// the collision library cannot answer, is refused with std::invalid_argument.
  Return run(const ostrel::Transform3s& tf1, const ostrel::Transform3s& tf2, const Request& request,
             Result& result) const override {
    const GeometryObject& go1 = getGeometryObject1();
    const GeometryObject& go2 = getGeometryObject2();
    const ostrel::CollisionGeometry* g1 = go1.geometry.get();
    const ostrel::CollisionGeometry* g2 = go2.geometry.get();
    if (!g1 || !g2)
      throw std::invalid_argument("The geometry object \"" + (g1 ? go2 : go1).name +
                                  "\" has no collision geometry to query (its geometry is None).");
    // The routine depends on the two kinds: chosen again whenever a geometry of another kind came in.
    if (!selected_ || g1->getNodeType() != node1_ || g2->getNodeType() != node2_ ||
        g1->getObjectType() != object_type1_ || g2->getObjectType() != object_type2_) {
      pair_ = ostrel::details::PairDispatch::select(g1, g2);
      node1_ = g1->getNodeType();
      node2_ = g2->getNodeType();
      object_type1_ = g1->getObjectType();
      object_type2_ = g2->getObjectType();
      selected_ = true;
    }
    this->o1 = g1;
    this->o2 = g2;
    return queryPair(pair_, g1, tf1, g2, tf2, this->solver, request, result);
  }

  /// Keeps `owner`, which keeps the vector of objects alive, for as long as the functor or a copy of it lives.
  void keepObjectsOwner(std::shared_ptr<const void> owner) { objects_owner_ = std::move(owner); }

  /// Whether the functor queries objects `index1` and `index2` of `objects` (and not two objects of its own).
  bool refersTo(const GeometryObjectVector& objects, GeomIndex index1, GeomIndex index2) const {
    return objects_ == &objects && index1_ == index1 && index2_ == index2;
  }

  /// The same collision-library state and the same two objects, in the same order.
  bool operator==(const GeometryFunctor& other) const {
    return Base::operator==(other) && objects_ == other.objects_ && index1_ == other.index1_ &&
           index2_ == other.index2_ && object1_ == other.object1_ && object2_ == other.object2_;
  }
  bool operator!=(const GeometryFunctor& other) const { return !(*this == other); }

 private:
  const GeometryObject& resolve(const GeometryObject* object, GeomIndex index) const {
    if (object) return *object;
    if (index >= objects_->size())
      throw std::out_of_range("The functor's geometry object " + std::to_string(index) +
                              " is no longer in its geometry model (" + std::to_string(objects_->size()) +
                              " objects): build a new GeometryData after editing the model");
    return (*objects_)[index];
  }

  static const GeometryObject* checked(const std::shared_ptr<const GeometryObject>& object) {
    if (!object) throw std::invalid_argument("A geometry functor needs two geometry objects, not a null one.");
    return object.get();
  }

  const GeometryObjectVector* objects_;
  GeomIndex index1_, index2_;
  const GeometryObject* object1_;
  const GeometryObject* object2_;
  std::shared_ptr<const GeometryObject> keep1_, keep2_;  ///< owners of object1_, object2_ when shared
  std::shared_ptr<const void> objects_owner_;            ///< keeps *objects_ alive when set
  mutable bool selected_ = false;
  mutable ostrel::NODE_TYPE node1_ = ostrel::BV_UNKNOWN, node2_ = ostrel::BV_UNKNOWN;
  mutable ostrel::OBJECT_TYPE object_type1_ = ostrel::OT_UNKNOWN, object_type2_ = ostrel::OT_UNKNOWN;
  mutable ostrel::details::PairDispatch pair_;
};

}  // namespace internal

/// Collision test between the geometries of two geometry objects.
typedef internal::GeometryFunctor<ostrel::ComputeCollision, ostrel::CollisionRequest, ostrel::CollisionResult,
                                  std::size_t>
    ComputeCollision;
/// Distance between the geometries of two geometry objects.
typedef internal::GeometryFunctor<ostrel::ComputeDistance, ostrel::DistanceRequest, ostrel::DistanceResult, double>
    ComputeDistance;

}  // namespace velkor
