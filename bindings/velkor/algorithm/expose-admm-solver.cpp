// ADMMContactSolver, the cone-wise functions of stacked contact vectors, SolverStats and PowerIterationAlgo.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/contact-solver-members.hpp"
#include "bindings/velkor/utils/optional.hpp"
#include "bindings/common/member-references.hpp"
#include "bindings/common/member-views.hpp"
#include "velkor/algorithm/contact-solvers.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_admm_solver {

typedef ADMMContactSolver Solver;
typedef Solver::SolverStats SolverStats;
typedef Solver::PowerIterationAlgo PowerIteration;

// The solver's parts by reference: each finds its part in the value that the solver holds at each use.
bp::object powerIteration(bp::back_reference<Solver&> self) {
  // The back reference carries the Python solver along with the C++ one, so the returned part can
  // be tied to the object that holds it.
  return memberReference(self, self.get().getPowerIterationAlgo());
}
bp::object stats(bp::back_reference<Solver&> self) {
  return memberReference(self, self.get().getStats());
}
// An empty optional stands for no initial guess. The view is read-only, so a solve does not write
// its result into the caller's starting vector; results are fetched through getPrimalSolution and
// getDualSolution.
typedef boost::optional<Eigen::Ref<const Eigen::VectorXd>> OptionalVector;
// The expression type is nested in the Cholesky decomposition; the alias lets it serve as a
// template argument beside the two operator classes.
typedef ContactCholeskyDecomposition::DelassusCholeskyExpression DelassusCholeskyExpression;

// One template covers the three kinds of Delassus operator. The operator is taken by non-const
// reference, so the call needs an existing Python object of exactly that C++ type or a derived
// one, and the library is free to modify it.
template <typename Operator>
bool solve(Solver& self, Operator& delassus, const Eigen::VectorXd& g, const CoulombFrictionConeVector& cones,
           const Eigen::VectorXd& R, OptionalVector primal_solution, OptionalVector dual_solution,
           bool compute_largest_eigen_values, bool stat_record) {
  // The solver's bool is handed to Python as it is. The solutions and statistics stay inside the
  // solver and are read afterwards through its getters.
  return self.solve(delassus, g, cones, R, primal_solution, dual_solution, compute_largest_eigen_values, stat_record);
}

/// A read-only view of a vector of the solver that keeps the solver alive (without shared memory, a copy of
/// the caller's own).
bp::object readOnlyView(const Eigen::VectorXd& vector, bp::object owner) {
  // The vector must belong to the very solver that owner wraps, because owner is what keeps its
  // storage alive. The final false makes the array read-only.
  return memberToNumpy<Eigen::VectorXd>(owner.ptr(), bp::extract<Solver&>(owner)(), vector, false);
}
// Takes a bp::object instead of a Solver& because readOnlyView needs the Python object as the
// owner; the C++ solver is then extracted from it.
bp::object primalSolution(bp::object self) {
  return readOnlyView(bp::extract<Solver&>(self)().getPrimalSolution(), self);
}
// Same route as primalSolution, applied to the dual vector.
bp::object dualSolution(bp::object self) { return readOnlyView(bp::extract<Solver&>(self)().getDualSolution(), self); }

// Returns a new vector and leaves the input unchanged. The functions below that yield a vector
// follow the same pattern: check the size, allocate, let the library fill the result.
Eigen::VectorXd coneProjection(const CoulombFrictionConeVector& cones, const Eigen::VectorXd& forces) {
  // Each cone owns three consecutive entries, so two cones need a vector of 6. The check precedes
  // the allocation and the library call, which walks the vector cone by cone.
  velkor::internal::checkStackedSize(cones, forces.size(), "forces.size() is different from 3 * cones.size()");
  // The storage is uninitialised until computeConeProjection writes it, so every entry has to be
  // covered by a cone. With no cones and an empty vector the result is empty.
  Eigen::VectorXd res(forces.size());
  computeConeProjection(cones, forces, res);
  return res;
}
// Counterpart of coneProjection for the dual cones, applied to velocities; the error message names
// that argument.
Eigen::VectorXd dualConeProjection(const CoulombFrictionConeVector& cones, const Eigen::VectorXd& velocities) {
  velkor::internal::checkStackedSize(cones, velocities.size(), "velocities.size() is different from 3 * cones.size()");
  Eigen::VectorXd res(velocities.size());
  computeDualConeProjection(cones, velocities, res);
  return res;
}
// Yields a single number, so there is no result vector to allocate; the size rule is the same.
double primalFeasibility(const CoulombFrictionConeVector& cones, const Eigen::VectorXd& forces) {
  velkor::internal::checkStackedSize(cones, forces.size(), "forces.size() is different from 3 * cones.size()");
  return computePrimalFeasibility(cones, forces);
}
double reprojectionError(const CoulombFrictionConeVector& cones, const Eigen::VectorXd& forces,
                         const Eigen::VectorXd& velocities) {
  // The two vectors are checked separately so that the message tells which one has the wrong size.
  // For two cones, forces of 6 and velocities of 3 pass this line and are refused by the next.
  velkor::internal::checkStackedSize(cones, forces.size(), "forces.size() is different from 3 * cones.size()");
  velkor::internal::checkStackedSize(cones, velocities.size(), "velocities.size() is different from 3 * cones.size()");
  return computeReprojectionError(cones, forces, velocities);
}
// The shift has the length of velocities, three entries per cone, and is returned as a separate
// vector instead of being added to the input.
Eigen::VectorXd complementarityShift(const CoulombFrictionConeVector& cones, const Eigen::VectorXd& velocities) {
  velkor::internal::checkStackedSize(cones, velocities.size(), "velocities.size() is different from 3 * cones.size()");
  Eigen::VectorXd res(velocities.size());
  computeComplementarityShift(cones, velocities, res);
  return res;
}

// The eigenvectors as tracked views (member-views.hpp): a value of another size gives a vector new storage.
bp::object principalVector(bp::back_reference<PowerIteration&> self) {
  // The back reference serves as the owner of the array. Unlike the solver's solutions, this
  // vector also has a setter, so its storage can be replaced from Python.
  return memberToNumpy<Eigen::VectorXd>(self, self.get().principal_eigen_vector);
}
bp::object lowestVector(bp::back_reference<PowerIteration&> self) {
  return memberToNumpy<Eigen::VectorXd>(self, self.get().lowest_eigen_vector);
}
// Goes through setMemberArray instead of a plain assignment. Assigning 9 values to a vector of 6
// makes Eigen reallocate, and an array that Python still holds on the old storage would then point
// to freed memory.
void setPrincipalVector(PowerIteration& self, const Eigen::VectorXd& value) {
  setMemberArray<PowerIteration, Eigen::VectorXd, &PowerIteration::principal_eigen_vector>(self, value);
}
// Follows the same rule as setPrincipalVector; the member pointer given as template argument
// selects which vector is replaced.
void setLowestVector(PowerIteration& self, const Eigen::VectorXd& value) {
  setMemberArray<PowerIteration, Eigen::VectorXd, &PowerIteration::lowest_eigen_vector>(self, value);
}
// Fixes the matrix type to a dense MatrixXd, which gives Boost.Python one concrete signature to
// convert arguments for.
void run(PowerIteration& self, const Eigen::MatrixXd& mat) { self.run(mat); }
// The flag has no C++ default here; the registration supplies true when Python omits it.
void lowest(PowerIteration& self, const Eigen::MatrixXd& mat, bool compute_largest) {
  self.lowest(mat, compute_largest);
}
// Acts as the Python constructor. The signed 64-bit size lets a negative number arrive as such and
// be refused with a ValueError: -1 stops here, before Eigen is asked for vectors of that length,
// while 0 is accepted.
PowerIteration* makePowerIteration(long long size, int max_it, double rel_tol) {
  if (size < 0) throw std::invalid_argument("size should be non-negative.");
  // The raw pointer is handed to make_constructor, which gives its ownership to the Python
  // instance.
  return new PowerIteration(Eigen::Index(size), max_it, rel_tol);
}

// Each instantiation adds one more overload of solve to the class, so supporting another operator
// type takes one more call in exposeADMMContactSolver.
template <typename Operator>
void defSolve(bp::class_<Solver>& cl) {
  // The two guesses default to None, which must convert to an empty OptionalVector. Operator
  // cannot be deduced from the arguments of defSolve, so callers name it explicitly.
  cl.def("solve", &solve<Operator>,
         (bp::arg("self"), bp::arg("delassus"), bp::arg("g"), bp::arg("cones"), bp::arg("R"),
          bp::arg("primal_solution") = bp::object(), bp::arg("dual_solution") = bp::object(),
          bp::arg("compute_largest_eigen_values") = true, bp::arg("stat_record") = false),
         "Solve the constrained conic problem, starting from the optional initial guess.");
}

}  // namespace expose_admm_solver

// Registers the solver first, then the cone functions, then the classes of the solver's parts.
// Those parts may come after getStats and getPowerIterationAlgo are defined, because their Python
// classes are looked up when the getters are called.
void exposeADMMContactSolver() {
  using namespace expose_admm_solver;
  // problem_dim is the one argument without a default, so ADMMContactSolver(6) is a complete call.
  // The class is not marked noncopyable, so the solver type has to remain copy constructible.
  bp::class_<Solver> cl("ADMMContactSolver",
                        "Alternating Direction Method of Multi-pliers solver for contact dynamics.",
                        bp::init<int, double, double, double, double, double, int>(
                            (bp::arg("self"), bp::arg("problem_dim"), bp::arg("mu_prox") = 1e-6, bp::arg("tau") = 0.5,
                             bp::arg("rho_power") = 0.2, bp::arg("rho_power_factor") = 0.05,
                             bp::arg("ratio_primal_dual") = 10.0, bp::arg("max_it_largest_eigen_value_solver") = 20),
                            "Default constructor."));
  // Adds the shared accessors directly to this class, with the solver type named so that self
  // converts to ADMMContactSolver.
  defContactSolverBaseMembers<Solver>(cl);
  // The three overloads have the same argument list apart from delassus, whose type decides.
  // Boost.Python tries the last registered first: sparse, then dense, then the Cholesky
  // expression.
  defSolve<DelassusCholeskyExpression>(cl);
  defSolve<DelassusOperatorDense>(cl);
  defSolve<DelassusOperatorSparse>(cl);
  // The scalar accessors are bound to the solver's members directly, since they pass plain values.
  // The solutions, the statistics and the power iteration go through the functions above because
  // they refer to storage inside the solver. computeRho and computeRhoPower become static methods,
  // callable without a solver; staticmethod has to follow the def of its name.
  cl.def("setRho", &Solver::setRho, (bp::arg("self"), bp::arg("rho")), "Set the ADMM penalty value.")
      .def("getRho", &Solver::getRho, bp::arg("self"), "Get the ADMM penalty value.")
      .def("setRhoPower", &Solver::setRhoPower, (bp::arg("self"), bp::arg("rho_power")),
           "Set the power associated to the problem conditionning.")
      .def("getRhoPower", &Solver::getRhoPower, bp::arg("self"), "Get the power associated to the problem conditionning.")
      .def("setRhoPowerFactor", &Solver::setRhoPowerFactor, (bp::arg("self"), bp::arg("rho_power_factor")),
           "Set the power factor associated to the problem conditionning.")
      .def("getRhoPowerFactor", &Solver::getRhoPowerFactor, bp::arg("self"),
           "Get the power factor associated to the problem conditionning.")
      .def("setTau", &Solver::setTau, (bp::arg("self"), bp::arg("tau")), "Set the tau linear scaling factor.")
      .def("getTau", &Solver::getTau, bp::arg("self"), "Get the tau linear scaling factor.")
      .def("setProximalValue", &Solver::setProximalValue, (bp::arg("self"), bp::arg("mu")), "Set the proximal value.")
      .def("getProximalValue", &Solver::getProximalValue, bp::arg("self"), "Get the proximal value.")
      .def("setRatioPrimalDual", &Solver::setRatioPrimalDual, (bp::arg("self"), bp::arg("ratio_primal_dual")),
           "Set the primal/dual ratio.")
      .def("getRatioPrimalDual", &Solver::getRatioPrimalDual, bp::arg("self"), "Get the primal/dual ratio.")
      .def("getPrimalSolution", &primalSolution, bp::arg("self"), "Returns the primal solution of the problem.")
      .def("getDualSolution", &dualSolution, bp::arg("self"), "Returns the dual solution of the problem.")
      .def("getCholeskyUpdateCount", &Solver::getCholeskyUpdateCount, bp::arg("self"),
           "Returns the number of updates of the Cholesky factorization due to rho updates.")
      .def("computeRho", &Solver::computeRho, (bp::arg("L"), bp::arg("m"), bp::arg("rho_power")),
           "Compute the penalty ADMM value from the current largest and lowest eigenvalues and the scaling spectral "
           "factor.")
      .staticmethod("computeRho")
      .def("computeRhoPower", &Solver::computeRhoPower, (bp::arg("L"), bp::arg("m"), bp::arg("rho")),
           "Compute the  scaling spectral factor of the ADMM penalty term from the current largest and lowest "
           "eigenvalues and the ADMM penalty term.")
      .staticmethod("computeRhoPower")
      .def("getPowerIterationAlgo", &powerIteration, bp::arg("self"))
      .def("getStats", &stats, bp::arg("self"));

  // The cone functions are registered in the current module scope, not on the solver class, so
  // they can be used without creating a solver.
  bp::def("computeConeProjection", &coneProjection, (bp::arg("cones"), bp::arg("forces")),
          "Project a vector on the cartesian product of cones.");
  bp::def("computeDualConeProjection", &dualConeProjection, (bp::arg("cones"), bp::arg("velocities")),
          "Project a vector on the cartesian product of dual cones.");
  bp::def("computePrimalFeasibility", &primalFeasibility, (bp::arg("cones"), bp::arg("forces")),
          "Compute the primal feasibility.");
  // Python passes forces before velocities, the same order in which reprojectionError hands them
  // to the library.
  bp::def("computeReprojectionError", &reprojectionError, (bp::arg("cones"), bp::arg("forces"), bp::arg("velocities")),
          "Compute the reprojection error.");
  bp::def("computeComplementarityShift", &complementarityShift, (bp::arg("cones"), bp::arg("velocities")),
          "Compute the complementarity shift associated to the De Saxé function.");

  // The statistics vectors are properties with a getter and no setter, so Python cannot replace
  // them with other objects; it and cholesky_update_count are read-only too. Instances come from
  // getStats or are created directly with max_it.
  bp::class_<SolverStats>("SolverStats", "",
                          bp::init<int>((bp::arg("self"), bp::arg("max_it")), "Default constructor"))
      .def("reset", &SolverStats::reset, bp::arg("self"), "Reset the stasts.")
      .def("size", &SolverStats::size, bp::arg("self"), "Size of the vectors stored in the structure.")
      .add_property("primal_feasibility",
                    &referenceGetter<&SolverStats::primal_feasibility>)
      .add_property("dual_feasibility", &referenceGetter<&SolverStats::dual_feasibility>)
      .add_property("dual_feasibility_ncp",
                    &referenceGetter<&SolverStats::dual_feasibility_ncp>)
      .add_property("complementarity", &referenceGetter<&SolverStats::complementarity>)
      .add_property("rho", &referenceGetter<&SolverStats::rho>)
      .def_readonly("it", &SolverStats::it, "Number of iterations performed by the algorithm.")
      .def_readonly("cholesky_update_count", &SolverStats::cholesky_update_count,
                    "Number of Cholesky updates performed by the algorithm.");

  // The class starts without a C++ constructor because __init__ has to go through
  // makePowerIteration and its size check; declaring bp::init directly would bypass it. Python can
  // set max_it, rel_tol and the two eigenvectors, whereas the eigenvalues, the convergence
  // criterion and the iteration count are outputs and stay read-only.
  bp::class_<PowerIteration>("PowerIterationAlgo", "", bp::no_init)
      .def("__init__",
           bp::make_constructor(&makePowerIteration, bp::default_call_policies(),
                                (bp::arg("size"), bp::arg("max_it") = 10, bp::arg("rel_tol") = 1e-8)),
           "Default constructor")
      .def("run", &run, (bp::arg("self"), bp::arg("mat")))
      .def("lowest", &lowest, (bp::arg("self"), bp::arg("mat"), bp::arg("compute_largest") = true))
      .def("reset", &PowerIteration::reset, bp::arg("self"))
      .add_property("principal_eigen_vector", &principalVector, &setPrincipalVector)
      .add_property("lowest_eigen_vector", &lowestVector, &setLowestVector)
      .def_readwrite("max_it", &PowerIteration::max_it)
      .def_readwrite("rel_tol", &PowerIteration::rel_tol)
      .def_readonly("largest_eigen_value", &PowerIteration::largest_eigen_value)
      .def_readonly("lowest_eigen_value", &PowerIteration::lowest_eigen_value)
      .def_readonly("convergence_criteria", &PowerIteration::convergence_criteria)
      .def_readonly("it", &PowerIteration::it);
}

}  // namespace python
}  // namespace velkor
