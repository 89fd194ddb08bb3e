// Forward and impulse dynamics with a constraint Jacobian, and the inverse of their KKT matrix. Every function
// refuses models with mimic joints and Data built for another model; results are copies.
#include <boost/python.hpp>

#include "bindings/velkor/multibody/expose-data.hpp"
#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/contact-dynamics.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_contact_dynamics {

// Form that takes the configuration and velocity, so it does not depend on earlier computations in
// data. J has a column per velocity variable and gamma an entry per row of J.
Eigen::VectorXd forwardDynamicsQ(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                                 const Eigen::VectorXd& tau, const Eigen::MatrixXd& J, const Eigen::VectorXd& gamma,
                                 double damping) {
  // The guard must stand before the call that writes to data, and lasts until the result has been
  // copied out.
  const DataViewsGuard guard(data);
  return forwardDynamics(model, data, q, v, tau, J, gamma, damping);
}
// Relies on what data already holds: with a new q or v, the terms must be recomputed first, or the
// result belongs to the old state.
Eigen::VectorXd forwardDynamicsNoQ(const Model& model, Data& data, const Eigen::VectorXd& tau,
                                   const Eigen::MatrixXd& J, const Eigen::VectorXd& gamma, double damping) {
  const DataViewsGuard guard(data);
  return forwardDynamics(model, data, tau, J, gamma, damping);
}
// r_coeff comes before damping and both are doubles, so swapping them compiles and gives a wrong
// result without an error.
Eigen::VectorXd impulseDynamicsQ(const Model& model, Data& data, const Eigen::VectorXd& q,
                                 const Eigen::VectorXd& v_before, const Eigen::MatrixXd& J, double r_coeff,
                                 double damping) {
  const DataViewsGuard guard(data);
  return impulseDynamics(model, data, q, v_before, J, r_coeff, damping);
}
// Uses the inertia matrix already in data; the configuration it was computed for is the one the
// impulse applies to.
Eigen::VectorXd impulseDynamicsNoQ(const Model& model, Data& data, const Eigen::VectorXd& v_before,
                                   const Eigen::MatrixXd& J, double r_coeff, double damping) {
  const DataViewsGuard guard(data);
  return impulseDynamics(model, data, v_before, J, r_coeff, damping);
}
Eigen::MatrixXd computeKKTInverse(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::MatrixXd& J,
                                  double damping) {
  const DataViewsGuard guard(data);
  // The KKT matrix is square, with nv rows for the dynamics and one for each row of J: nv = 7 and
  // a 6 x 7 Jacobian give 13 x 13. The callee receives the matrix already sized.
  Eigen::MatrixXd inverse = Eigen::MatrixXd::Zero(model.nv + J.rows(), model.nv + J.rows());
  // The output matrix comes before damping in the C++ signature, though the Python function
  // returns it.
  computeKKTContactDynamicMatrixInverse(model, data, q, J, inverse, damping);
  return inverse;
}
// data is const here, so there is no guard as in the five functions above. Nothing is factorised
// either: J only gives the sizes and the blocks that go with the factorisation left by an earlier
// call.
Eigen::MatrixXd getKKTInverse(const Model& model, const Data& data, const Eigen::MatrixXd& J) {
  Eigen::MatrixXd inverse = Eigen::MatrixXd::Zero(model.nv + J.rows(), model.nv + J.rows());
  getKKTContactDynamicMatrixInverse(model, data, J, inverse);
  return inverse;
}

}  // namespace expose_contact_dynamics

void exposeContactDynamics() {
  using namespace expose_contact_dynamics;
  // Shared by the six functions, which have model and data as their first two arguments.
  const checked_mimic_not_supported<> refused;
  bp::def("forwardDynamics", &forwardDynamicsQ, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("tau"),
           bp::arg("constraint_jacobian"), bp::arg("constraint_drift"), bp::arg("damping") = 0),
          "Solves the constrained dynamics problem with contacts, puts the result in context::Data::ddq and return "
          "it. The contact forces are stored in data.lambda_c.\nNote: internally, velkor.computeAllTerms is "
          "called.");
  // The two forms never compete: with damping optional, this one takes five or six arguments and
  // the one with q and v takes seven or eight.
  bp::def("forwardDynamics", &forwardDynamicsNoQ, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("tau"), bp::arg("constraint_jacobian"),
           bp::arg("constraint_drift"), bp::arg("damping") = 0),
          "Solves the forward dynamics problem with contacts, puts the result in context::Data::ddq and return it. "
          "The contact forces are stored in data.lambda_c.\nNote: this function assumes that "
          "velkor.computeAllTerms has been called first.");
  // Here the counts overlap: this form takes five to seven arguments, the next four to six. For
  // (model, data, q, v_before, J) the next form is tried first, since it is registered last, but
  // its fifth argument is a double and a matrix does not convert, so the call ends up here.
  bp::def("impulseDynamics", &impulseDynamicsQ, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v_before"), bp::arg("constraint_jacobian"),
           bp::arg("restitution_coefficient") = 0, bp::arg("damping") = 0),
          "Solves the impact dynamics problem with contacts, store the result in context::Data::dq_after and return "
          "it. The contact impulses are stored in data.impulse_c.\nNote: internally, velkor.crba is called.");
  // A call such as (model, data, v_before, J, 0.5) matches here, with 0.5 as the restitution
  // coefficient and damping at 0.
  bp::def("impulseDynamics", &impulseDynamicsNoQ, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("v_before"), bp::arg("constraint_jacobian"),
           bp::arg("restitution_coefficient") = 0, bp::arg("damping") = 0),
          "Solves the impact dynamics problem with contacts, store the result in context::Data::dq_after and return "
          "it. The contact impulses are stored in data.impulse_c.\nNote: this function assumes that velkor.crba "
          "has been called first.");
  bp::def("computeKKTContactDynamicMatrixInverse", &computeKKTInverse, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("constraint_jacobian"), bp::arg("damping") = 0),
          "Computes the inverse of the constraint matrix [[M J^T], [J 0]].");
  bp::def("getKKTContactDynamicMatrixInverse", &getKKTInverse, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("constraint_jacobian")),
          "Computes the inverse of the constraint matrix [[M Jt], [J 0]].\n forwardDynamics or impulseDynamics must "
          "have been called first.\nNote: the constraint Jacobian should be the same that was provided to "
          "forwardDynamics or impulseDynamics.");
}

}  // namespace python
}  // namespace velkor
