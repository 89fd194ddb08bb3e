#pragma once
// Registration functions of the geometry classes, called in order by exposeGeometry, and what their loads
// and assignments do before the new values replace the old ones.

#include <boost/variant/apply_visitor.hpp>
#include <cstddef>

#include "bindings/velkor/serialization/serializable.hpp"
#include "velkor/serialization/geometry-data.hpp"
#include "velkor/serialization/geometry.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/multibody/geometry-model.hpp"
#include "vexil/std-vector.hpp"
#include "vexil/tracked-views.hpp"

namespace velkor {
namespace python {

void exposeGeometryObject();
void exposeCollisionPair();
void exposeGeometryModel();
void exposeGeometryData();

/// Before objects are added to or removed from `model` (which moves the others and gives the pair table
/// new storage): the views of the objects' members and of the pair table are detached.
inline void detachGeometryModelViews(GeometryModel& model) {
  vexil::detachElementViews(model.geometryObjects);
  vexil::detachStorageViews(model.collisionPairMapping);
}

/// Before the material of `object` is replaced by `material`: when that is of another kind, which takes the
/// old one's place in the variant, the views of the old one's fields keep a copy of their values.
inline void detachMaterialViews(GeometryObject& object, const GeometryMaterial& material) {
  if (object.meshMaterial.which() == material.which()) return;
  vexil::detachTrackedViewsCopying(
      boost::apply_visitor([](auto& held) -> const void* { return &held; }, object.meshMaterial));
}

/// Before `object` takes the value of `other` in place: the rest of the object keeps its kind and size, and
/// its views follow.
inline void detachGeometryObjectViews(GeometryObject& object, const GeometryObject& other) {
  detachMaterialViews(object, other.meshMaterial);
}

}  // namespace python
}  // namespace velkor

namespace vexil {
namespace internal {
template <>
struct ElementReleaseHook<velkor::GeometryObjectVector>
    : DetachOnAssignHook<velkor::GeometryObjectVector, &velkor::python::detachGeometryObjectViews> {};
}  // namespace internal
}  // namespace vexil

namespace velkor {
namespace python {

namespace internal {

/// A load replaces the model's vectors and its pair table: their views are detached first.
template <>
struct BeforeLoad<GeometryModel> {
  static void run(GeometryModel& model) {
    detachViewsBeforeLoad(model.geometryObjects);
    detachViewsBeforeLoad(model.collisionPairs);
    vexil::detachStorageViews(model.collisionPairMapping);
  }
};

/// A load replaces the workspace's stored vectors (the functors stay): their element views are detached.
template <>
struct BeforeLoad<GeometryData> {
  static void run(GeometryData& data) {
    detachViewsBeforeLoad(data.oMg);
    detachViewsBeforeLoad(data.activeCollisionPairs);
    detachViewsBeforeLoad(data.distanceRequests);
    detachViewsBeforeLoad(data.distanceResults);
    detachViewsBeforeLoad(data.collisionRequests);
    detachViewsBeforeLoad(data.collisionResults);
    detachViewsBeforeLoad(data.radius);
  }
};
}  // namespace internal

}  // namespace python
}  // namespace velkor
