// computeConstraintDynamicsDerivatives: the six derivative members of Data as one tuple, each viewing its
// member and keeping the Python Data alive (shared-memory switch on) or a copy (switch off).
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/multibody/expose-data.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/common/list-write-back.hpp"  // lists of constraint datas are written back
#include "velkor/algorithm/constrained-dynamics-derivatives.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_constraint_dynamics_derivatives {

// Both halves of the back_reference are used: data.get() is the C++ object and data.source() the
// Python object a view must keep alive, so m has to be a member of that same Data. bp::handle<>
// takes over the returned reference and throws the pending Python error if the conversion gave
// null.
template <typename Member>
bp::object member(bp::back_reference<Data&> data, Member& m) {
  return bp::object(bp::handle<>(dataMemberToNumpy(data.get(), m, data.source().ptr())));
}

bp::tuple derivatives(const Model& model, bp::back_reference<Data&> data, const RigidConstraintModelVector& cms,
                      RigidConstraintDataVector& cds, const ProximalSettings& settings) {
  Data& d = data.get();
  // Built before the computation and destroyed only after the returned tuple exists, so the guard
  // spans the writes to d and the conversion of its members.
  const DataViewsGuard guard(d);
  computeConstraintDynamicsDerivatives(model, d, cms, cds, settings);
  // Callers unpack by position: three acceleration derivatives, then three force derivatives. With
  // views, a later call on the same data changes what an earlier tuple shows.
  return bp::make_tuple(member(data, d.ddq_dq), member(data, d.ddq_dv), member(data, d.ddq_dtau),
                        member(data, d.dlambda_dq), member(data, d.dlambda_dv), member(data, d.dlambda_dtau));
}

}  // namespace expose_constraint_dynamics_derivatives

void exposeConstraintDynamicsDerivatives() {
  using namespace expose_constraint_dynamics_derivatives;
  // The default settings become a Python object here, at registration, so ProximalSettings must be
  // exposed beforehand. Calls that omit the argument share that object, which derivatives takes by
  // const reference.
  bp::def("computeConstraintDynamicsDerivatives", &derivatives, checked_mimic_not_supported<>(),
          (bp::arg("model"), bp::arg("data"), bp::arg("contact_models"), bp::arg("contact_datas"),
           bp::arg("settings") = ProximalSettings()),
          "Computes the derivatives of the forward dynamics with kinematic constraints (given in the list of "
          "constraint models).\nAssumes that constraintDynamics has been called first. See constraintDynamics for "
          "more details.\nThis function returns the derivatives of joint acceleration (ddq) and contact forces "
          "(lambda_c) of the system with respect to q, v and tau.\nThe output is a tuple with ddq_dq, ddq_dv, "
          "ddq_da, dlambda_dq, dlambda_dv, dlambda_da.");
}

}  // namespace python
}  // namespace velkor
