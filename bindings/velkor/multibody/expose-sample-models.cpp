// The hard-coded sample models for examples and tests, and the sample geometry models that dress them.
#include <boost/python.hpp>

#include "bindings/velkor/fwd.hpp"
#include "velkor/multibody/sample-geometry-models.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_sample_models {

// Turns the library's sample builders, which fill a model passed by reference, into functions that
// return a new model by value, and registers these with Python. Each call builds into its own
// local model, so results share nothing through these wrappers. The geometry wrappers take a Model
// that the caller has already built, so a script makes the model first and then passes it on.
Model humanoidRandom(bool using_free_flyer, bool mimic) {
  Model model;
  buildModels::humanoidRandom(model, using_free_flyer, mimic);
  return model;
}

Model manipulator(bool mimic) {
  Model model;
  buildModels::manipulator(model, mimic);
  return model;
}

Model humanoid(bool using_free_flyer) {
  Model model;
  buildModels::humanoid(model, using_free_flyer);
  return model;
}

GeometryModel manipulatorGeometries(const Model& model) {
  GeometryModel geom_model;
  buildModels::manipulatorGeometries(model, geom_model, "");
  return geom_model;
}

GeometryModel humanoidGeometries(const Model& model) {
  GeometryModel geom_model;
  buildModels::humanoidGeometries(model, geom_model);
  return geom_model;
}

}  // namespace expose_sample_models

void exposeSampleModels() {
  using namespace expose_sample_models;
  // The defaults exist only in this registration: a Python call without arguments becomes
  // humanoidRandom(true, false). They are converted to Python objects here, which plain bools
  // allow without any registered class.
  bp::def("buildSampleModelHumanoidRandom", &humanoidRandom,
          (bp::arg("using_free_flyer") = true, bp::arg("mimic") = false),
          "Generate a (hard-coded) model of a humanoid robot with 6-DOF limbs and random joint placements.\nOnly "
          "meant for unit tests.");
  bp::def("buildSampleModelManipulator", &manipulator, (bp::arg("mimic") = false),
          "Generate a (hard-coded) model of a simple manipulator.");
  // Model and GeometryModel are converted at call time, so their classes must be registered before
  // the first call, not before this line.
  bp::def("buildSampleGeometryModelManipulator", &manipulatorGeometries, bp::arg("model"),
          "Generate a (hard-coded) geometry model of a simple manipulator.");
  bp::def("buildSampleModelHumanoid", &humanoid, (bp::arg("using_free_flyer") = true),
          "Generate a (hard-coded) model of a simple humanoid.");
  bp::def("buildSampleGeometryModelHumanoid", &humanoidGeometries, bp::arg("model"),
          "Generate a (hard-coded) geometry model of a simple humanoid.");
}

}  // namespace python
}  // namespace velkor
