// buildModelFromUrdf and buildModelFromXML: a new model, or the caller's model extended in place.
#include <boost/python.hpp>

#include "bindings/common/keep-value.hpp"
#include "bindings/velkor/parsers/new-model.hpp"
#include "bindings/velkor/multibody/model-vector-views.hpp"
#include "bindings/velkor/parsers/parsers.hpp"
#include "bindings/velkor/utils/path.hpp"
#include "velkor/parsers/urdf.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_urdf_model {
typedef Model::JointModel JointModel;

// Parses into a local model and moves it to newModel at the end, so a parse that throws leaves
// nothing allocated for Python. The raw pointer returned is handled by the NewModelPolicy given at
// registration; the two must stay paired.
Model* fileRoot(const bp::object& filename, const JointModel& root_joint, bool mimic) {
  Model model;
  urdf::buildModel(pathToString(filename), root_joint, "root_joint", model, mimic);
  return newModel(std::move(model));
}
// Differs from fileRoot only in that the caller chooses the name of the root joint instead of
// "root_joint".
Model* fileRootNamed(const bp::object& filename, const JointModel& root_joint, const std::string& name, bool mimic) {
  const std::string path = pathToString(filename);
  Model model;
  urdf::buildModel(path, root_joint, name, model, mimic);
  return newModel(std::move(model));
}
Model* file(const bp::object& filename, bool mimic) {
  Model model;
  urdf::buildModel(pathToString(filename), model, mimic);
  return newModel(std::move(model));
}
// Extends the caller's model and returns the reference that the parser gives back, so no new model
// is made. The registration must therefore use ReturnArgumentReference and not NewModelPolicy.
Model& fileInto(const bp::object& filename, Model& model, bool mimic) {
  // Has to precede the parse: appending joints and frames makes the model's vectors grow, which
  // may move their elements away from under views that Python still holds.
  detachModelVectorViews(model);
  return urdf::buildModel(pathToString(filename), model, mimic);
}
Model& fileRootInto(const bp::object& filename, const JointModel& root_joint, Model& model, bool mimic) {
  detachModelVectorViews(model);
  return urdf::buildModel(pathToString(filename), root_joint, "root_joint", model, mimic);
}
Model& fileRootNamedInto(const bp::object& filename, const JointModel& root_joint, const std::string& name,
                         Model& model, bool mimic) {
  // Detaching comes before the path conversion, so a bad file name raises an error with the views
  // already detached but before the parser has seen the model.
  detachModelVectorViews(model);
  const std::string path = pathToString(filename);
  return urdf::buildModel(path, root_joint, name, model, mimic);
}

// The XML functions mirror the file functions one to one, but take the text itself, so no path is
// converted and the parser's own entry point for XML is called.
Model* xmlRoot(const std::string& xml, const JointModel& root_joint, bool mimic) {
  Model model;
  urdf::buildModelFromXML(xml, root_joint, "root_joint", model, mimic);
  return newModel(std::move(model));
}
Model* xmlRootNamed(const std::string& xml, const JointModel& root_joint, const std::string& name, bool mimic) {
  Model model;
  urdf::buildModelFromXML(xml, root_joint, name, model, mimic);
  return newModel(std::move(model));
}
// Here too the detach must stay ahead of the parser, since the model is extended in place.
Model& xmlRootInto(const std::string& xml, const JointModel& root_joint, Model& model, bool mimic) {
  detachModelVectorViews(model);
  return urdf::buildModelFromXML(xml, root_joint, "root_joint", model, mimic);
}
Model& xmlRootNamedInto(const std::string& xml, const JointModel& root_joint, const std::string& name,
                        Model& model, bool mimic) {
  detachModelVectorViews(model);
  return urdf::buildModelFromXML(xml, root_joint, name, model, mimic);
}
Model* xml(const std::string& text, bool mimic) {
  Model model;
  urdf::buildModelFromXML(text, model, mimic);
  return newModel(std::move(model));
}
// Without a root joint in the arguments, the structure is appended by the parser's overload that
// takes just the text, the model and mimic.
Model& xmlInto(const std::string& text, Model& model, bool mimic) {
  detachModelVectorViews(model);
  return urdf::buildModelFromXML(text, model, mimic);
}

// A pointer rather than a literal, so it cannot be merged with the neighbouring literals at
// compile time; the docstrings that use it are joined through std::string.
const char* const kRemark =
    "\nRemark: In the URDF format, a joint of type fixed can be defined. For efficiency reasons,it is treated as "
    "operational frame and not as a joint of the model.";
}  // namespace expose_urdf_model

void exposeUrdfModel() {
  using namespace expose_urdf_model;
  // One keyword object with its default, shared by all the registrations below, so mimic is False
  // wherever it is left out. It is kept as a bp::arg so that the comma operator can append it to
  // the other keywords.
  const bp::arg mimic = (bp::arg("mimic") = false);
  bp::def("buildModelFromUrdf", &fileRoot, (bp::arg("urdf_filename"), bp::arg("root_joint"), mimic),
          "Parse the URDF file given in input and return a velkor Model starting with the given root joint.",
          NewModelPolicy());
  bp::def("buildModelFromUrdf", &fileRootNamed,
          (bp::arg("urdf_filename"), bp::arg("root_joint"), bp::arg("root_joint_name"), mimic),
          "Parse the URDF file given in input and return a velkor Model starting with the given root joint with "
          "its specified name.",
          NewModelPolicy());
  // Overloads are tried from the last registered to the first. For (path, True), fileInto comes
  // before this one but rejects True as a Model, so True arrives here as mimic. For (path, joint),
  // both reject the joint and fileRoot takes the call.
  bp::def("buildModelFromUrdf", &file, (bp::arg("urdf_filename"), mimic),
          "Parse the URDF file given in input and return a velkor Model.", NewModelPolicy());
  // The 2 is the position of model in the argument list, counted from 1. It must change whenever
  // an argument is added or removed before model.
  bp::def("buildModelFromUrdf", &fileInto, (bp::arg("urdf_filename"), bp::arg("model"), mimic),
          "Append to a given model a URDF structure given by its filename.", ReturnArgumentReference<Model, 2>());
  bp::def("buildModelFromUrdf", &fileRootInto,
          (bp::arg("urdf_filename"), bp::arg("root_joint"), bp::arg("model"), mimic),
          (std::string("Append to a given model a URDF structure given by its filename and the root joint.") +
           kRemark).c_str(),
          ReturnArgumentReference<Model, 3>());
  // The root joint and its name stand before model here, which makes model the fourth argument,
  // against the third in fileRootInto.
  bp::def("buildModelFromUrdf", &fileRootNamedInto,
          (bp::arg("urdf_filename"), bp::arg("root_joint"), bp::arg("root_joint_name"), bp::arg("model"), mimic),
          (std::string("Append to a given model a URDF structure given by its filename and the root joint with its "
                       "specified name.") + kRemark).c_str(),
          ReturnArgumentReference<Model, 4>());

  // urdf_xml_stream takes a Python string. The separate name buildModelFromXML is needed because
  // the file overloads accept an arbitrary object as file name and would also match XML text.
  bp::def("buildModelFromXML", &xmlRoot, (bp::arg("urdf_xml_stream"), bp::arg("root_joint"), mimic),
          "Parse the URDF XML stream given in input and return a velkor Model starting with the given root joint.",
          NewModelPolicy());
  bp::def("buildModelFromXML", &xmlRootNamed,
          (bp::arg("urdf_xml_stream"), bp::arg("root_joint"), bp::arg("root_joint_name"), mimic),
          "Parse the URDF XML stream given in input and return a velkor Model starting with the given root joint "
          "with its specified name.",
          NewModelPolicy());
  bp::def("buildModelFromXML", &xmlRootInto,
          (bp::arg("urdf_xml_stream"), bp::arg("root_joint"), bp::arg("model"), mimic),
          "Parse the URDF XML stream given in input and append it to the input model with the given interfacing "
          "joint.",
          ReturnArgumentReference<Model, 3>());
  // The index follows the same count as for the file overloads: text, joint, name, model gives 4.
  bp::def("buildModelFromXML", &xmlRootNamedInto,
          (bp::arg("urdf_xml_stream"), bp::arg("root_joint"), bp::arg("root_joint_name"), bp::arg("model"), mimic),
          "Parse the URDF XML stream given in input and append it to the input model with the given interfacing "
          "joint with its specified name.",
          ReturnArgumentReference<Model, 4>());
  bp::def("buildModelFromXML", &xml, (bp::arg("urdf_xml_stream"), mimic),
          "Parse the URDF XML stream given in input and return a velkor Model.", NewModelPolicy());
  bp::def("buildModelFromXML", &xmlInto, (bp::arg("urdf_xml_stream"), bp::arg("model"), mimic),
          "Parse the URDF XML stream given in input and append it to the input model.",
          ReturnArgumentReference<Model, 2>());
}

}  // namespace python
}  // namespace velkor
