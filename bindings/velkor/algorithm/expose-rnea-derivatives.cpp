// Derivatives of inverse dynamics: of the generalized gravity and of the static torque (new arrays), and of
// RNEA with and without external forces (a tuple of the Data members that hold them: dtau_dq, dtau_dv, M).
// Every function refuses models with mimic joints and checks that `data` was built for `model`; the library
// checks the sizes.
#include <boost/python.hpp>
#include <vector>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/algorithm/derivative-results.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/rnea-derivatives.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_rnea_derivatives {

// Each wrapper passes the Python arguments on to the library's impl functions and decides where
// the result lives. The gravity and static torque wrappers fill a local matrix and return it by
// value, while the two RNEA wrappers write into dtau_dq, dtau_dv and M of the caller's Data, so
// the next such call on that Data overwrites them. The registration function binds them all under
// one call policy. VectorView, the form in which q, v and a are passed on, is an Eigen::Ref that
// looks at the VectorXd without copying it.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;
typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;

Eigen::MatrixXd computeGeneralizedGravityDerivativesWrapper(const Model& model, Data& data, const Eigen::VectorXd& q) {
  // Rows are torque components and columns are velocity directions, so the matrix is nv x nv even
  // where q is longer: with nq = 7 and nv = 6 it is 6 x 6. Because it starts from zero, an entry
  // the library does not write reads as 0, not as uninitialized memory.
  Eigen::MatrixXd G = Eigen::MatrixXd::Zero(model.nv, model.nv);
  impl::computeGeneralizedGravityDerivatives(model, data, VectorView(q), G);
  return G;
}

Eigen::MatrixXd computeStaticTorqueDerivativesWrapper(const Model& model, Data& data, const Eigen::VectorXd& q,
                                                      const ForceVector& fext) {
  Eigen::MatrixXd G = Eigen::MatrixXd::Zero(model.nv, model.nv);
  impl::computeStaticTorqueDerivatives(model, data, VectorView(q), fext, G);
  return G;
}

// The back_reference carries both the C++ Data and the Python object that wraps it.
// dataMembersTuple is given both along with the members; a plain Data& parameter would leave only
// the C++ side.
bp::tuple computeRNEADerivativesWrapper(const Model& model, bp::back_reference<Data&> data, const Eigen::VectorXd& q,
                                        const Eigen::VectorXd& v, const Eigen::VectorXd& a) {
  Data& d = data.get();
  // M receives the derivative by acceleration: the torque is M(q) a plus terms free of a, so that
  // derivative is the joint-space inertia matrix itself. crba writes data.M too, so whichever of
  // the two ran last decides what it holds.
  impl::computeRNEADerivatives(model, d, VectorView(q), VectorView(v), VectorView(a), d.dtau_dq, d.dtau_dv, d.M);
  return dataMembersTuple(data, d.dtau_dq, d.dtau_dv, d.M);
}

bp::tuple computeRNEADerivativesFextWrapper(const Model& model, bp::back_reference<Data&> data,
                                            const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                                            const Eigen::VectorXd& a, const ForceVector& fext) {
  Data& d = data.get();
  impl::computeRNEADerivatives(model, d, VectorView(q), VectorView(v), VectorView(a), fext, d.dtau_dq, d.dtau_dv,
                               d.M);
  return dataMembersTuple(data, d.dtau_dq, d.dtau_dv, d.M);
}

}  // namespace expose_rnea_derivatives

void exposeRneaDerivatives() {
  using namespace expose_rnea_derivatives;
  // The wrappers contain no check of their own: the refusal of mimic joints and the match of model
  // and data come from this policy, so each def has to pass it.
  const checked_mimic_not_supported<> refused;

  bp::def("computeGeneralizedGravityDerivatives", &computeGeneralizedGravityDerivativesWrapper, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q")),
          "Computes the partial derivative of the generalized gravity contribution\nwith respect to the joint "
          "configuration.\n\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the "
          "model\n\tq: the joint configuration vector (size model.nq)\nReturns: dtau_statique_dq\n");

  bp::def("computeStaticTorqueDerivatives", &computeStaticTorqueDerivativesWrapper, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("fext")),
          "Computes the partial derivative of the generalized gravity and external forces contributions (a.k.a "
          "static torque vector)\nwith respect to the joint configuration.\n\nParameters:\n\tmodel: model of the "
          "kinematic tree\n\tdata: data related to the model\n\tq: the joint configuration vector (size "
          "model.nq)\n\tfext: list of external forces expressed in the local frame of the joints (size "
          "model.njoints)\nReturns: dtau_statique_dq\n");

  bp::def("computeRNEADerivatives", &computeRNEADerivativesWrapper, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a")),
          "Computes the RNEA partial derivatives, store the result in data.dtau_dq, data.dtau_dv and data.M (aka "
          "dtau_da)\nwhich correspond to the partial derivatives of the torque output with respect to the joint "
          "configuration,\nvelocity and acceleration vectors.\n\nParameters:\n\tmodel: model of the kinematic "
          "tree\n\tdata: data related to the model\n\tq: the joint configuration vector (size model.nq)\n\tv: "
          "the joint velocity vector (size model.nv)\n\ta: the joint acceleration vector (size model.nv)\n\n"
          "Returns: (dtau_dq, dtau_dv, dtau_da)\n");

  // Second overload under the same Python name. Boost.Python tries the overload registered last
  // first, so a call is matched against these six arguments and, without fext, falls back to the
  // five-argument form.
  bp::def("computeRNEADerivatives", &computeRNEADerivativesFextWrapper, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a"), bp::arg("fext")),
          "Computes the RNEA partial derivatives with external contact foces,\nstore the result in data.dtau_dq, "
          "data.dtau_dv and data.M (aka dtau_da)\nwhich correspond to the partial derivatives of the torque "
          "output with respect to the joint configuration,\nvelocity and acceleration vectors.\n\nParameters:\n"
          "\tmodel: model of the kinematic tree\n\tdata: data related to the model\n\tq: the joint configuration "
          "vector (size model.nq)\n\tv: the joint velocity vector (size model.nv)\n\ta: the joint acceleration "
          "vector (size model.nv)\n\tfext: list of external forces expressed in the local frame of the joints "
          "(size model.njoints)\n\nReturns: (dtau_dq, dtau_dv, dtau_da)\n");
}

}  // namespace python
}  // namespace velkor
