// The vector classes of constraint models and datas, the Delassus dense operator, and the entry points of the
// constrained forward dynamics.
#include <boost/python.hpp>

#include "bindings/velkor/multibody/expose-data.hpp"
#include "bindings/velkor/algorithm/constraint-vector-hooks.hpp"
#include "bindings/velkor/algorithm/contact-bindings.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/algorithm/constrained-dynamics.hpp"
#include "vexil/scipy-sparse.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_constraint_dynamics {

typedef DelassusOperatorDense Dense;
typedef DelassusOperatorSparse Sparse;

// Factory for make_constructor: the raw pointer passes to the Python instance, which owns and
// deletes the operator.
Dense* makeDense(const Eigen::MatrixXd& matrix) { return new Dense(matrix); }
Sparse* makeSparse(const vexil::SparseMatrixXd& matrix) { return new Sparse(matrix); }

// The MatrixXd return type evaluates the product before returning, so Python receives a matrix
// with its own storage, tied neither to the operator nor to the operand.
template <typename Operator>
Eigen::MatrixXd delassusTimes(const Operator& self, const Eigen::MatrixXd& other) { return self * other; }
// As with the product, the solution is a new matrix; the right-hand side is const and stays as the
// caller passed it.
template <typename Operator>
Eigen::MatrixXd delassusSolve(const Operator& self, const Eigen::MatrixXd& mat) { return self.solve(mat); }
// The scalar and the vector form have separate names, so taking their address is unambiguous; both
// are then registered under the one Python name updateDamping.
template <typename Operator>
void delassusUpdateScalar(Operator& self, double mu) { self.updateDamping(mu); }
template <typename Operator>
void delassusUpdateVector(Operator& self, const Eigen::VectorXd& mus) { self.updateDamping(mus); }
template <typename Operator>
double delassusLargest(const Operator& self, bool reset, int max_it, double prec) {
  // Arguments go on by position, in the order reset, max_it, prec; the keyword list in
  // defDelassusMembers must keep the same order.
  return self.computeLargestEigenValue(reset, max_it, prec);
}
template <typename Operator>
double delassusLowest(const Operator& self, bool reset, bool compute_largest, int max_it, double prec) {
  // compute_largest sits between reset and max_it, unlike in the call for the largest eigenvalue.
  // From Python, computeLargestEigenValue(True, 20) sets max_it to 20, while
  // computeLowestEigenValue(True, 20) turns 20 into compute_largest = true and leaves max_it at
  // 10. Pass these by keyword.
  return self.computeLowestEigenValue(reset, compute_largest, max_it, prec);
}
// The sparse operator hands out sparse matrices (SciPy's, through the bridge's converter).
vexil::SparseMatrixXd sparseMatrix(const Sparse& self) { return self.matrix(); }
vexil::SparseMatrixXd sparseInverse(const Sparse& self) { return self.inverse(); }

/// The members the Delassus operators given by a matrix share; `matrix` and `inverse` give the operator's
/// own matrix type (dense or sparse).
template <typename Operator, typename Class, typename MatrixGetter>
void defDelassusMembers(Class& cl, MatrixGetter matrix, MatrixGetter inverse) {
  // Both getters share the one template parameter MatrixGetter, so they must have exactly the same
  // type: two member pointers for the dense operator, two free functions for the sparse one.
  // Boost.Python tries overloads from the last registered to the first, so updateDamping is
  // matched against a vector before a scalar.
  cl.def("__mul__", &delassusTimes<Operator>)
      .def("__matmul__", &delassusTimes<Operator>, (bp::arg("self"), bp::arg("other")),
           "Matrix multiplication between self and another matrix. Returns the result of Delassus * matrix.")
      .def("solve", &delassusSolve<Operator>, (bp::arg("self"), bp::arg("mat")),
           "Returns the solution x of Delassus * x = mat using the current decomposition of the Delassus matrix.")
      .def("computeLargestEigenValue", &delassusLargest<Operator>,
           (bp::arg("self"), bp::arg("reset") = true, bp::arg("max_it") = 10, bp::arg("prec") = 1e-8),
           "Compute the largest eigenvalue associated to the underlying Delassus matrix.")
      .def("computeLowestEigenValue", &delassusLowest<Operator>,
           (bp::arg("self"), bp::arg("reset") = true, bp::arg("compute_largest") = true, bp::arg("max_it") = 10,
            bp::arg("prec") = 1e-8),
           "Compute the lowest eigenvalue associated to the underlying Delassus matrix.")
      .def("updateDamping", &delassusUpdateScalar<Operator>, (bp::arg("self"), bp::arg("mu")),
           "Add a damping term to the diagonal of the Delassus matrix. The damping term should be positive.")
      .def("updateDamping", &delassusUpdateVector<Operator>, (bp::arg("self"), bp::arg("mus")),
           "Add a damping term to the diagonal of the Delassus matrix. The damping terms should be all positive.")
      .def("matrix", matrix, bp::arg("self"), "Returns the Delassus expression as a dense matrix.")
      .def("inverse", inverse, bp::arg("self"), "Returns the inverse of the Delassus expression as a dense matrix.")
      .def("size", &Operator::size, bp::arg("self"), "Returns the size of the decomposition.")
      .def("rows", &Operator::rows, bp::arg("self"), "Returns the number of rows.")
      .def("cols", &Operator::cols, bp::arg("self"), "Returns the number of columns.");
}

// Variant without proximal settings, for the seven-argument call. The acceleration is returned by
// value, so a later call with the same data leaves an earlier result unchanged; cds is a mutable
// reference because the algorithm works in the constraint datas.
Eigen::VectorXd constraintDynamicsDefault(const Model& model, Data& data, const Eigen::VectorXd& q,
                                          const Eigen::VectorXd& v, const Eigen::VectorXd& tau,
                                          const RigidConstraintModelVector& cms, RigidConstraintDataVector& cds) {
  // Named local on purpose: it lives until the function returns, whereas an unnamed temporary
  // would be destroyed before the next line ran.
  const DataViewsGuard guard(data);
  return constraintDynamics(model, data, q, v, tau, cms, cds);
}
// settings is a non-const reference, so the caller has to pass an existing ProximalSettings
// object, and whatever the algorithm writes to it is visible in Python afterwards. This is why the
// binding gives prox_settings no default value.
Eigen::VectorXd constraintDynamicsSettings(const Model& model, Data& data, const Eigen::VectorXd& q,
                                           const Eigen::VectorXd& v, const Eigen::VectorXd& tau,
                                           const RigidConstraintModelVector& cms, RigidConstraintDataVector& cds,
                                           ProximalSettings& settings) {
  const DataViewsGuard guard(data);
  return constraintDynamics(model, data, q, v, tau, cms, cds, settings);
}
// Takes the constraint models but no constraint datas: what it prepares is kept in data. The same
// data must then be handed to constraintDynamics.
void initConstraintDynamicsPy(const Model& model, Data& data, const RigidConstraintModelVector& cms) {
  const DataViewsGuard guard(data);
  initConstraintDynamics(model, data, cms);
}

}  // namespace expose_constraint_dynamics

// Has to run after Data has been exposed, since the Matrix6 vector is linked to the class
// registered there.
void exposeConstraintVectors() {
  using namespace expose_constraint_dynamics;
  // These three take the member set of the standard-allocator vectors (`id`, `reserve`, "std::vector" in the
  // `tolist` docstring) although they allocate aligned. The propagator lists of the constraint datas are the
  // class StdVec_Matrix6 that Data registered: it is linked, not created again, and gains `reserve` and a
  // `tolist` giving copies in front of its own; the name "StdVec_Matrix6_" is bound nowhere.
  StdVectorPythonVisitor<Data::Matrix6Vector, true, true>::expose("StdVec_Matrix6_", "");
  StdVectorPythonVisitor<RigidConstraintModelVector, false, true>::expose("StdVec_RigidConstraintModel", "");
  StdVectorPythonVisitor<RigidConstraintDataVector, false, true>::expose("StdVec_RigidConstraintData", "");
}

void exposeDelassusOperators() {
  using namespace expose_constraint_dynamics;
  // no_init drops the automatic default constructor, so an operator can be created from Python
  // only through the __init__ added next, from a matrix.
  bp::class_<Dense> dense("DelassusOperatorDense", "Delassus Cholesky dense operator from a dense matrix.",
                          bp::no_init);
  // The keyword list names only the factory's own parameter; make_constructor supplies self, so
  // adding it here would give one keyword too many.
  dense.def("__init__", bp::make_constructor(&makeDense, bp::default_call_policies(), bp::arg("matrix")),
            "Build from a given dense matrix");
  // Operator is given explicitly because it appears in no parameter type; Class and MatrixGetter
  // are deduced from the arguments.
  defDelassusMembers<Dense>(dense, &Dense::matrix, &Dense::inverse);

  // noncopyable keeps Boost.Python from registering a by-value conversion, which would need a copy
  // constructor. A function returning Sparse by value could therefore not be bound without
  // changing this.
  bp::class_<Sparse, boost::noncopyable> sparse(
      "DelassusOperatorSparse", "Delassus Cholesky sparse operator from a sparse matrix.", bp::no_init);
  sparse.def("__init__", bp::make_constructor(&makeSparse, bp::default_call_policies(), bp::arg("matrix")),
             "Build from a given sparse matrix");
  // The free getters replace the member functions here so that the result is a concrete
  // SparseMatrixXd, the type the converter handles.
  defDelassusMembers<Sparse>(sparse, &sparseMatrix, &sparseInverse);
}

void exposeConstraintDynamicsEntryPoints() {
  using namespace expose_constraint_dynamics;
  // The 0 is the position of model among the arguments of these free functions; a function with
  // model elsewhere needs another index.
  const mimic_not_supported_function<> noMimic(0);
  bp::def("initConstraintDynamics", &initConstraintDynamicsPy, noMimic,
          (bp::arg("model"), bp::arg("data"), bp::arg("contact_models")),
          "This function allows to allocate the memory before hand for contact dynamics algorithms.\nThis allows to "
          "avoid online memory allocation when running these algorithms.");
  // One text serves both overloads below, so an edit must hold with and without prox_settings.
  const char* doc =
      "Computes the forward dynamics with contact constraints according to a given list of Contact "
      "information.\nWhen using constraintDynamics for the first time, you should call first "
      "initConstraintDynamics to initialize the internal memory used in the algorithm.\nThis function returns "
      "joint acceleration of the system. The contact forces are stored in the list data.contact_forces.";
  // The two overloads differ in argument count, eight here and seven below, and have no defaults.
  // A call can thus match only one, whatever the registration order.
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
