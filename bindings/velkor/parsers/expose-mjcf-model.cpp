// buildModelFromMJCF: a bare model, or with a named root joint the model and its constraint models.
#include <boost/python.hpp>

#include "bindings/velkor/parsers/new-model.hpp"
#include "bindings/velkor/parsers/parsers.hpp"
#include "bindings/velkor/utils/path.hpp"
#include "velkor/parsers/mjcf.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_mjcf_model {
typedef Model::JointModel JointModel;

Model* parseMjcf(const bp::object& filename) {
  const std::string path = pathToString(filename);
  Model model;
  RigidConstraintModelVector constraints;
  mjcf::buildModel(path, model, constraints);
  return newModel(std::move(model));
}

bp::tuple parseMjcfWithRootJointNamed(const bp::object& filename, const JointModel& root_joint,
                                      const std::string& root_joint_name) {
  const std::string path = pathToString(filename);
  Model model;
  RigidConstraintModelVector constraints;
  mjcf::buildModel(path, root_joint, root_joint_name, model, constraints);
  return bp::make_tuple(ownedObject(std::move(model)), constraints);
}

Model* parseMjcfWithRootJoint(const bp::object& filename, const JointModel& root_joint) {
  const std::string path = pathToString(filename);
  Model model;
  RigidConstraintModelVector constraints;
  mjcf::buildModel(path, root_joint, "root_joint", model, constraints);
  return newModel(std::move(model));
}
}  // namespace expose_mjcf_model

void exposeMjcfModel() {
  using namespace expose_mjcf_model;
  bp::def("buildModelFromMJCF", &parseMjcf, bp::arg("mjcf_filename"),
          "Parse the MJCF file given in input and return a velkor Model.", NewModelPolicy());
  bp::def("buildModelFromMJCF", &parseMjcfWithRootJoint, (bp::arg("mjcf_filename"), bp::arg("root_joint")),
          "Parse the MJCF file and return a velkor Model with the given root Joint.", NewModelPolicy());
  bp::def("buildModelFromMJCF", &parseMjcfWithRootJointNamed,
          (bp::arg("mjcf_filename"), bp::arg("root_joint"), bp::arg("root_joint_name")),
          "Parse the MJCF file and return a velkor Model with the given root Joint and its specified name as well "
          "as a constraint list if some are present in the MJCF file.");
}

}  // namespace python
}  // namespace velkor
