// Functions that make new models out of existing ones: appending, reducing, common ancestors, mimic joints.
// (The forms over geometry models join with the geometry classes.)
#include <boost/python.hpp>
#include <vector>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/std-vector.hpp"
#include "velkor/multibody/model-composition.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {

Model appendModels(const Model& modelA, const Model& modelB, FrameIndex frame_in_modelA, const SE3& aMb) {
  return appendModel(modelA, modelB, frame_in_modelA, aMb);
}

Model reduceModel(const Model& model, const std::vector<JointIndex>& list_of_joints_to_lock,
                  const Eigen::VectorXd& reference_configuration) {
  return buildReducedModel(model, list_of_joints_to_lock, reference_configuration);
}

bp::tuple commonAncestor(const Model& model, JointIndex joint1_id, JointIndex joint2_id) {
  std::size_t index_in_support1 = 0, index_in_support2 = 0;
  const JointIndex ancestor = findCommonAncestor(model, joint1_id, joint2_id, index_in_support1, index_in_support2);
  return bp::make_tuple(ancestor, index_in_support1, index_in_support2);
}

Model jointIntoMimic(const Model& input_model, JointIndex index_mimicked, JointIndex index_mimicking,
                     double scaling, double offset) {
  Model output_model;
  transformJointIntoMimic(input_model, index_mimicked, index_mimicking, scaling, offset, output_model);
  return output_model;
}

}  // namespace

void exposeModelComposition() {
  bp::def("appendModel", &appendModels,
          (bp::arg("modelA"), bp::arg("modelB"), bp::arg("frame_in_modelA"), bp::arg("aMb")),
          "Append a child model into a parent model, after a specific frame given by its index.\n\nParameters:\n"
          "\tmodelA: the parent model\n\tmodelB: the child model\n\tframeInModelA:  index of the frame of modelA "
          "where to append modelB\n\taMb: pose of modelB universe joint (index 0) in frameInModelA\n");
  bp::def("buildReducedModel", &reduceModel,
          (bp::arg("model"), bp::arg("list_of_joints_to_lock"), bp::arg("reference_configuration")),
          "Build a reduce model from a given input model and a list of joint to lock.\n\nParameters:\n\tmodel: "
          "input kinematic modell to reduce\n\tlist_of_joints_to_lock: list of joint indexes to lock\n\t"
          "reference_configuration: reference configuration to compute the placement of the lock joints\n");
  bp::def("findCommonAncestor", &commonAncestor, (bp::arg("model"), bp::arg("joint1_id"), bp::arg("joint2_id")),
          "Computes the common ancestor between two joints belonging to the same kinematic tree.\n\nParameters:\n"
          "\tmodel: input model\n\tjoint1_id: index of the first joint\n\tjoint2_id: index of the second joint\n"
          "Returns a tuple containing the index of the common joint ancestor, the position of this ancestor in "
          "model.supports[joint1_id] and model.supports[joint2_id].\n");
  bp::def("transformJointIntoMimic", &jointIntoMimic,
          (bp::arg("input_model"), bp::arg("index_mimicked"), bp::arg("index_mimicking"), bp::arg("scaling"),
           bp::arg("offset")),
          "Transform of a joint of the model into a mimic joint. Keep the type of the joint as it was previously. "
          "\n\nParameters:\n\tinput_model: model the input model to take joints from.\n\tindex_mimicked: index of "
          "the joint to mimic\n\tindex_mimicking: index of the joint that will mimic\n\tscaling: Scaling of joint "
          "velocity and configuration\n\toffset: Offset of joint configuration\n");
}

}  // namespace python
}  // namespace velkor
