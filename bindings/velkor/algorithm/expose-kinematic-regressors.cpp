// Kinematic regressors of joints, of frames fixed on a joint's body, and of the model's frames.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/kinematic-regressor.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_kinematic_regressors {

// Exposes to Python the 6-row matrices that relate changes of the joint placements to the change
// of one frame's placement. The target is a joint, a frame fixed to a joint at a given offset, or
// a frame of the model, with one wrapper for each. None takes q, so the result follows the
// placements already held in data, which must be current before the call. Matrices are returned by
// value and stay independent of data.
Data::Matrix6x placementRegressor(const Model& model, const Data& data, JointIndex joint_id,
                                  ReferenceFrame reference_frame, const SE3& placement) {
  return computeJointKinematicRegressor(model, data, joint_id, reference_frame, placement);
}
// Same library function without the offset, so the result is for the joint frame itself.
Data::Matrix6x jointRegressor(const Model& model, const Data& data, JointIndex joint_id,
                              ReferenceFrame reference_frame) {
  return computeJointKinematicRegressor(model, data, joint_id, reference_frame);
}
// data is mutable here, while the two joint forms take it as const. Callers should not assume that
// this call leaves data as it was.
Data::Matrix6x frameRegressor(const Model& model, Data& data, FrameIndex frame_id, ReferenceFrame reference_frame) {
  return computeFrameKinematicRegressor(model, data, frame_id, reference_frame);
}

}  // namespace expose_kinematic_regressors

void exposeKinematicRegressors() {
  using namespace expose_kinematic_regressors;
  // Shared by the three bindings, so the same conditions on model and data are applied before each
  // of them runs.
  const checked_mimic_not_supported<> refused;

  // placement comes last, after reference_frame. The point derivative getters elsewhere in these
  // bindings put it before the reference frame, so positional calls cannot be carried over between
  // the two.
  bp::def("computeJointKinematicRegressor", &placementRegressor, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("reference_frame"),
           bp::arg("placement")),
          "Computes the kinematic regressor that links the joint placements variations of the whole kinematic "
          "tree to the placement variation of the frame rigidly attached to the joint and given by its placement "
          "w.r.t. to the joint frame.\n\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data related "
          "to the model\n\tjoint_id: index of the joint\n\treference_frame: reference frame in which the result "
          "is expressed (LOCAL, LOCAL_WORLD_ALIGNED or WORLD)\n\tplacement: relative placement to the joint "
          "frame\n");

  // Has four arguments against the five of the overload above, so the presence of placement
  // decides which one runs.
  bp::def("computeJointKinematicRegressor", &jointRegressor, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("reference_frame")),
          "Computes the kinematic regressor that links the joint placement variations of the whole kinematic "
          "tree to the placement variation of the joint given as input.\n\nParameters:\n\tmodel: model of the "
          "kinematic tree\n\tdata: data related to the model\n\tjoint_id: index of the joint\n\treference_frame: "
          "reference frame in which the result is expressed (LOCAL, LOCAL_WORLD_ALIGNED or WORLD)\n");

  // Expects an index into the model's frames. Joint and frame indices are separate numberings, so
  // a joint_id passed here would select an unrelated frame.
  bp::def("computeFrameKinematicRegressor", &frameRegressor, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id"), bp::arg("reference_frame")),
          "Computes the kinematic regressor that links the joint placement variations of the whole kinematic "
          "tree to the placement variation of the frame given as input.\n\nParameters:\n\tmodel: model of the "
          "kinematic tree\n\tdata: data related to the model\n\tframe_id: index of the frame\n\treference_frame: "
          "reference frame in which the result is expressed (LOCAL, LOCAL_WORLD_ALIGNED or WORLD)\n");
}

}  // namespace python
}  // namespace velkor
