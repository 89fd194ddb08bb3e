// The SRDF readers of the model: reference configurations and rotor parameters.
#include <boost/python.hpp>
#include <sstream>

#include "bindings/velkor/multibody/model-vector-views.hpp"
#include "bindings/velkor/parsers/parsers.hpp"
#include "bindings/velkor/utils/path.hpp"
#include "velkor/parsers/srdf-collision-pairs.hpp"
#include "velkor/parsers/srdf.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_srdf {
// The file name stays a bp::object up to this point, so pathToString decides which Python types
// count as a path.
void removeCollisionPairs(const Model& model, GeometryModel& geom_model, const bp::object& filename, bool verbose) {
  srdf::removeCollisionPairs(model, geom_model, pathToString(filename), verbose);
}
void removeCollisionPairsFromXML(const Model& model, GeometryModel& geom_model, const std::string& xml,
                                 bool verbose) {
  // The stream selects the overload that reads XML text. Passing the string itself would select
  // the file name overload, and the XML would be taken for a path.
  std::istringstream stream(xml);
  srdf::removeCollisionPairs(model, geom_model, stream, verbose);
}
void loadReferenceConfigurations(Model& model, const bp::object& filename, bool verbose) {
  // Must come before the parser runs: configurations are added to the model, and views handed out
  // earlier must not go on referring to storage that the additions may move or replace.
  detachModelVectorViews(model);
  srdf::loadReferenceConfigurations(model, pathToString(filename), verbose);
}
void loadReferenceConfigurationsFromXML(Model& model, const std::string& xml, bool verbose) {
  std::istringstream stream(xml);
  // Same order as in the file variant: detach first, then parse. Building the stream does not
  // touch the model, so its place before the detach does not matter.
  detachModelVectorViews(model);
  srdf::loadReferenceConfigurations(model, stream, verbose);
}
// Hands the parser's bool on to Python unchanged, so a caller has to look at the result; a False
// return raises nothing here.
bool loadRotorParameters(Model& model, const bp::object& filename, bool verbose) {
  // The detach happens before the file name is even converted, so views are detached also when the
  // conversion or the parse then fails.
  detachModelVectorViews(model);
  return srdf::loadRotorParameters(model, pathToString(filename), verbose);
}
}  // namespace expose_srdf

void exposeSrdf() {
  using namespace expose_srdf;
  // Changes geom_model in place and returns None. verbose is the only argument with a default; the
  // other three must be given.
  bp::def("removeCollisionPairs", &removeCollisionPairs,
          (bp::arg("model"), bp::arg("geom_model"), bp::arg("srdf_filename"), bp::arg("verbose") = false),
          "Parse an SRDF file in order to remove some collision pairs for a specific GeometryModel.\nParameters:\n"
          "Parameters:\n\tmodel: model of the robot\n\tgeom_model: geometry model of the robot\n\tsrdf_filename: "
          "path to the SRDF file containing the collision pairs to remove\n\tverbose: [optional] display to the "
          "current terminal some internal information");
  // Despite its keyword, srdf_xml_stream takes the XML text as a Python string, not a stream
  // object. The function needs its own Python name because the file variant accepts an arbitrary
  // object as file name, so an overload could not tell XML text from a path.
  bp::def("removeCollisionPairsFromXML", &removeCollisionPairsFromXML,
          (bp::arg("model"), bp::arg("geom_model"), bp::arg("srdf_xml_stream"), bp::arg("verbose") = false),
          "Parse an SRDF file in order to remove some collision pairs for a specific GeometryModel.\nParameters:\n"
          "Parameters:\n\tmodel: model of the robot\n\tgeom_model: geometry model of the robot\n\t"
          "srdf_xml_stream: XML stream containing the SRDF information with the collision pairs to remove\n\t"
          "verbose: [optional] display to the current terminal some internal information");
  bp::def("loadReferenceConfigurations", &loadReferenceConfigurations,
          (bp::arg("model"), bp::arg("srdf_filename"), bp::arg("verbose") = false),
          "Retrieve all the reference configurations of a given model from the SRDF file.\nParameters:\n"
          "\tmodel: model of the robot\n\tsrdf_filename: path to the SRDF file containing the reference "
          "configurations\n\tverbose: [optional] display to the current terminal some internal information");
  // Takes the XML as a string as well; the stream exists only inside the wrapper and ends with the
  // call.
  bp::def("loadReferenceConfigurationsFromXML", &loadReferenceConfigurationsFromXML,
          (bp::arg("model"), bp::arg("srdf_xml_stream"), bp::arg("verbose") = false),
          "Retrieve all the reference configurations of a given model from the SRDF file.\nParameters:\n"
          "\tmodel: model of the robot\n\tsrdf_xml_stream: XML stream containing the SRDF information with the "
          "reference configurations\n\tverbose: [optional] display to the current terminal some internal "
          "information");
  bp::def("loadRotorParameters", &loadRotorParameters,
          (bp::arg("model"), bp::arg("srdf_filename"), bp::arg("verbose") = false),
          "Load the rotor parameters of a given model from a SRDF file.\nResults are stored in model.rotorInertia "
          "and model.rotorGearRatio.This function also fills the armature of the model.Parameters:\n\tmodel: model "
          "of the robot\n\tsrdf_filename: path to the SRDF file containing the rotor parameters\n\tverbose: "
          "[optional] display to the current terminal some internal information");
}

}  // namespace python
}  // namespace velkor
