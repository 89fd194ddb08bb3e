// Regressors of the inertial parameters: static (centre of mass), single body, joint and frame bodies, joint
// torques and energies. Every function with a model refuses mimic joints and checks that `data` was built for
// `model`; the results are copies.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/regressor.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_regressors {

// Binds the matrices that express forces, torques, energies or the centre of mass as linear
// functions of the inertial parameters. Four wrappers take the configuration, and where needed the
// motion, and return a reference to the library's result, which the call policy turns into a copy
// for Python. The joint and frame wrappers take no motion and rely on what an earlier RNEA run
// left in Data. The single-body function works from its two arguments alone. The typedef passes
// the vectors on as read-only views without copying them.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;

// Returns a reference, so it can only be bound with a policy that says how to convert one;
// Boost.Python rejects a reference return under its default policy at compile time.
const Data::Matrix3x& staticRegressor(const Model& model, Data& data, const Eigen::VectorXd& q) {
  return computeStaticRegressor(model, data, VectorView(q));
}

// The constructor turns the library's result into a plain dynamic matrix. Each column is the
// wrench caused by one unit of one inertial parameter: with zero velocity and linear acceleration
// (0,0,9.81), the mass column has the linear part (0,0,9.81), so a mass of 2 contributes a force
// of 19.62 along z.
Eigen::MatrixXd singleBodyRegressor(const Motion& velocity, const Motion& acceleration) {
  return Eigen::MatrixXd(bodyRegressor(velocity, acceleration));
}

// There is no q, v or a here: the result describes the motion of the last RNEA run on this `data`.
// After a change of state, RNEA has to run again first, or the matrix still belongs to the old
// motion. The MatrixXd is returned by value, so later computations on `data` leave it unchanged.
Eigen::MatrixXd jointBody(const Model& model, Data& data, JointIndex joint_id) {
  return Eigen::MatrixXd(jointBodyRegressor(model, data, joint_id));
}

// Needs the same RNEA run as jointBody. The index counts frames, not joints, so a joint index
// passed here selects an unrelated frame.
Eigen::MatrixXd frameBody(const Model& model, Data& data, FrameIndex frame_id) {
  return Eigen::MatrixXd(frameBodyRegressor(model, data, frame_id));
}

// The torque is linear in the inertial parameters, so this matrix times the stacked parameters of
// the bodies gives the joint torques for this q, v and a. It takes the whole motion as arguments,
// unlike the joint and frame forms.
const Eigen::MatrixXd& jointTorqueRegressor(const Model& model, Data& data, const Eigen::VectorXd& q,
                                            const Eigen::VectorXd& v, const Eigen::VectorXd& a) {
  return computeJointTorqueRegressor(model, data, VectorView(q), VectorView(v), VectorView(a));
}

// A single row whose product with the stacked parameters is the kinetic energy. For a body that
// only translates at speed 3, the mass entry is 3*3/2 = 4.5, so a mass of 2 gives 9. Acceleration
// plays no part and is not asked for.
const Data::RowVectorXs& kineticEnergyRegressor(const Model& model, Data& data, const Eigen::VectorXd& q,
                                                const Eigen::VectorXd& v) {
  return computeKineticEnergyRegressor(model, data, VectorView(q), VectorView(v));
}

// Depends on q alone. With gravity 9.81 along -z, a body frame at height 0.5 has the mass entry
// 9.81*0.5 = 4.905, so a mass of 2 adds 9.81.
const Data::RowVectorXs& potentialEnergyRegressor(const Model& model, Data& data, const Eigen::VectorXd& q) {
  return computePotentialEnergyRegressor(model, data, VectorView(q));
}

}  // namespace expose_regressors

void exposeRegressors() {
  using namespace expose_regressors;
  // For the four wrappers that return a reference: Python receives its own copy, so the next call
  // on the same `data` cannot overwrite a result it already holds. `refusing` serves the two
  // wrappers that return by value, which need no such conversion.
  const checked_mimic_not_supported<return_copy> refusingCopy;
  const checked_mimic_not_supported<> refusing;

  bp::def("computeStaticRegressor", &staticRegressor, refusingCopy, (bp::arg("model"), bp::arg("data"), bp::arg("q")),
          "Compute the static regressor that links the inertia parameters of the system to its center of mass "
          "position,\nstore the result in context::Data and return it.\n\nParameters:\n"
          "\tmodel: model of the kinematic tree\n\tdata: data related to the model\n"
          "\tq: the joint configuration vector (size model.nq)\n");

  // Bound without a policy, since there is no model or data argument to check and the matrix is
  // returned by value.
  bp::def("bodyRegressor", &singleBodyRegressor, (bp::arg("velocity"), bp::arg("acceleration")),
          "Computes the regressor for the dynamic parameters of a single rigid body.\nThe result is such that "
          "Ia + v x Iv = bodyRegressor(v,a) * I.toDynamicParameters()\n\nParameters:\n"
          "\tvelocity: spatial velocity of the rigid body\n\tacceleration: spatial acceleration of the rigid body\n");

  bp::def("jointBodyRegressor", &jointBody, refusing, (bp::arg("model"), bp::arg("data"), bp::arg("joint_id")),
          "Compute the regressor for the dynamic parameters of a rigid body attached to a given joint.\nThis "
          "algorithm assumes RNEA has been run to compute the acceleration and gravitational effects.\n\n"
          "Parameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n"
          "\tjoint_id: index of the joint\n");

  bp::def("frameBodyRegressor", &frameBody, refusing, (bp::arg("model"), bp::arg("data"), bp::arg("frame_id")),
          "Computes the regressor for the dynamic parameters of a rigid body attached to a given frame.\nThis "
          "algorithm assumes RNEA has been run to compute the acceleration and gravitational effects.\n\n"
          "Parameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n"
          "\tframe_id: index of the frame\n");

  bp::def("computeJointTorqueRegressor", &jointTorqueRegressor, refusingCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a")),
          "Compute the joint torque regressor that links the joint torque to the dynamic parameters of each link "
          "according to the current the robot motion,\nstore the result in context::Data and return it.\n\n"
          "Parameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n"
          "\tq: the joint configuration vector (size model.nq)\n\tv: the joint velocity vector (size model.nv)\n"
          "\ta: the joint acceleration vector (size model.nv)\n");

  bp::def("computeKineticEnergyRegressor", &kineticEnergyRegressor, refusingCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Compute the kinetic energy regressor that links the kinetic energyto the dynamic parameters of each "
          "link according to the current the robot motion,\nstore the result in context::Data and return it.\n\n"
          "Parameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n"
          "\tq: the joint configuration vector (size model.nq)\n\tv: the joint velocity vector (size model.nv)\n");

  // Follows the pattern of the other reference-returning functions: a new one of this kind needs
  // refusingCopy, `model` and `data` first, and one keyword per parameter in the same order.
  bp::def("computePotentialEnergyRegressor", &potentialEnergyRegressor, refusingCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q")),
          "Compute the potential energy regressor that links the potential energyto the dynamic parameters of "
          "each link according to the current the robot motion,\nstore the result in context::Data and return "
          "it.\n\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n"
          "\tq: the joint configuration vector (size model.nq)\n");
}

}  // namespace python
}  // namespace velkor
