// Derivatives of the centroidal dynamics: computed at (q, v, a), or retrieved from the state that
// computeRNEADerivatives left in Data. Both refuse models with mimic joints and check that `data` was built
// for `model`. Results are tuples of new arrays (dh_dq, dhdot_dq, dhdot_dv, dhdot_da).
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/centroidal-derivatives.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_centroidal_derivatives {

typedef Eigen::Ref<const Eigen::VectorXd> VectorView;
typedef Data::Matrix6x Matrix6x;

bp::tuple centroidalDynamicsDerivatives(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                             const Eigen::VectorXd& a) {
  Matrix6x dh_dq = Matrix6x::Zero(6, model.nv), dhdot_dq = Matrix6x::Zero(6, model.nv),
           dhdot_dv = Matrix6x::Zero(6, model.nv), dhdot_da = Matrix6x::Zero(6, model.nv);
  impl::computeCentroidalDynamicsDerivatives(model, data, VectorView(q), VectorView(v), VectorView(a), dh_dq,
                                             dhdot_dq, dhdot_dv, dhdot_da);
  return bp::make_tuple(dh_dq, dhdot_dq, dhdot_dv, dhdot_da);
}

bp::tuple retrieveDerivatives(const Model& model, Data& data) {
  Matrix6x dh_dq = Matrix6x::Zero(6, model.nv), dhdot_dq = Matrix6x::Zero(6, model.nv),
           dhdot_dv = Matrix6x::Zero(6, model.nv), dhdot_da = Matrix6x::Zero(6, model.nv);
  getCentroidalDynamicsDerivatives(model, data, dh_dq, dhdot_dq, dhdot_dv, dhdot_da);
  return bp::make_tuple(dh_dq, dhdot_dq, dhdot_dv, dhdot_da);
}

}  // namespace expose_centroidal_derivatives

void exposeCentroidalDerivatives() {
  using namespace expose_centroidal_derivatives;
  const checked_mimic_not_supported<> refused;
  bp::def("computeCentroidalDynamicsDerivatives", &centroidalDynamicsDerivatives, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a")),
          "Computes the analytical derivatives of the centroidal dynamics\nwith respect to the joint configuration "
          "vector, velocity and acceleration.");
  bp::def("getCentroidalDynamicsDerivatives", &retrieveDerivatives, refused, (bp::arg("model"), bp::arg("data")),
          "Retrive the analytical derivatives of the centroidal dynamics\nfrom the RNEA derivatives.\n"
          "velkor.computeRNEADerivatives should have been called first.");
}

}  // namespace python
}  // namespace velkor
