#pragma once
// Spheres and capsules dressing the sample manipulator and humanoid, for examples and tests.

#include <string>

#include "velkor/multibody/geometry-model.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {
namespace buildModels {

/// Appends to `geom_model` six shapes on the BODY frames of the sample manipulator (prefixed by `prefix`):
/// spheres of radius 0.05 on shoulder1, elbow and wrist1, capsules of radius 0.05 and lengths 0.8, 0.8, 0.2
/// on upperarm, lowerarm and effector. Placements are in the parent joint's frame. Throws
/// std::invalid_argument when a frame is missing from `model`.
void manipulatorGeometries(const Model& model, GeometryModel& geom_model, const std::string& prefix = "");

/// The manipulator shapes on each limb of the sample humanoid ("rleg_", "lleg_", "rarm_", "larm_", objects 0
/// to 23), then a chest sphere, a head sphere of radius 0.25 and a chest capsule (objects 24 to 26).
void humanoidGeometries(const Model& model, GeometryModel& geom_model);

}  // namespace buildModels
}  // namespace velkor
