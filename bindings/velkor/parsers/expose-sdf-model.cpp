// buildModelFromSdf: a new model and the constraint models of the loops the file closes.
#include <boost/python.hpp>

#include "bindings/velkor/parsers/new-model.hpp"
#include "bindings/velkor/parsers/parsers.hpp"
#include "bindings/velkor/utils/path.hpp"
#include "velkor/parsers/sdf.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_sdf_model {
typedef Model::JointModel JointModel;
typedef std::vector<std::string> Strings;

// Empties its first argument: the model is moved into the object that ownedObject returns, so a
// caller must not read its model afterwards. The constraint models come in by const reference, and
// bp::make_tuple converts them into a separate Python object.
bp::tuple makeModelConstraintsTuple(Model& model, const RigidConstraintModelVector& constraint_models) {
  return bp::make_tuple(ownedObject(std::move(model)), constraint_models);
}

bp::tuple plain(const bp::object& filename, const std::string& root_link_name, const Strings& parent_guidance) {
  const std::string path = pathToString(filename);
  Model model;
  RigidConstraintModelVector constraints;
  // The parser receives this local string instead of the const argument, so a change it makes to
  // the name stays inside this call.
  std::string root = root_link_name;
  sdf::buildModel(path, model, constraints, root, parent_guidance);
  return makeModelConstraintsTuple(model, constraints);
}

bp::tuple named(const bp::object& filename, const JointModel& root_joint, const std::string& root_link_name,
                const std::string& root_joint_name, const Strings& parent_guidance) {
  const std::string path = pathToString(filename);
  Model model;
  RigidConstraintModelVector constraints;
  std::string root = root_link_name;
  sdf::buildModel(path, root_joint, root_joint_name, model, constraints, root, parent_guidance);
  return makeModelConstraintsTuple(model, constraints);
}

// Fixes the joint name to "root_joint" and leaves the rest to named, so both overloads take the
// same way through the parser.
bp::tuple rooted(const bp::object& filename, const JointModel& root_joint, const std::string& root_link_name,
                 const Strings& parent_guidance) {
  return named(filename, root_joint, root_link_name, "root_joint", parent_guidance);
}
}  // namespace expose_sdf_model

void exposeSdfModel() {
  using namespace expose_sdf_model;
  // An omitted parent_guidance becomes an empty list and is converted to Strings like a list from
  // the caller. root_link_name has no default and must be given.
  bp::def("buildModelFromSdf", &plain,
          (bp::arg("sdf_filename"), bp::arg("root_link_name"), bp::arg("parent_guidance") = bp::list()),
          "Parse the SDF file given in input and return a velkor Model and constraint models.");
  bp::def("buildModelFromSdf", &rooted,
          (bp::arg("sdf_filename"), bp::arg("root_joint"), bp::arg("root_link_name"),
           bp::arg("parent_guidance") = bp::list()),
          "Parse the SDF file given in input and return a velkor Model and constraint models starting with the "
          "given root joint.");
  // Boost.Python tries overloads from the last registered to the first. With (path, joint, "base",
  // ["a"]) this one is tried first, but a list does not convert to the string root_joint_name, so
  // the call falls through to rooted.
  bp::def("buildModelFromSdf", &named,
          (bp::arg("sdf_filename"), bp::arg("root_joint"), bp::arg("root_link_name"), bp::arg("root_joint_name"),
           bp::arg("parent_guidance") = bp::list()),
          "Parse the SDF file given in input and return a velkor Model and constraint models starting with the "
          "given root joint and its specified name.");
}

}  // namespace python
}  // namespace velkor
