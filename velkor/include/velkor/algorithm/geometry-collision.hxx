/*
 * Connects kinematics to the pair queries: the two templates that take a configuration q validate
 * the geometry data, bring the joint and geometry placements to q, then delegate to the overload
 * without q, which works at the placements in geom_data.oMg. The radius pass stands apart from any
 * configuration, since it uses only local bounding boxes and the fixed placements of objects on
 * their joints.
 */
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>

#include "velkor/algorithm/geometry.hpp"

namespace velkor {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
bool computeCollisions(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data, const GeometryModel& geom_model,
                       GeometryData& geom_data, const Eigen::MatrixBase<ConfigVectorType>& q,
                       const bool stopAtFirstCollision) {
  // Checked first, so a mismatched geometry data throws before any placement is overwritten.
  checkGeometryDataOf(geom_model, geom_data);
  updateGeometryPlacements(model, data, geom_model, geom_data, q);
  return computeCollisions(geom_model, geom_data, stopAtFirstCollision);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
std::size_t computeDistances(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                             DataTpl<Scalar, Options, JointCollectionTpl>& data, const GeometryModel& geom_model,
                             GeometryData& geom_data, const Eigen::MatrixBase<ConfigVectorType>& q) {
  checkGeometryDataOf(geom_model, geom_data);
  // Has to precede the measurement, which would otherwise use the placements of an earlier
  // configuration.
  updateGeometryPlacements(model, data, geom_model, geom_data, q);
  return computeDistances(geom_model, geom_data);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeBodyRadius(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const GeometryModel& geom_model,
                       GeometryData& geom_data) {
  geom_model.checkConsistency();
  // Every parentJoint is checked before it indexes the radius vector, and a throw here leaves
  // geom_data.radius as it was.
  for (const GeometryObject& go : geom_model.geometryObjects)
    if (go.parentJoint >= static_cast<std::size_t>(model.njoints))
      throw std::invalid_argument("The geometry object \"" + go.name + "\" is on joint " +
                                  std::to_string(go.parentJoint) + ", but the model has " +
                                  std::to_string(model.njoints) + " joints");
  std::vector<double> radius(static_cast<std::size_t>(model.njoints), 0.);
  for (const GeometryObject& go : geom_model.geometryObjects) {
    if (!go.geometry) continue;
    go.geometry->computeLocalAABB();  // the cached box may be stale or never computed
    // The box centre is taken into the joint's frame, so its norm is the distance from the joint's
    // origin. A centre at (3, 4, 0) with box radius 2 reaches 5 + 2 = 7.
    const Eigen::Vector3d centre = go.placement.rotation() * go.geometry->aabb_center + go.placement.translation();
    radius[go.parentJoint] = std::max(radius[go.parentJoint], centre.norm() + double(go.geometry->aabb_radius));
  }
  // Replaces the old vector whatever its length was.
  geom_data.radius.swap(radius);
}

}  // namespace velkor
