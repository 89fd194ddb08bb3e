// impulseDynamics over rigid constraint models and datas, tried before the constraint-Jacobian forms.
#include <boost/python.hpp>

#include "bindings/velkor/multibody/expose-data.hpp"
#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/common/list-write-back.hpp"  // lists of constraint datas are written back
#include "velkor/algorithm/impulse-dynamics.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_impulse_dynamics {

// Computes the velocity of the system after an impact under a list of rigid constraints and
// exposes it to Python as impulseDynamics. The wrapper hands its arguments to the library
// unchanged and returns the velocity by value. Other results go into data and cds, which are both
// taken as mutable references.
Eigen::VectorXd impulseDynamicsConstraints(const Model& model, Data& data, const Eigen::VectorXd& q,
                                           const Eigen::VectorXd& v, const RigidConstraintModelVector& cms,
                                           RigidConstraintDataVector& cds, double r_coeff,
                                           const ProximalSettings& settings) {
  // The guard is a named local, so it is built before the library call and destroyed after the
  // returned vector has been formed. An unnamed temporary would end before the computation starts.
  const DataViewsGuard guard(data);
  return impulseDynamics(model, data, q, v, cms, cds, r_coeff, settings);
}

}  // namespace expose_impulse_dynamics

void exposeImpulseDynamics() {
  using namespace expose_impulse_dynamics;
  // Boost.Python turns the default values into Python objects while this statement runs, so the
  // ProximalSettings class must be registered before exposeImpulseDynamics is called.
  bp::def("impulseDynamics", &impulseDynamicsConstraints, mimic_not_supported_function<>(0),
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("contact_models"),
           bp::arg("contact_datas"), bp::arg("r_coeff") = 0, bp::arg("prox_settings") = ProximalSettings()),
          "Computes the impulse dynamics with contact constraints according to a given list of Contact "
          "information.\nWhen using impulseDynamics for the first time, you should call first "
          "initConstraintDynamics to initialize the internal memory used in the algorithm.\nThis function returns "
          "the after-impulse velocity of the system. The impulses acting on the contacts are stored in the list "
          "data.contact_forces.");
}

}  // namespace python
}  // namespace velkor
