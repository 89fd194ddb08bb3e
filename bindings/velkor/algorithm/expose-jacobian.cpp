// Joint Jacobians: the full model Jacobian, the Jacobian of one joint, and their time variations.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/jacobian.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_jacobian {

// Wraps the library's joint Jacobian functions for Python in two styles. The whole-model functions
// write into data and return a reference, which is copied on the way out; the single-joint
// functions fill a fresh 6 x nv matrix and return it by value. The getters take neither q nor v,
// so they depend on what an earlier whole-model call left in data, and a stale data gives a
// Jacobian of the old configuration.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;
// A writable Ref shares the memory of the matrix it is built from, so what the library writes
// through it lands directly in the local result. The matrix must not be resized while the view is
// in use.
typedef Eigen::Ref<Data::Matrix6x> MatrixView;

// The VectorView refers to q without copying it. The returned reference is to a matrix that
// outlives this call, so the binding needs a policy that copies it.
const Data::Matrix6x& jointJacobiansQ(const Model& model, Data& data, const Eigen::VectorXd& q) {
  return impl::computeJointJacobians(model, data, VectorView(q));
}
// Without q there is nothing to compute kinematics from, so the joint placements are read from
// data as they stand.
const Data::Matrix6x& jointJacobians(const Model& model, Data& data) { return computeJointJacobians(model, data); }

Data::Matrix6x jointJacobian(const Model& model, Data& data, const Eigen::VectorXd& q, JointIndex joint_id) {
  // Eigen leaves new storage uninitialised, so the zero fill matters: a column the library does
  // not write reads as 0 instead of garbage. With nv = 7 the result is 6 x 7, one column per
  // velocity coordinate.
  Data::Matrix6x J = Data::Matrix6x::Zero(6, model.nv);
  MatrixView view(J);
  impl::computeJointJacobian(model, data, VectorView(q), joint_id, view);
  return J;
}

// Unlike jointJacobian, this one takes no q and lets the caller choose the frame.
// computeJointJacobians has to run first for the current configuration.
Data::Matrix6x jointJacobianInFrame(const Model& model, Data& data, JointIndex joint_id,
                                    ReferenceFrame reference_frame) {
  Data::Matrix6x J = Data::Matrix6x::Zero(6, model.nv);
  MatrixView view(J);
  impl::getJointJacobian(model, data, joint_id, reference_frame, view);
  return J;
}

// Both the Jacobian and its time derivative are refreshed in data, though the reference returned
// here gives just one of them to Python.
const Data::Matrix6x& jointJacobiansTimeVariation(const Model& model, Data& data, const Eigen::VectorXd& q,
                                                  const Eigen::VectorXd& v) {
  return impl::computeJointJacobiansTimeVariation(model, data, VectorView(q), VectorView(v));
}

// Reads the terms that jointJacobiansTimeVariation stored, so that call must come first with the q
// and v of interest.
Data::Matrix6x jointJacobianTimeVariation(const Model& model, Data& data, JointIndex joint_id,
                                          ReferenceFrame reference_frame) {
  // Zeroed for the same reason as in jointJacobian: columns left unwritten must read as 0.
  Data::Matrix6x dJ = Data::Matrix6x::Zero(6, model.nv);
  MatrixView view(dJ);
  impl::getJointJacobianTimeVariation(model, data, joint_id, reference_frame, view);
  return dJ;
}

}  // namespace expose_jacobian

void exposeJointJacobians() {
  using namespace expose_jacobian;
  // Used for the functions that return a matrix by value, where Boost.Python converts the result
  // without further help.
  const model_data_checked<> checked;
  // Used for the functions that return a const reference. Boost.Python's default result handling
  // rejects such a return type at compile time, so a new binding that returns a reference needs
  // this policy and not the plain one.
  const model_data_checked<return_copy> checkedCopy;

  // The two overloads of this name differ in their number of arguments, three against two, so a
  // call can match just one of them whatever the order of registration.
  bp::def("computeJointJacobians", &jointJacobiansQ, checkedCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q")),
          "Computes the full model Jacobian, i.e. the stack of all the motion subspaces expressed in the "
          "coordinate world frame.\nThe result is accessible through data.J. This function computes also the "
          "forward kinematics of the model.\n\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data "
          "related to the model\n\tq: the joint configuration vector (size model.nq)\n");

  bp::def("computeJointJacobians", &jointJacobians, checkedCopy, (bp::arg("model"), bp::arg("data")),
          "Computes the full model Jacobian, i.e. the stack of all motion subspace expressed in the world "
          "frame.\nThe result is accessible through data.J. This function assumes that forward kinematics "
          "(velkor.forwardKinematics) has been called first.\n\nParameters:\n\tmodel: model of the kinematic "
          "tree\n\tdata: data related to the model\n");

  bp::def("computeJointJacobian", &jointJacobian, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("joint_id")),
          "Computes the Jacobian of a specific joint frame expressed in the local frame of the joint according "
          "to the given input configuration.\n\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data "
          "related to the model\n\tq: the joint configuration vector (size model.nq)\n\tjoint_id: index of the "
          "joint\n");

  // The keyword names are matched to the wrapper's parameters by position, so reordering the
  // parameters of jointJacobianInFrame means reordering this list too.
  bp::def("getJointJacobian", &jointJacobianInFrame, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("reference_frame")),
          "Computes the jacobian of a given given joint according to the given entries in data.\nIf "
          "reference_frame is set to LOCAL, it returns the Jacobian expressed in the local coordinate system of "
          "the joint.\nIf reference_frame is set to LOCAL_WORLD_ALIGNED, it returns the Jacobian expressed in "
          "the coordinate system of the frame centered on the joint, but aligned with the WORLD axes.\nIf "
          "reference_frame is set to WORLD, it returns the Jacobian expressed in the coordinate system of the "
          "frame associated to the WORLD.\n\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data "
          "related to the model\n\tjoint_id: index of the joint\n\treference_frame: reference frame in which the "
          "resulting derivatives are expressed\n");

  bp::def("computeJointJacobiansTimeVariation", &jointJacobiansTimeVariation, checkedCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Computes the full model Jacobian variations with respect to time. It corresponds to dJ/dt which "
          "depends both on q and v. It also computes the joint Jacobian of the model (similar to "
          "computeJointJacobians).The result is accessible through data.dJ and data.J.\n\nParameters:\n\tmodel: "
          "model of the kinematic tree\n\tdata: data related to the model\n\tq: the joint configuration vector "
          "(size model.nq)\n\tv: the joint velocity vector (size model.nv)\n");

  // Returns a new array on each call, so Python may keep or change it without touching data.
  bp::def("getJointJacobianTimeVariation", &jointJacobianTimeVariation, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("reference_frame")),
          "Computes the Jacobian time variation of a specific joint expressed in the requested frame provided by "
          "the value of reference_frame.You have to call computeJointJacobiansTimeVariation first. This function "
          "also computes the full model Jacobian contained in data.J.\nIf reference_frame is set to LOCAL, it "
          "returns the Jacobian expressed in the local coordinate system of the joint.\nIf reference_frame is "
          "set to LOCAL_WORLD_ALIGNED, it returns the Jacobian expressed in the coordinate system of the frame "
          "centered on the joint, but aligned with the WORLD axes.\nIf reference_frame is set to WORLD, it "
          "returns the Jacobian expressed in the coordinate system of the frame associated to the WORLD.\n\n"
          "Parameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n\tjoint_id: "
          "index of the joint\n\treference_frame: reference frame in which the resulting derivatives are "
          "expressed\n");
}

}  // namespace python
}  // namespace velkor
