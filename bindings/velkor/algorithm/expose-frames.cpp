// Operational frames: placements, velocities and accelerations, frame Jacobians and their time variations,
// and the inertia and force that a frame supports.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/utils/reference-frame-default.hpp"
#include "velkor/algorithm/frames.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_frames {

// Read-only view of a vector: built from an Eigen::VectorXd it points at that vector's memory, so
// q and v reach the impl functions without a copy. It must not outlive the vector.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;
// Writable view of a 6-row matrix. What the library writes through it lands in the matrix it was
// built on, which is how the Jacobian wrappers below get their results.
typedef Eigen::Ref<Data::Matrix6x> MatrixView;

void framePlacements(const Model& model, Data& data) { updateFramePlacements(model, data); }
// Returns a reference instead of a value, which Boost.Python's default policies refuse at compile
// time; hence the separate policy checkedCopy at registration. Only one frame is asked for, so the
// other frame placements in data may still belong to an earlier configuration.
const SE3& framePlacement(const Model& model, Data& data, FrameIndex frame_id) {
  return updateFramePlacement(model, data, frame_id);
}

// Takes data as const, so nothing is brought up to date here. After a change of q or v,
// forwardKinematics has to run again first, or the answer belongs to the old state.
Motion frameVelocity(const Model& model, const Data& data, FrameIndex frame_id, ReferenceFrame reference_frame) {
  return getFrameVelocity(model, data, frame_id, reference_frame);
}
// Serves a frame that need not be listed in the model: it is given by a joint and its placement
// relative to that joint. An identity placement asks for the velocity of the joint frame itself.
Motion placementVelocity(const Model& model, const Data& data, JointIndex joint_id, const SE3& placement,
                         ReferenceFrame reference_frame) {
  return getFrameVelocity(model, data, joint_id, placement, reference_frame);
}
// Relies on stored joint accelerations as well, so a forwardKinematics call with only q and v is
// not enough beforehand.
Motion frameAcceleration(const Model& model, const Data& data, FrameIndex frame_id, ReferenceFrame reference_frame) {
  return getFrameAcceleration(model, data, frame_id, reference_frame);
}
Motion placementAcceleration(const Model& model, const Data& data, JointIndex joint_id, const SE3& placement,
                             ReferenceFrame reference_frame) {
  return getFrameAcceleration(model, data, joint_id, placement, reference_frame);
}
// The classical acceleration adds the cross product of angular and linear velocity to the linear
// part of the spatial one, so it depends on the stored velocities too. With angular velocity (0,
// 0, 2) and linear velocity (3, 0, 0) the added term is (0, 6, 0); for a frame that does not
// rotate the two accelerations agree.
Motion frameClassicalAcceleration(const Model& model, const Data& data, FrameIndex frame_id,
                                  ReferenceFrame reference_frame) {
  return getFrameClassicalAcceleration(model, data, frame_id, reference_frame);
}
Motion placementClassicalAcceleration(const Model& model, const Data& data, JointIndex joint_id,
                                      const SE3& placement, ReferenceFrame reference_frame) {
  return getFrameClassicalAcceleration(model, data, joint_id, placement, reference_frame);
}

// Starts from q, so the joint placements need not be current before the call, as they must be for
// framePlacements.
void framesForward(const Model& model, Data& data, const Eigen::VectorXd& q) {
  impl::framesForwardKinematics(model, data, VectorView(q));
}

// Works from the q it is given, whereas storedFrameJacobian relies on joint Jacobians that an
// earlier call left in data. For several frames at one configuration, the stored form avoids
// repeating the work that depends on q.
Data::Matrix6x frameJacobianInFrame(const Model& model, Data& data, const Eigen::VectorXd& q, FrameIndex frame_id,
                                    ReferenceFrame reference_frame) {
  // A joint that does not carry the frame cannot move it, so its columns are zero. Starting from
  // zero keeps them right even if the library fills only the supporting columns: in a chain of
  // seven one-degree joints, a frame on the third has columns 3 to 6 (counted from 0) equal to
  // zero.
  Data::Matrix6x J = Data::Matrix6x::Zero(6, model.nv);
  // The view shares the memory of J, so J has to stay alive and keep its size until the library
  // call returns. Returning J afterwards gives the filled matrix, not the view.
  MatrixView view(J);
  impl::computeFrameJacobian(model, data, VectorView(q), frame_id, reference_frame, view);
  return J;
}
// Passes no reference frame, which selects the library overload that expresses the columns in the
// frame's own axes.
Data::Matrix6x frameJacobianLocal(const Model& model, Data& data, const Eigen::VectorXd& q, FrameIndex frame_id) {
  Data::Matrix6x J = Data::Matrix6x::Zero(6, model.nv);
  MatrixView view(J);
  impl::computeFrameJacobian(model, data, VectorView(q), frame_id, view);
  return J;
}

// There is no q here: the configuration is the one that computeJointJacobians last saw for this
// data. Calling it with a new q and forgetting this order gives a Jacobian of the old
// configuration without an error from this wrapper.
Data::Matrix6x storedFrameJacobian(const Model& model, Data& data, FrameIndex frame_id,
                                   ReferenceFrame reference_frame) {
  Data::Matrix6x J = Data::Matrix6x::Zero(6, model.nv);
  MatrixView view(J);
  getFrameJacobian(model, data, frame_id, reference_frame, view);
  return J;
}
// Stored-Jacobian counterpart for a frame given by joint and placement; the result has one column
// per velocity coordinate of the whole model, not just of that joint.
Data::Matrix6x storedPlacementJacobian(const Model& model, Data& data, JointIndex joint_id, const SE3& placement,
                                       ReferenceFrame reference_frame) {
  Data::Matrix6x J = Data::Matrix6x::Zero(6, model.nv);
  MatrixView view(J);
  getFrameJacobian(model, data, joint_id, placement, reference_frame, view);
  return J;
}

// Needs both q and v, because the time derivative of a Jacobian depends on how fast the
// configuration changes: at v = 0 it is zero. With the Jacobian J it gives the frame acceleration
// as J*a + dJ*v.
Data::Matrix6x frameJacobianVariation(const Model& model, Data& data, const Eigen::VectorXd& q,
                                      const Eigen::VectorXd& v, FrameIndex frame_id, ReferenceFrame reference_frame) {
  Data::Matrix6x dJ = Data::Matrix6x::Zero(6, model.nv);
  MatrixView view(dJ);
  impl::frameJacobianTimeVariation(model, data, VectorView(q), VectorView(v), frame_id, reference_frame, view);
  return dJ;
}
// Depends on two earlier steps, the joint Jacobian variation and the frame placements; refreshing
// only one of them would mix two states.
Data::Matrix6x storedFrameJacobianVariation(const Model& model, Data& data, FrameIndex frame_id,
                                            ReferenceFrame reference_frame) {
  Data::Matrix6x dJ = Data::Matrix6x::Zero(6, model.nv);
  MatrixView view(dJ);
  getFrameJacobianTimeVariation(model, data, frame_id, reference_frame, view);
  return dJ;
}

// Reads placements already in data, so it follows the configuration of the last forwardKinematics
// call. with_subtree decides whether the bodies of the child joints are counted too.
Inertia supportedInertia(const Model& model, const Data& data, FrameIndex frame_id, bool with_subtree) {
  return computeSupportedInertiaByFrame(model, data, frame_id, with_subtree);
}
// Reads the forces that an earlier rnea call left in data, so it answers for the q, v and a given
// to that call.
Force supportedForce(const Model& model, const Data& data, FrameIndex frame_id) {
  return computeSupportedForceByFrame(model, data, frame_id);
}

}  // namespace expose_frames

// Registers the wrappers above under the library's function names. Where a name is registered
// twice, Boost.Python tries the later registration first and moves on when the arguments do not
// convert, so the overloads must differ in argument count or types.
void exposeFrameAlgorithms() {
  using namespace expose_frames;
  const model_data_checked<> checked;
  // Needed only for updateFramePlacement, the one wrapper here that returns a reference.
  const model_data_checked<return_copy> checkedCopy;

  bp::def("updateFramePlacements", &framePlacements, checked, (bp::arg("model"), bp::arg("data")),
          "Computes the placements of all the operational frames according to the current joint placement "
          "stored in dataand puts the results in data.");

  bp::def("updateFramePlacement", &framePlacement, checkedCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id")),
          "Computes the placement of the given operational frame (frame_id) according to the current joint "
          "placement stored in data, stores the results in data and returns it.");

  const char* const velocityDoc =
      "Returns the spatial velocity of the frame expressed in the coordinate system given by "
      "reference_frame.\nforwardKinematics(model,data,q,v[,a]) should be called first to compute the joint "
      "spatial velocity stored in data.v";
  bp::def("getFrameVelocity", &frameVelocity, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id"),
           setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          velocityDoc);
  // Because reference_frame has a default, a call with four arguments matches the count of both
  // overloads, and the type of the fourth decides. For (model, data, 2, LOCAL) this one is tried
  // first, LOCAL is no placement, and the overload by index takes the call.
  bp::def("getFrameVelocity", &placementVelocity, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("placement"),
           setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          velocityDoc);

  const char* const accelerationDoc =
      "Returns the spatial acceleration of the frame expressed in the coordinate system given by "
      "reference_frame.\nforwardKinematics(model,data,q,v,a) should be called first to compute the joint "
      "spatial acceleration stored in data.a .";
  bp::def("getFrameAcceleration", &frameAcceleration, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id"),
           setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          accelerationDoc);
  bp::def("getFrameAcceleration", &placementAcceleration, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("placement"),
           setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          accelerationDoc);

  const char* const classicalDoc =
      "Returns the \"classical\" acceleration of the frame expressed in the coordinate system given by "
      "reference_frame.\nforwardKinematics(model,data,q,v,a) should be called first to compute the joint "
      "spatial acceleration stored in data.a .";
  bp::def("getFrameClassicalAcceleration", &frameClassicalAcceleration, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id"),
           setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          classicalDoc);
  bp::def("getFrameClassicalAcceleration", &placementClassicalAcceleration, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("placement"),
           setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          classicalDoc);

  bp::def("framesForwardKinematics", &framesForward, checked, (bp::arg("model"), bp::arg("data"), bp::arg("q")),
          "Calls first the forwardKinematics(model,data,q) and then update the Frame placement quantities "
          "(data.oMf).");

  bp::def("computeFrameJacobian", &frameJacobianInFrame, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("frame_id"), bp::arg("reference_frame")),
          "Computes the Jacobian of the frame given by its frame_id in the coordinate system given by "
          "reference_frame.\n");
  // A separate overload instead of a default value: leaving out reference_frame reaches
  // frameJacobianLocal, which makes a different library call.
  bp::def("computeFrameJacobian", &frameJacobianLocal, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("frame_id")),
          "Computes the Jacobian of the frame given by its frame_id.\nThe columns of the Jacobian are expressed "
          "in the coordinates system of the Frame itself.\nIn other words, the velocity of the frame vF "
          "expressed in the local coordinate is given by J*v,where v is the joint velocity.");

  bp::def("getFrameJacobian", &storedFrameJacobian, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id"), bp::arg("reference_frame")),
          "Computes the Jacobian of the frame given by its ID either in the LOCAL, LOCAL_WORLD_ALIGNED or the "
          "WORLD coordinates systems.\nIn other words, the velocity of the frame vF expressed in the reference "
          "frame is given by J*v,where v is the joint velocity vector.\nremarks: "
          "computeJointJacobians(model,data,q) must have been called first.");
  // No default for reference_frame here, so five arguments reach this overload and four the one by
  // index.
  bp::def("getFrameJacobian", &storedPlacementJacobian, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("placement"),
           bp::arg("reference_frame")),
          "Computes the Jacobian of the frame given by its placement with respect to the Joint frame and "
          "expressed the solution either in the LOCAL, LOCAL_WORLD_ALIGNED or the WORLD coordinates systems.\nIn "
          "other words, the velocity of the frame vF expressed in the reference frame is given by J*v,where v is "
          "the joint velocity vector.\n\nremarks: computeJointJacobians(model,data,q) must have been called "
          "first.");

  bp::def("frameJacobianTimeVariation", &frameJacobianVariation, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("frame_id"),
           bp::arg("reference_frame")),
          "Computes the Jacobian Time Variation of the frame given by its frame_id either in the reference frame "
          "provided by reference_frame.\n");

  bp::def("getFrameJacobianTimeVariation", &storedFrameJacobianVariation, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id"), bp::arg("reference_frame")),
          "Returns the Jacobian time variation of the frame given by its frame_id either in the reference frame "
          "provided by reference_frame.\nYou have to call computeJointJacobiansTimeVariation(model,data,q,v) and "
          "updateFramePlacements(model,data) first.");

  bp::def("computeSupportedInertiaByFrame", &supportedInertia, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id"), bp::arg("with_subtree")),
          "Computes the supported inertia by the frame (given by frame_id) and returns it.\nThe supported "
          "inertia corresponds to the sum of the inertias of all the child frames (that belongs to the same "
          "joint body) and the child joints, if with_subtree=True.\nYou must first call velkor::forwardKinematics "
          "to update placement values in data structure.");

  bp::def("computeSupportedForceByFrame", &supportedForce, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id")),
          "Computes the supported force of the frame (given by frame_id) and returns it.\nThe supported force "
          "corresponds to the sum of all the forces experienced after the given frame.\nYou must first call "
          "velkor::rnea to update placement values in data structure.");
}

}  // namespace python
}  // namespace velkor
