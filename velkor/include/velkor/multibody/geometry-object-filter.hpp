#pragma once
// Filters that pick geometry objects out of a geometry model (the broad-phase managers select with them).

#include <cstdint>
#include <vector>

#include "velkor/multibody/geometry-object.hpp"

namespace velkor {

/// A test on one instance of T.
template <typename T>
struct InstanceFilterBase {
  virtual bool operator()(const T& instance) const = 0;
  virtual ~InstanceFilterBase() = default;
};

/// A test on geometry objects; `apply` lists, ascending, the indices of the objects that pass it.
struct GeometryObjectFilterBase : InstanceFilterBase<GeometryObject> {
  std::vector<std::uint64_t> apply(const GeometryObjectVector& geometry_objects) const {
    std::vector<std::uint64_t> selected;
    selected.reserve(geometry_objects.size());
    for (std::size_t i = 0; i < geometry_objects.size(); ++i)
      if ((*this)(geometry_objects[i])) selected.push_back(i);
    return selected;
  }
};

/// Selects every geometry object.
struct GeometryObjectFilterNothing : GeometryObjectFilterBase {
  bool operator()(const GeometryObject&) const override { return true; }
};

/// Selects the geometry objects carried by one joint.
struct GeometryObjectFilterSelectByJoint : GeometryObjectFilterBase {
  explicit GeometryObjectFilterSelectByJoint(const std::uint64_t joint_id) : joint_id(joint_id) {}
  bool operator()(const GeometryObject& geometry_object) const override {
    return geometry_object.parentJoint == joint_id;
  }
  std::uint64_t joint_id;
};

}  // namespace velkor
