#pragma once
// Registration functions of the geometry classes, called in order by exposeGeometry, and what their loads
// do before the loaded values replace the old ones.

#include "bindings/velkor/serialization/serializable.hpp"
#include "velkor/serialization/geometry-data.hpp"
#include "velkor/serialization/geometry.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/multibody/geometry-model.hpp"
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
  vexil::detachStorageViews(&model, model.collisionPairMapping);
}

namespace internal {

/// A load replaces the model's vectors and its pair table: their views are detached first.
template <>
struct BeforeLoad<GeometryModel> {
  static void run(GeometryModel& model) {
    detachViewsBeforeLoad(model.geometryObjects);
    detachViewsBeforeLoad(model.collisionPairs);
    vexil::detachStorageViews(&model, model.collisionPairMapping);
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
