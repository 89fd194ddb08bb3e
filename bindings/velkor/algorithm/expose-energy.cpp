// Kinetic, potential and mechanical energy, from (q[, v]) or from the state already in Data.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/energy.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_energy {

// Binds kinetic, potential and mechanical energy, each in two forms under one Python name. The
// longer form takes the configuration, and where needed the velocity, and passes them on as Eigen
// references, which view the vectors without copying them. The shorter form takes only the model
// and the data and works from the state that an earlier call left in the data, so it depends on
// the order of calls.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;

double kineticQV(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v) {
  return impl::computeKineticEnergy(model, data, VectorView(q), VectorView(v));
}
// Nothing here updates the state. After a call with q1 and v1, this form still gives the energy
// for q1 and v1, even if the caller has since moved on to q2.
double kinetic(const Model& model, Data& data) { return computeKineticEnergy(model, data); }
double potentialQ(const Model& model, Data& data, const Eigen::VectorXd& q) {
  return impl::computePotentialEnergy(model, data, VectorView(q));
}
// Needs only joint placements in the data, since potential energy does not depend on velocity.
double potential(const Model& model, Data& data) { return computePotentialEnergy(model, data); }
double mechanicalQV(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v) {
  return impl::computeMechanicalEnergy(model, data, VectorView(q), VectorView(v));
}
// Needs both placements and velocities to be current, as the result is the sum of the two
// energies: 2 kinetic and 3 potential give 5.
double mechanical(const Model& model, Data& data) { return computeMechanicalEnergy(model, data); }

}  // namespace expose_energy

void exposeEnergy() {
  using namespace expose_energy;
  const checked_mimic_not_supported<> policy;

  // The wrappers have distinct C++ names, so taking their address needs no cast, though Python
  // sees one function. The argument count selects the form: four arguments lead to kineticQV, two
  // to kinetic.
  bp::def("computeKineticEnergy", &kineticQV, policy, (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Computes the forward kinematics and the kinematic energy of the system for the given joint "
          "configuration and velocity given as input. The result is accessible through data.kinetic_energy.");
  bp::def("computeKineticEnergy", &kinetic, policy, (bp::arg("model"), bp::arg("data")),
          "Computes the kinematic energy of the system for the given joint placement and velocity stored in data. "
          "The result is accessible through data.kinetic_energy.");
  // Three arguments here against two below, as no velocity is involved.
  bp::def("computePotentialEnergy", &potentialQ, policy, (bp::arg("model"), bp::arg("data"), bp::arg("q")),
          "Computes the potential energy of the system for the given the joint configuration given as input. The "
          "result is accessible through data.potential_energy.");
  bp::def("computePotentialEnergy", &potential, policy, (bp::arg("model"), bp::arg("data")),
          "Computes the potential energy of the system for the given joint placement stored in data. The result "
          "is accessible through data.potential_energy.");
  bp::def("computeMechanicalEnergy", &mechanicalQV, policy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Computes the forward kinematics and the kinematic energy of the system for the given joint "
          "configuration and velocity given as input. The result is accessible through data.mechanical_energy.\n"
          "A byproduct of this function is the computation of both data.kinetic_energy and data.potential_energy "
          "too.");
  bp::def("computeMechanicalEnergy", &mechanical, policy, (bp::arg("model"), bp::arg("data")),
          "Computes the mechanical energy of the system for the given joint placement and velocity stored in data. "
          "The result is accessible through data.mechanical_energy.\nA byproduct of this function is the "
          "computation of both data.kinetic_energy and data.potential_energy too.");
}

}  // namespace python
}  // namespace velkor
