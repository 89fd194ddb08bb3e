// Functions that make new models out of existing ones: appending, reducing, common ancestors, mimic joints;
// the forms over geometry models, and the vector class of geometry models.
#include <boost/python.hpp>
#include <vector>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/multibody/geometry.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/multibody/geometry-composition.hpp"
#include "velkor/multibody/model-composition.hpp"

namespace bp = boost::python;

namespace vexil {
namespace internal {
/// A geometry model of the vector that is assigned, removed or replaced gives its objects and pair table new
/// storage: their views are detached first.
template <>
struct ElementReleaseHook<velkor::GeometryModelVector> {
  // Works on the whole container, unlike beforeRelease, which is limited to a range of elements.
  static void beforeMove(velkor::GeometryModelVector& c) { detachElementViews(c); }
  // Handles the half-open range [from, to), clipped to the current size: with 3 elements, from 1
  // and to 5, it visits 1 and 2, and from >= to visits none. It reads c[k], so it has to run while
  // those elements still exist.
  static void beforeRelease(velkor::GeometryModelVector& c, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < c.size(); ++k) velkor::python::detachGeometryModelViews(c[k]);
  }
  // The arguments are unnamed because the answer does not depend on them: even assigning a model
  // with the same number of objects counts as replacing storage, so the size of the two models
  // cannot be used to keep views alive.
  static bool reallocatesOnAssign(const velkor::GeometryModel&, const velkor::GeometryModel&) { return true; }
};
}  // namespace internal
}  // namespace vexil

namespace velkor {
namespace python {

namespace expose_model_composition {

// A wrapper with a single signature, so that its address can be passed to bp::def without choosing
// among the overloads of appendModel. aMb is expressed in the chosen frame of modelA: a pure
// translation (0,0,0.1) puts the root of modelB 0.1 along that frame's z axis, not along the
// world's.
Model appendModels(const Model& modelA, const Model& modelB, FrameIndex frame_in_modelA, const SE3& aMb) {
  return appendModel(modelA, modelB, frame_in_modelA, aMb);
}

// reference_configuration is a configuration of the input model, not of the smaller result. A
// locked joint stays where that vector puts it: a revolute joint locked with the value 0.5 becomes
// a fixed rotation of 0.5 rad.
Model reduceModel(const Model& model, const std::vector<JointIndex>& list_of_joints_to_lock,
                  const Eigen::VectorXd& reference_configuration) {
  return buildReducedModel(model, list_of_joints_to_lock, reference_configuration);
}

/// `id` and `reserve`, which the vector of geometry models has although its storage is aligned.
struct GeometryModelVectorMembers : bp::def_visitor<GeometryModelVectorMembers> {
  // Boost.Python calls this when the visitor object is passed to the class's def. It is a template
  // because the exact class_ type is known only there, and it is const because the visitor is
  // handed over as a const reference.
  template <class PyClass>
  void visit(PyClass& cl) const {
    // Takes the member implementations from the shared vector helper, so only their registration
    // is specific to this class.
    typedef internal::VectorMembers<GeometryModelVector> Members;
    cl.def("id", &Members::id, bp::arg("self"),
           "Returns the unique identity of an object.\nFor object held in C++, it corresponds to its memory address.")
        .def("reserve", &Members::reserve, (bp::arg("self"), bp::arg("new_cap")),
             "Increase the capacity of the vector to a value that's greater or equal to new_cap.");
  }
};

// The library form reports two results through output parameters; Python gets them as a (model,
// geom_model) tuple instead. modelA goes with geomModelA and modelB with geomModelB, and swapping
// just one pair still compiles because the types are the same.
bp::tuple appendGeometryModels(const Model& modelA, const Model& modelB, const GeometryModel& geomModelA,
                               const GeometryModel& geomModelB, FrameIndex frame_in_modelA, const SE3& aMb) {
  // Both start as default-constructed objects and are filled by the call below. make_tuple then
  // converts them to Python objects holding copies, so nothing in the tuple refers to these locals
  // after the return.
  Model model;
  GeometryModel geom_model;
  appendModel(modelA, modelB, geomModelA, geomModelB, frame_in_modelA, aMb, model, geom_model);
  return bp::make_tuple(model, geom_model);
}

// Model and geometry are reduced in one call with the same joints and the same reference
// configuration, which keeps the two results consistent with each other.
bp::tuple reduceGeometryModel(const Model& model, const GeometryModel& geom_model,
                              const std::vector<JointIndex>& list_of_joints_to_lock,
                              const Eigen::VectorXd& reference_configuration) {
  Model reduced_model;
  GeometryModel reduced_geom_model;
  buildReducedModel(model, geom_model, list_of_joints_to_lock, reference_configuration, reduced_model,
                    reduced_geom_model);
  return bp::make_tuple(reduced_model, reduced_geom_model);
}

// Reduces several geometry models against one model, and gives back that single reduced model with
// a vector of geometry models. Converting the vector for the tuple needs its Python class, which
// exposeModelComposition registers.
bp::tuple reduceGeometryModels(const Model& model, const GeometryModelVector& list_of_geom_models,
                               const std::vector<JointIndex>& list_of_joints_to_lock,
                               const Eigen::VectorXd& reference_configuration) {
  Model reduced_model;
  GeometryModelVector reduced_geom_models;
  buildReducedModel(model, list_of_geom_models, list_of_joints_to_lock, reference_configuration, reduced_model,
                    reduced_geom_models);
  return bp::make_tuple(reduced_model, reduced_geom_models);
}

// Returns (ancestor, position in the first support, position in the second). If supports[4] is
// {0,1,2,4} and supports[3] is {0,1,3}, joints 4 and 3 share 0 and 1; the deepest shared joint is
// 1, so the result is (1, 1, 1).
bp::tuple commonAncestor(const Model& model, JointIndex joint1_id, JointIndex joint2_id) {
  std::size_t index_in_support1 = 0, index_in_support2 = 0;
  // The two positions are output parameters, so the search is a statement of its own and has
  // finished before the tuple reads them.
  const JointIndex ancestor = findCommonAncestor(model, joint1_id, joint2_id, index_in_support1, index_in_support2);
  return bp::make_tuple(ancestor, index_in_support1, index_in_support2);
}

// The mimicked joint leads and the mimicking joint follows, and the indices come in that order.
// The follower's configuration is scaling * q + offset and its velocity is scaling * v, without
// the offset: scaling 2 and offset 0.1 turn q = 0.5 into 1.1 and v = 3 into 6. The input model is
// const and stays as it was; the change appears only in the returned model.
Model jointIntoMimic(const Model& input_model, JointIndex index_mimicked, JointIndex index_mimicking,
                     double scaling, double offset) {
  Model output_model;
  transformJointIntoMimic(input_model, index_mimicked, index_mimicking, scaling, offset, output_model);
  return output_model;
}

}  // namespace expose_model_composition

// Registers the geometry-model vector class and then the functions. appendModel and
// buildReducedModel are each registered several times and become overloads, so a change to a
// parameter list here can change which C++ function a Python call reaches.
void exposeModelComposition() {
  using namespace expose_model_composition;
  const model_checked<> checked;
  // The 1 is a position in the argument list, so both appendModel wrappers have to keep modelA and
  // modelB as their first two parameters. The remaining functions have one model, in position 0,
  // and use `checked`.
  const model_checked<model_checked<>> bothChecked(1);  // modelB (1), then modelA (0)
  // Uses the ElementReleaseHook specialization above. A specialization has to be declared before
  // the first use that would instantiate the general template, so it must stay ahead of this line.
  exposeStdVector<GeometryModelVector>("StdVec_GeometryModel", "", GeometryModelVectorMembers());
  bp::def("appendModel", &appendModels, bothChecked,
          (bp::arg("modelA"), bp::arg("modelB"), bp::arg("frame_in_modelA"), bp::arg("aMb")),
          "Append a child model into a parent model, after a specific frame given by its index.\n\nParameters:\n"
          "\tmodelA: the parent model\n\tmodelB: the child model\n\tframeInModelA:  index of the frame of modelA "
          "where to append modelB\n\taMb: pose of modelB universe joint (index 0) in frameInModelA\n");
  // Told apart from the previous overload by its argument count, 6 against 4.
  bp::def("appendModel", &appendGeometryModels, bothChecked,
          (bp::arg("modelA"), bp::arg("modelB"), bp::arg("geomModelA"), bp::arg("geomModelB"),
           bp::arg("frame_in_modelA"), bp::arg("aMb")),
          "Append a child (geometry) model into a parent (geometry) model, after a specific frame given by its "
          "index.\n\nParameters:\n\tmodelA: the parent model\n\tmodelB: the child model\n\tgeomModelA: the parent "
          "geometry model\n\tgeomModelB: the child geometry model\n\tframeInModelA:  index of the frame of modelA "
          "where to append modelB\n\taMb: pose of modelB universe joint (index 0) in frameInModelA\n");
  bp::def("buildReducedModel", &reduceModel, checked,
          (bp::arg("model"), bp::arg("list_of_joints_to_lock"), bp::arg("reference_configuration")),
          "Build a reduce model from a given input model and a list of joint to lock.\n\nParameters:\n\tmodel: "
          "input kinematic modell to reduce\n\tlist_of_joints_to_lock: list of joint indexes to lock\n\t"
          "reference_configuration: reference configuration to compute the placement of the lock joints\n");
  bp::def("buildReducedModel", &reduceGeometryModel, checked,
          (bp::arg("model"), bp::arg("geom_model"), bp::arg("list_of_joints_to_lock"),
           bp::arg("reference_configuration")),
          "Build a reduced model and a reduced geometry model from a given input model,an input geometry model and "
          "a list of joints to lock.\n\nParameters:\n\tmodel: input kinematic model to reduce\n\tgeom_model: input "
          "geometry model to reduce\n\tlist_of_joints_to_lock: list of joint indexes to lock\n\t"
          "reference_configuration: reference configuration to compute the placement of the locked joints\n");
  // Has four arguments like the overload before it, so the type of the second one decides: a
  // single geometry model or a vector of them. Boost.Python tries the overload registered last
  // first and moves on to the earlier ones when an argument does not convert. The second keyword
  // differs too, so calls by keyword are also told apart.
  bp::def("buildReducedModel", &reduceGeometryModels, checked,
          (bp::arg("model"), bp::arg("list_of_geom_models"), bp::arg("list_of_joints_to_lock"),
           bp::arg("reference_configuration")),
          "Build a reduced model and the related reduced geometry models from a given input model,a list of input "
          "geometry models and a list of joints to lock.\n\nParameters:\n\tmodel: input kinematic model to "
          "reduce\n\tlist_of_geom_models: input geometry models to reduce\n\tlist_of_joints_to_lock: list of joint "
          "indexes to lock\n\treference_configuration: reference configuration to compute the placement of the "
          "locked joints\n");
  bp::def("findCommonAncestor", &commonAncestor, checked, (bp::arg("model"), bp::arg("joint1_id"), bp::arg("joint2_id")),
          "Computes the common ancestor between two joints belonging to the same kinematic tree.\n\nParameters:\n"
          "\tmodel: input model\n\tjoint1_id: index of the first joint\n\tjoint2_id: index of the second joint\n"
          "Returns a tuple containing the index of the common joint ancestor, the position of this ancestor in "
          "model.supports[joint1_id] and model.supports[joint2_id].\n");
  bp::def("transformJointIntoMimic", &jointIntoMimic, checked,
          (bp::arg("input_model"), bp::arg("index_mimicked"), bp::arg("index_mimicking"), bp::arg("scaling"),
           bp::arg("offset")),
          "Transform of a joint of the model into a mimic joint. Keep the type of the joint as it was previously. "
          "\n\nParameters:\n\tinput_model: model the input model to take joints from.\n\tindex_mimicked: index of "
          "the joint to mimic\n\tindex_mimicking: index of the joint that will mimic\n\tscaling: Scaling of joint "
          "velocity and configuration\n\toffset: Offset of joint configuration\n");
}

}  // namespace python
}  // namespace velkor
