// Forward kinematics: joint placements, velocities and accelerations from (q[, v[, a]]), the global
// placements from the relative ones, and the readers of one joint's velocity and acceleration.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/utils/reference-frame-default.hpp"
#include "velkor/algorithm/kinematics.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_kinematics {

// Binds the kinematics functions to Python through thin wrappers with fixed signatures. The
// forward pass writes its results into the caller's Data, and the three readers then look up one
// joint in that same Data, so the pass has to come first and has to go as deep as the reader
// needs. Updating the global placements is a separate step that starts from relative placements
// already held in Data. The typedef below lets the forward wrappers hand dense vectors on as
// read-only views without copying their coefficients.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;

// Takes no q: the result depends on the relative placements that an earlier computation left in
// `data`, so a new configuration has no effect here until those have been refreshed.
void updatePlacements(const Model& model, Data& data) { updateGlobalPlacements(model, data); }

// `data` is const and the Motion comes back by value, so reading changes nothing in `data`, and a
// later forward pass does not alter a velocity already returned.
Motion velocity(const Model& model, const Data& data, JointIndex joint_id, ReferenceFrame reference_frame) {
  return getVelocity(model, data, joint_id, reference_frame);
}
Motion acceleration(const Model& model, const Data& data, JointIndex joint_id, ReferenceFrame reference_frame) {
  return getAcceleration(model, data, joint_id, reference_frame);
}
// Classical linear acceleration is the spatial one plus the angular velocity crossed with the
// linear velocity, so it depends on the joint's velocity too. With zero spatial acceleration,
// angular velocity (0,0,2) and linear velocity (1,0,0), it is (0,2,0).
Motion classicalAcceleration(const Model& model, const Data& data, JointIndex joint_id,
                             ReferenceFrame reference_frame) {
  return getClassicalAcceleration(model, data, joint_id, reference_frame);
}

// Fills placements only. A velocity or acceleration read after this call does not belong to this
// q.
void forwardKinematicsQ(const Model& model, Data& data, const Eigen::VectorXd& q) {
  impl::forwardKinematics(model, data, VectorView(q));
}
void forwardKinematicsQV(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v) {
  impl::forwardKinematics(model, data, VectorView(q), VectorView(v));
}
// The pass to run before either acceleration reader. q has model.nq entries while v and a have
// model.nv, and the two sizes can differ: a floating base with a quaternion takes 7 numbers in q
// and 6 in v.
void forwardKinematicsQVA(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                          const Eigen::VectorXd& a) {
  impl::forwardKinematics(model, data, VectorView(q), VectorView(v), VectorView(a));
}

}  // namespace expose_kinematics

void exposeKinematics() {
  using namespace expose_kinematics;
  // One policy object serves all seven registrations, and each bound function keeps `model` and
  // `data` as its first two parameters.
  const model_data_checked<> checked;

  bp::def("updateGlobalPlacements", &updatePlacements, checked, (bp::arg("model"), bp::arg("data")),
          "Updates the global placements of all joint frames of the kinematic tree and store the results in data "
          "according to the relative placements of the joints.\n\nParameters:\n\tmodel: model of the kinematic "
          "tree\n\tdata: data related to the model\n");

  // Leaving out reference_frame in Python selects LOCAL, as in the two acceleration readers below.
  // The keywords must stay in the order of the wrapper's parameters, since Boost.Python matches
  // them by position.
  bp::def("getVelocity", &velocity, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"),
           setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          "Returns the spatial velocity of the joint expressed in the coordinate system given by "
          "reference_frame.\nforwardKinematics(model,data,q,v[,a]) should be called first to compute the joint "
          "spatial velocity stored in data.v");

  bp::def("getAcceleration", &acceleration, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"),
           setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          "Returns the spatial acceleration of the joint expressed in the coordinate system given by "
          "reference_frame.\nforwardKinematics(model,data,q,v,a) should be called first to compute the joint "
          "spatial acceleration stored in data.a .");

  bp::def("getClassicalAcceleration", &classicalAcceleration, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"),
           setReferenceFrameDefault(bp::arg("reference_frame"), LOCAL)),
          "Returns the \"classical\" acceleration of the joint expressed in the coordinate system given by "
          "reference_frame.\nforwardKinematics(model,data,q,v,a) should be called first to compute the joint "
          "spatial acceleration stored in data.a .");

  // The three functions registered under this name form one overload set. They take 3, 4 and 5
  // arguments, so the argument count alone decides which one runs, and the depth of the pass
  // follows from how many vectors the caller gives.
  bp::def("forwardKinematics", &forwardKinematicsQ, checked, (bp::arg("model"), bp::arg("data"), bp::arg("q")),
          "Compute the global placements of all the joints of the kinematic tree and store the results in "
          "data.\n\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n\tq: "
          "the joint configuration vector (size model.nq)\n");

  bp::def("forwardKinematics", &forwardKinematicsQV, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Compute the global placements and local spatial velocities of all the joints of the kinematic tree "
          "and store the results in data.\n\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data "
          "related to the model\n\tq: the joint configuration vector (size model.nq)\n\tv: the joint velocity "
          "vector (size model.nv)\n");

  bp::def("forwardKinematics", &forwardKinematicsQVA, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a")),
          "Compute the global placements, local spatial velocities and spatial accelerations of all the joints "
          "of the kinematic tree and store the results in data.\n\nParameters:\n\tmodel: model of the kinematic "
          "tree\n\tdata: data related to the model\n\tq: the joint configuration vector (size model.nq)\n\tv: the "
          "joint velocity vector (size model.nv)\n\ta: the joint acceleration vector (size model.nv)\n");
}

}  // namespace python
}  // namespace velkor
