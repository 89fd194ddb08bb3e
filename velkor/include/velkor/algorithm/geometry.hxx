/*
 * Turns joint placements into world placements of the geometry objects, stored in geom_data.oMg.
 * The overload with q runs forward kinematics on data, then calls the other one, which reads
 * data.oMi. That one can be called alone when data.oMi already holds the wanted configuration.
 */
#pragma once
// Placements of the geometry objects.

#include <stdexcept>
#include <string>

#include "velkor/algorithm/kinematics.hpp"
#include "velkor/macros.hpp"

namespace velkor {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void updateGeometryPlacements(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                              const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                              const GeometryModel& geom_model, GeometryData& geom_data) {
  // Only the objects are read here: the pairs are not walked on this hot path.
  if (geom_model.geometryObjects.size() != geom_model.ngeoms) geom_model.checkConsistency();
  VELKOR_CHECK_ARGUMENT_SIZE(geom_data.oMg.size(), geom_model.ngeoms,
                             "The geometry data does not have as many placements as the geometry model has objects.");
  // The smaller of both counts bounds the index into oMi: with 7 joints in the model and 5
  // placements in data, joint 5 is refused. A negative njoints is clamped to 0 first, because the
  // cast would turn it into a huge bound.
  const std::size_t njoints = std::min<std::size_t>(static_cast<std::size_t>(std::max(model.njoints, 0)),
                                                    data.oMi.size());
  // Kept apart from the writing loop so that a bad joint index throws while oMg is still
  // untouched.
  for (GeomIndex g = 0; g < geom_model.ngeoms; ++g)
    if (geom_model.geometryObjects[g].parentJoint >= njoints)
      throw std::invalid_argument("The geometry object " + std::to_string(g) + " (\"" +
                                  geom_model.geometryObjects[g].name + "\") hangs on joint " +
                                  std::to_string(geom_model.geometryObjects[g].parentJoint) + ", not below " +
                                  std::to_string(njoints) + ", the number of joints of the model and data");
  for (GeomIndex g = 0; g < geom_model.ngeoms; ++g) {
    const GeometryObject& object = geom_model.geometryObjects[g];
    // The order matters: the object's placement applies first, then the joint's. With a joint at
    // (1, 0, 0) turned 90 degrees about z, an object at (1, 0, 0) on it lands at (1, 1, 0).
    geom_data.oMg[g] = data.oMi[object.parentJoint] * object.placement;
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void updateGeometryPlacements(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                              DataTpl<Scalar, Options, JointCollectionTpl>& data, const GeometryModel& geom_model,
                              GeometryData& geom_data, const Eigen::MatrixBase<ConfigVectorType>& q) {
  // Runs before the geometry checks of the call below, so if those throw, data has already moved
  // to q while oMg keeps its earlier placements.
  forwardKinematics(model, data, q);
  updateGeometryPlacements(model, static_cast<const DataTpl<Scalar, Options, JointCollectionTpl>&>(data), geom_model,
                           geom_data);
}

}  // namespace velkor
