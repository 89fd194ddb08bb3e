// MJCF model builders: the graph driven through the model-building visitor, all or nothing.
#include <functional>
#include <stdexcept>

#include "checked-visitor.hpp"
#include "large-stack.hpp"
#include "velkor/parsers/all-or-nothing.hpp"
#include "velkor/parsers/mjcf.hpp"
#include "velkor/parsers/mjcf/graph.hpp"

namespace velkor {
namespace mjcf {

namespace {
/// Each read runs on a stack of its own: the XML library and the walks of the body tree recurse once per
/// nested element, up to the depth limit, which a small thread stack (a few MB) does not hold.
void onReadStack(const std::string& filename, const std::function<void()>& read) {
  parsers::namingFile("MJCF " + filename, filename,
                      [&] { parsers::runWithStack(std::size_t(64) << 20, read, "MJCF " + filename); });
}

template <typename Visitor>
void build(Visitor& visitor, const std::string& filename, Model& work, RigidConstraintModelVector& constraints) {
  onReadStack(filename, [&] {
    details::MjcfGraph graph(visitor, filename);
    graph.parseGraphFromXML(filename);
    graph.parseRootTree();
    visitor.completeTree();
    graph.parseContactInformation(work, constraints);
    graph.parseModelParameters(work);
  });
}
}  // namespace

Model& buildModel(const std::string& filename, Model& model, RigidConstraintModelVector& constraint_models) {
  RigidConstraintModelVector constraints = constraint_models;
  buildAllOrNothing(model, [&](Model& work) {
    parsers::CheckedVisitor<urdf::details::UrdfVisitor<double, 0, JointCollectionDefaultTpl>> visitor(
        "MJCF " + filename, work);
    build(visitor, filename, work, constraints);
  });
  constraint_models.swap(constraints);
  return model;
}

Model& buildModel(const std::string& filename, const Model::JointModel& root_joint,
                  const std::string& root_joint_name, Model& model, RigidConstraintModelVector& constraint_models) {
  if (root_joint_name.empty())
    throw std::invalid_argument("rootJoint was given without a name. Please fill the argument rootJointName");
  RigidConstraintModelVector constraints = constraint_models;
  buildAllOrNothing(model, [&](Model& work) {
    parsers::CheckedVisitor<urdf::details::UrdfVisitorWithRootJoint<double, 0, JointCollectionDefaultTpl>> visitor(
        "MJCF " + filename, work, root_joint, root_joint_name);
    build(visitor, filename, work, constraints);
  });
  constraint_models.swap(constraints);
  return model;
}

GeometryModel buildGeom(const Model& model, const std::string& filename, GeometryType type,
                        std::shared_ptr<ostrel::MeshLoader> mesh_loader) {
  GeometryModel geom_model;
  // The visitor only answers look-ups here: the model is not changed.
  urdf::details::UrdfVisitor<double, 0, JointCollectionDefaultTpl> visitor(const_cast<Model&>(model));
  onReadStack(filename, [&] {
    details::MjcfGraph graph(visitor, filename);
    graph.parseGraphFromXML(filename);
    graph.parseGeomTree(type, geom_model, mesh_loader);
  });
  return geom_model;
}

}  // namespace mjcf
}  // namespace velkor
