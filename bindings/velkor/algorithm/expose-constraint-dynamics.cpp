// The vector classes of constraint models and datas, the Delassus dense operator, and the entry points of the
// constrained forward dynamics.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/contact-bindings.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/utils/std-vector.hpp"
#include "velkor/algorithm/constrained-dynamics.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {

typedef DelassusOperatorDense Dense;

Dense* makeDense(const Eigen::MatrixXd& matrix) { return new Dense(matrix); }
Eigen::MatrixXd denseTimes(const Dense& self, const Eigen::MatrixXd& other) { return self * other; }
Eigen::MatrixXd denseSolve(const Dense& self, const Eigen::MatrixXd& mat) { return self.solve(mat); }
void denseUpdateScalar(Dense& self, double mu) { self.updateDamping(mu); }
void denseUpdateVector(Dense& self, const Eigen::VectorXd& mus) { self.updateDamping(mus); }
double denseLargest(const Dense& self, bool reset, int max_it, double prec) {
  return self.computeLargestEigenValue(reset, max_it, prec);
}
double denseLowest(const Dense& self, bool reset, bool compute_largest, int max_it, double prec) {
  return self.computeLowestEigenValue(reset, compute_largest, max_it, prec);
}

Eigen::VectorXd constraintDynamicsDefault(const Model& model, Data& data, const Eigen::VectorXd& q,
                                          const Eigen::VectorXd& v, const Eigen::VectorXd& tau,
                                          const RigidConstraintModelVector& cms, RigidConstraintDataVector& cds) {
  return constraintDynamics(model, data, q, v, tau, cms, cds);
}
Eigen::VectorXd constraintDynamicsSettings(const Model& model, Data& data, const Eigen::VectorXd& q,
                                           const Eigen::VectorXd& v, const Eigen::VectorXd& tau,
                                           const RigidConstraintModelVector& cms, RigidConstraintDataVector& cds,
                                           ProximalSettings& settings) {
  return constraintDynamics(model, data, q, v, tau, cms, cds, settings);
}
void initConstraintDynamicsPy(const Model& model, Data& data, const RigidConstraintModelVector& cms) {
  initConstraintDynamics(model, data, cms);
}

}  // namespace

void exposeConstraintVectors() {
  exposeStdVector<RigidConstraintModelVector>("StdVec_RigidConstraintModel", "");
  exposeStdVector<RigidConstraintDataVector>("StdVec_RigidConstraintData", "");
}

void exposeDelassusOperators() {
  bp::class_<Dense>("DelassusOperatorDense", "Delassus Cholesky dense operator from a dense matrix.", bp::no_init)
      .def("__init__", bp::make_constructor(&makeDense, bp::default_call_policies(), bp::arg("matrix")),
           "Build from a given dense matrix")
      .def("__mul__", &denseTimes)
      .def("__matmul__", &denseTimes, (bp::arg("self"), bp::arg("other")),
           "Matrix multiplication between self and another matrix. Returns the result of Delassus * matrix.")
      .def("solve", &denseSolve, (bp::arg("self"), bp::arg("mat")),
           "Returns the solution x of Delassus * x = mat using the current decomposition of the Delassus matrix.")
      .def("computeLargestEigenValue", &denseLargest,
           (bp::arg("self"), bp::arg("reset") = true, bp::arg("max_it") = 10, bp::arg("prec") = 1e-8),
           "Compute the largest eigenvalue associated to the underlying Delassus matrix.")
      .def("computeLowestEigenValue", &denseLowest,
           (bp::arg("self"), bp::arg("reset") = true, bp::arg("compute_largest") = true, bp::arg("max_it") = 10,
            bp::arg("prec") = 1e-8),
           "Compute the lowest eigenvalue associated to the underlying Delassus matrix.")
      .def("updateDamping", &denseUpdateScalar, (bp::arg("self"), bp::arg("mu")),
           "Add a damping term to the diagonal of the Delassus matrix. The damping term should be positive.")
      .def("updateDamping", &denseUpdateVector, (bp::arg("self"), bp::arg("mus")),
           "Add a damping term to the diagonal of the Delassus matrix. The damping terms should be all positive.")
      .def("matrix", &Dense::matrix, bp::arg("self"), "Returns the Delassus expression as a dense matrix.")
      .def("inverse", &Dense::inverse, bp::arg("self"),
           "Returns the inverse of the Delassus expression as a dense matrix.")
      .def("size", &Dense::size, bp::arg("self"), "Returns the size of the decomposition.")
      .def("rows", &Dense::rows, bp::arg("self"), "Returns the number of rows.")
      .def("cols", &Dense::cols, bp::arg("self"), "Returns the number of columns.");
}

void exposeConstraintDynamicsEntryPoints() {
  const mimic_not_supported_function<> noMimic(0);
  bp::def("initConstraintDynamics", &initConstraintDynamicsPy, noMimic,
          (bp::arg("model"), bp::arg("data"), bp::arg("contact_models")),
          "This function allows to allocate the memory before hand for contact dynamics algorithms.\nThis allows to "
          "avoid online memory allocation when running these algorithms.");
  const char* doc =
      "Computes the forward dynamics with contact constraints according to a given list of Contact "
      "information.\nWhen using constraintDynamics for the first time, you should call first "
      "initConstraintDynamics to initialize the internal memory used in the algorithm.\nThis function returns "
      "joint acceleration of the system. The contact forces are stored in the list data.contact_forces.";
  bp::def("constraintDynamics", &constraintDynamicsSettings, noMimic,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("tau"), bp::arg("contact_models"),
           bp::arg("contact_datas"), bp::arg("prox_settings")),
          doc);
  bp::def("constraintDynamics", &constraintDynamicsDefault, noMimic,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("tau"), bp::arg("contact_models"),
           bp::arg("contact_datas")),
          doc);
}

}  // namespace python
}  // namespace velkor
