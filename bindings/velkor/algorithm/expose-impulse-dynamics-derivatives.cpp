// Derivatives of the impulse dynamics, written into data.ddq_dq, ddq_dv, dlambda_dq and dlambda_dv.
#include <boost/python.hpp>

#include "bindings/velkor/multibody/expose-data.hpp"
#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/common/list-write-back.hpp"  // lists of constraint datas are written back
#include "velkor/algorithm/impulse-dynamics-derivatives.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_impulse_dynamics_derivatives {

void computeImpulseDynamicsDerivativesBinding(const Model& model, Data& data, const RigidConstraintModelVector& cms,
                                              RigidConstraintDataVector& cds, double r_coeff,
                                              const ProximalSettings& settings) {
  const DataViewsGuard guard(data);
  // The four results take the shapes of the last impulse (nc rows from its factorisation) when they do not
  // have them yet; the computation leaves them as they were when it refuses the call.
  const Eigen::Index nv = model.nv, nc = data.contact_chol.constraintDim();
  Data::RowMatrixXs dq = Data::RowMatrixXs::Zero(nv, nv), dv = Data::RowMatrixXs::Zero(nv, nv);
  Data::MatrixXs lq = Data::MatrixXs::Zero(nc, nv), lv = Data::MatrixXs::Zero(nc, nv);
  computeImpulseDynamicsDerivatives(model, data, cms, cds, r_coeff, settings, dq, dv, lq, lv);
  data.ddq_dq.swap(dq);
  data.ddq_dv.swap(dv);
  data.dlambda_dq.swap(lq);
  data.dlambda_dv.swap(lv);
}

}  // namespace expose_impulse_dynamics_derivatives

void exposeImpulseDynamicsDerivatives() {
  using namespace expose_impulse_dynamics_derivatives;
  bp::def("computeImpulseDynamicsDerivatives", &computeImpulseDynamicsDerivativesBinding,
          mimic_not_supported_function<>(0),
          (bp::arg("model"), bp::arg("data"), bp::arg("contact_models"), bp::arg("contact_datas"),
           bp::arg("r_coeff") = 0, bp::arg("prox_settings") = ProximalSettings()),
          "Computes the impulse dynamics derivatives with contact constraints according to a given list of "
          "Contact information.\nimpulseDynamics should have been called before.");
}

}  // namespace python
}  // namespace velkor
