#pragma once
// Registration functions of the geometry classes, called in order by exposeGeometry, and the names their
// pending archive members report.

#include "bindings/velkor/serialization/archive-pending.hpp"
#include "bindings/velkor/serialization/serializable.hpp"
#include "velkor/serialization/geometry.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/multibody/geometry-model.hpp"

namespace velkor {
namespace python {

void exposeGeometryObject();
void exposeCollisionPair();
void exposeGeometryModel();
void exposeGeometryData();

namespace internal {
template <>
struct ArchiveName<GeometryObject> {
  static constexpr const char* value = "GeometryObject";
};
template <>
struct ArchiveName<GeometryModel> {
  static constexpr const char* value = "GeometryModel";
};
template <>
struct ArchiveName<GeometryData> {
  static constexpr const char* value = "GeometryData";
};
template <>
struct ArchiveName<CollisionPairVector> {
  static constexpr const char* value = "StdVec_CollisionPair";
};

/// A load replaces the model's vectors: the views of their elements are detached first.
template <>
struct BeforeLoad<GeometryModel> {
  static void run(GeometryModel& model) {
    detachViewsBeforeLoad(model.geometryObjects);
    detachViewsBeforeLoad(model.collisionPairs);
  }
};
}  // namespace internal

}  // namespace python
}  // namespace velkor
