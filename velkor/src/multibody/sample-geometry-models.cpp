// Sample geometry models of the sample manipulator and humanoid.
#include "velkor/multibody/sample-geometry-models.hpp"

#include <memory>
#include <stdexcept>

#include "ostrel/shape/capsule.hpp"
#include "ostrel/shape/sphere.hpp"

namespace velkor {
namespace buildModels {

namespace {

// Attaches spheres and capsules to the body frames of the sample manipulator and humanoid, driven
// by constant tables of shapes. Each table row is turned into one geometry object by addShape,
// which finds the body frame by prefix and name and takes the parent joint from it. The humanoid
// reuses the manipulator table once per limb, so the model must already hold the frames under
// those limb prefixes.
struct SampleShape {
  const char* frame;
  const char* name;
  double radius;
  double length;  // 0 for a sphere
  double z;       // translation along z in the joint frame
};

void addShape(const Model& model, GeometryModel& geom_model, const std::string& prefix, const SampleShape& s) {
  const std::string frame_name = prefix + s.frame;
  // The lookup is limited to BODY frames, and an index past the frame list means none was found.
  // Objects added before such a failure stay in the geometry model.
  const FrameIndex f = model.getFrameId(frame_name, BODY);
  if (f >= model.frames.size())
    throw std::invalid_argument("The model has no BODY frame named \"" + frame_name + "\"");
  std::shared_ptr<ostrel::CollisionGeometry> shape;
  // The length alone picks the kind of shape; the same test chooses the matching mesh label below.
  if (s.length > 0)
    shape = std::make_shared<ostrel::Capsule>(s.radius, s.length);
  else
    shape = std::make_shared<ostrel::Sphere>(s.radius);
  const SE3 placement(SE3::Matrix3::Identity(), SE3::Vector3(0, 0, s.z));
  geom_model.addGeometryObject(GeometryObject(prefix + s.name, model.frames[f].parentJoint, f, placement, shape,
                                              s.length > 0 ? "CAPSULE" : "SPHERE", Eigen::Vector3d::Ones(), false,
                                              Eigen::Vector4d(1.0, 1.0, 0.78, 1.0)));
}

const SampleShape kManipulatorShapes[] = {
    {"shoulder1_body", "shoulder_object", 0.05, 0, 0},   {"elbow_body", "elbow_object", 0.05, 0, 0},
    {"wrist1_body", "wrist_object", 0.05, 0, 0},         {"upperarm_body", "upperarm_object", 0.05, 0.8, 0.5},
    {"lowerarm_body", "lowerarm_object", 0.05, 0.8, 0.5}, {"effector_body", "effector_object", 0.05, 0.2, 0.1}};

const SampleShape kTorsoShapes[] = {{"chest1_body", "chest_object", 0.05, 0, 0},
                                    {"head2_body", "head_object", 0.25, 0, 0.5},
                                    {"chest2_body", "chest2_object", 0.05, 0.8, 0.5}};

}  // namespace

void manipulatorGeometries(const Model& model, GeometryModel& geom_model, const std::string& prefix) {
  for (const SampleShape& shape : kManipulatorShapes) addShape(model, geom_model, prefix, shape);
}

void humanoidGeometries(const Model& model, GeometryModel& geom_model) {
  // The prefix serves both the frame and the object name, as in "rleg_elbow_body" and
  // "rleg_elbow_object". Four limbs of six shapes and three torso shapes give 27 objects.
  for (const char* limb : {"rleg_", "lleg_", "rarm_", "larm_"}) manipulatorGeometries(model, geom_model, limb);
  for (const SampleShape& shape : kTorsoShapes) addShape(model, geom_model, "", shape);
}

}  // namespace buildModels
}  // namespace velkor
