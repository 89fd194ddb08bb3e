// ContactCholeskyDecomposition (the factorisation of the constrained KKT matrix) and the Delassus operator it
// gives, DelassusCholeskyExpression, which refers to the decomposition and keeps its Python object alive.
#include <boost/python.hpp>

#include "bindings/common/keep-value.hpp"
#include "bindings/velkor/algorithm/contact-bindings.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/common/list-write-back.hpp"
#include "bindings/common/member-views.hpp"  // contact_datas may be a Python list, as for the functions
#include "velkor/algorithm/contact-cholesky.hpp"
#include "vexil/reinit.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_contact_cholesky {

// Short names for the two types bound here; Expression is nested in the decomposition class and is
// built from a const reference to it.
typedef ContactCholeskyDecomposition Cholesky;
typedef Cholesky::DelassusCholeskyExpression Expression;

// The decomposition is laid out by the model's tables, which must agree.
Cholesky* makeFromModels(const Model& model, const RigidConstraintModelVector& cms) {
  // Checked before the allocation: if the tables disagree and this raises, no decomposition has
  // been created and the Python object stays without a value.
  requireTablesAgree(model);
  // The Python instance takes ownership of this pointer through make_constructor.
  return new Cholesky(model, cms);
}
// Same check as with constraints. A plain bp::init<const Model&> would construct the decomposition
// without it, which is why both model constructors are factory functions.
Cholesky* makeFromModel(const Model& model) {
  requireTablesAgree(model);
  return new Cholesky(model);
}

// compute changes three arguments in place: the decomposition itself, data and the constraint
// datas. cds is therefore a mutable reference and the binding carries the write-back policy, so
// that entries of a Python list are updated too.
void computeScalar(Cholesky& self, const Model& model, Data& data, const RigidConstraintModelVector& cms,
                   RigidConstraintDataVector& cds, double mu) {
  self.compute(model, data, cms, cds, mu);
}
// Takes a vector of damping terms in place of one value. Apart from that the argument order is the
// same as in computeScalar, and the two must be kept in step since they share a Python name.
void computeVector(Cholesky& self, const Model& model, Data& data, const RigidConstraintModelVector& cms,
                   RigidConstraintDataVector& cds, const Eigen::VectorXd& mus) {
  self.compute(model, data, cms, cds, mus);
}
// Changes the damping of an existing decomposition without needing the model or the constraints
// again; compute has to come first so that there is a factorisation to update.
void updateScalar(Cholesky& self, double mu) { self.updateDamping(mu); }
void updateVector(Cholesky& self, const Eigen::VectorXd& mus) { self.updateDamping(mus); }
// Works on a const decomposition and returns a new matrix, so b is left as it was.
Eigen::MatrixXd solve(const Cholesky& self, const Eigen::MatrixXd& b) { return self.solve(b); }
// Returns a separate decomposition by value; Python owns the result, and it does not depend on the
// lifetime of self.
Cholesky massMatrixDecomposition(const Cholesky& self, const Model& model) {
  return self.getMassMatrixChoeslkyDecomposition(model);
}
// U, D and Dinv are handed out as copies. Writing dec.U[0, 1] = 5 in Python alters a temporary
// array and not the factorisation, and an array read earlier keeps its values after a new compute.
// Each read copies the whole member, so loops should hold it in a variable.
Eigen::MatrixXd getU(const Cholesky& self) { return self.U; }
Eigen::VectorXd getD(const Cholesky& self) { return self.D; }
Eigen::VectorXd getDinv(const Cholesky& self) { return self.Dinv; }
// Takes the Python object and not a const Cholesky&, because the lifetime ties below need the
// PyObject itself. With them, an expression stays usable even if the caller drops the last name of
// the decomposition.
bp::object getDelassus(bp::object self) {
  // Binds a reference to the value held inside self, without a copy; an object of another type
  // raises a TypeError here.
  const Cholesky& cholesky = bp::extract<const Cholesky&>(self);
  // The temporary Expression is copied into the Python object, and the copy refers to the same
  // decomposition. Building it from a local copy of the decomposition would leave it dangling on
  // return.
  bp::object expression{Expression(cholesky)};
  // The expression refers to the decomposition: it keeps the decomposition's Python object alive, and the
  // decomposition where it is across a new __init__ of its owner.
  if (!bp::objects::make_nurse_and_patient(expression.ptr(), self.ptr())) bp::throw_error_already_set();
  // Needed besides the tie above: that one holds the Python object, but a repeated __init__ could
  // still replace the C++ value inside it, and the expression points to that value.
  vexil::keepValueForLife(self.ptr());
  return expression;
}

// These wrappers repeat the forms used for the matrix-based Delassus operators, with results
// evaluated into new matrices.
Eigen::MatrixXd expressionTimes(const Expression& self, const Eigen::MatrixXd& other) { return self * other; }
Eigen::MatrixXd expressionSolve(const Expression& self, const Eigen::MatrixXd& mat) { return self.solve(mat); }
// self is a non-const reference here, unlike in the product and the solve, since damping changes
// state.
void expressionUpdateScalar(Expression& self, double mu) { self.updateDamping(mu); }
void expressionUpdateVector(Expression& self, const Eigen::VectorXd& mus) { self.updateDamping(mus); }
double largest(const Expression& self, bool reset, int max_it, double prec) {
  return self.computeLargestEigenValue(reset, max_it, prec);
}
// The order is reset, compute_largest, max_it, prec; the extra flag shifts max_it by one place
// compared with largest, so the keyword list in the binding has to follow this signature.
double lowest(const Expression& self, bool reset, bool compute_largest, int max_it, double prec) {
  return self.computeLowestEigenValue(reset, compute_largest, max_it, prec);
}

}  // namespace expose_contact_cholesky

// The decomposition is registered first, then the expression. Signatures of both classes mention
// each other, but these are resolved when a Python call is made, so only the registration of the
// reinit hook has to be watched when moving code.
void exposeContactCholesky() {
  using namespace expose_contact_cholesky;
  // Index 1 is where model stands in the method compute, after self at 0. The free functions of
  // the constrained dynamics use 0 for the same policy.
  const mimic_not_supported_function<WriteBackLists<>> noMimicWriteBack(1);
  vexil::keepOldValueOnReinit<Cholesky>();  // Delassus expressions keep its address
  // no_init suppresses the implicit default constructor so that it can be added with its own
  // docstring; the three constructors are told apart by zero, one or two arguments. For compute,
  // the vector overload is registered last and tried first: a call without damping fails there,
  // because mus has no default, and falls back to the scalar overload with mu = 0. The static_cast
  // picks the overload of getOperationalSpaceInertiaMatrix that takes no argument and returns a
  // matrix by value.
  bp::class_<Cholesky>("ContactCholeskyDecomposition", "Contact information container for contact dynamic algorithms.",
                       bp::no_init)
      .def(bp::init<>(bp::arg("self"), "Default constructor."))
      .def("__init__", bp::make_constructor(&makeFromModel, bp::default_call_policies(), bp::arg("model")),
           "Constructor from a model.")
      .def("__init__",
           bp::make_constructor(&makeFromModels, bp::default_call_policies(),
                                (bp::arg("model"), bp::arg("contact_models"))),
           "Constructor from a model and a collection of RigidConstraintModels.")
      .add_property("U", &getU, "")
      .add_property("D", &getD, "")
      .add_property("Dinv", &getDinv, "")
      .def("size", &Cholesky::size, bp::arg("self"), "Size of the decomposition.")
      .def("constraintDim", &Cholesky::constraintDim, bp::arg("self"),
           "Returns the total dimension of the constraints contained in the Cholesky factorization.")
      .def("numContacts", &Cholesky::numContacts, bp::arg("self"),
           "Returns the number of contacts associated to this decomposition.")
      .def("matrix", &Cholesky::matrix, bp::arg("self"), "Returns the matrix resulting from the decomposition.")
      .def("compute", &computeScalar, noMimicWriteBack,
           (bp::arg("self"), bp::arg("model"), bp::arg("data"), bp::arg("contact_models"), bp::arg("contact_datas"),
            bp::arg("mu") = 0.),
           "Computes the Cholesky decompostion of the augmented matrix containing the KKT matrix\nrelated to the "
           "system mass matrix and the Jacobians of the contact patches contained in\nthe vector of "
           "RigidConstraintModel named contact_models. The decomposition is regularized with a factor mu.")
      .def("compute", &computeVector, noMimicWriteBack,
           (bp::arg("self"), bp::arg("model"), bp::arg("data"), bp::arg("contact_models"), bp::arg("contact_datas"),
            bp::arg("mus")),
           "Computes the Cholesky decompostion of the augmented matrix containing the KKT matrix\nrelated to the "
           "system mass matrix and the Jacobians of the contact patches contained in\nthe vector of "
           "RigidConstraintModel named contact_models. The decomposition is regularized with a factor mu.")
      .def("updateDamping", &updateScalar, (bp::arg("self"), bp::arg("mu")),
           "Update the damping term on the upper left block part of the KKT matrix. The damping term should be "
           "positive.")
      .def("updateDamping", &updateVector, (bp::arg("self"), bp::arg("mus")),
           "Update the damping terms on the upper left block part of the KKT matrix. The damping terms should be "
           "all positives.")
      .def("getInverseOperationalSpaceInertiaMatrix", &Cholesky::getInverseOperationalSpaceInertiaMatrix,
           bp::arg("self"),
           "Returns the Inverse of the Operational Space Inertia Matrix resulting from the decomposition.")
      .def("getOperationalSpaceInertiaMatrix",
           static_cast<Cholesky::MatrixXs (Cholesky::*)() const>(&Cholesky::getOperationalSpaceInertiaMatrix),
           bp::arg("self"), "Returns the Operational Space Inertia Matrix resulting from the decomposition.")
      .def("getInverseMassMatrix", &Cholesky::getInverseMassMatrix, bp::arg("self"),
           "Returns the inverse of the Joint Space Inertia Matrix or \"mass matrix\".")
      .def("solve", &solve, (bp::arg("self"), bp::arg("matrix")),
           "Computes the solution of \f$ A x = b \f$ where self corresponds to the Cholesky decomposition of A.")
      .def("inverse", &Cholesky::inverse, bp::arg("self"),
           "Returns the inverse matrix resulting from the decomposition.")
      .def("getMassMatrixChoeslkyDecomposition", &massMatrixDecomposition, mimic_not_supported_function<>(1),
           bp::arg("self"),
           "Retrieves the Cholesky decomposition of the Mass Matrix contained in the current decomposition.")
      .def("getDelassusCholeskyExpression", &getDelassus, bp::arg("self"),
           "Returns the Cholesky decomposition expression associated to the underlying Delassus matrix.")
      .def(bp::self == bp::self)
      .def(bp::self != bp::self)
      .def(defCopyable<Cholesky>());

  // An expression built directly needs the same protection as one from getDelassus; here
  // KeepWardValue<1, 2> gives it, 1 being the new expression and 2 the decomposition. cholesky()
  // returns a reference and not a copy: its result keeps the expression alive, which in turn keeps
  // the decomposition alive, so dropping either of these last two would leave that result pointing
  // to freed memory.
  bp::class_<Expression>("DelassusCholeskyExpression",
                         "Delassus Cholesky expression associated to a given ContactCholeskyDecomposition object.",
                         bp::no_init)
      .def(bp::init<const Cholesky&>((bp::arg("self"), bp::arg("cholesky_decomposition")),
                                     "Build from a given ContactCholeskyDecomposition object.")
               [KeepWardValue<1, 2>()])
      .def("cholesky", &Expression::cholesky, bp::return_internal_reference<>(), bp::arg("self"),
           "Returns the Constraint Cholesky decomposition associated to this DelassusCholeskyExpression.")
      .def("__mul__", &expressionTimes)
      .def("__matmul__", &expressionTimes, (bp::arg("self"), bp::arg("other")),
           "Matrix multiplication between self and another matrix. Returns the result of Delassus * matrix.")
      .def("solve", &expressionSolve, (bp::arg("self"), bp::arg("mat")),
           "Returns the solution x of Delassus * x = mat using the current decomposition of the Delassus matrix.")
      .def("computeLargestEigenValue", &largest,
           (bp::arg("self"), bp::arg("reset") = true, bp::arg("max_it") = 10, bp::arg("prec") = 1e-8),
           "Compute the largest eigenvalue associated to the underlying Delassus matrix.")
      .def("computeLowestEigenValue", &lowest,
           (bp::arg("self"), bp::arg("reset") = true, bp::arg("compute_largest") = true, bp::arg("max_it") = 10,
            bp::arg("prec") = 1e-8),
           "Compute the lowest eigenvalue associated to the underlying Delassus matrix.")
      .def("updateDamping", &expressionUpdateScalar, (bp::arg("self"), bp::arg("mu")),
           "Add a damping term to the diagonal of the Delassus matrix. The damping term should be positive.")
      .def("updateDamping", &expressionUpdateVector, (bp::arg("self"), bp::arg("mus")),
           "Add a damping term to the diagonal of the Delassus matrix. The damping terms should be all positive.")
      .def("matrix", &Expression::matrix, bp::arg("self"), "Returns the Delassus expression as a dense matrix.")
      .def("inverse", &Expression::inverse, bp::arg("self"),
           "Returns the inverse of the Delassus expression as a dense matrix.")
      .def("size", &Expression::size, bp::arg("self"), "Returns the size of the decomposition.")
      .def("rows", &Expression::rows, bp::arg("self"), "Returns the number of rows.")
      .def("cols", &Expression::cols, bp::arg("self"), "Returns the number of columns.");
}

}  // namespace python
}  // namespace velkor
