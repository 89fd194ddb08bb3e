// The contact solvers: the projected Gauss-Seidel solver first, then the ADMM solver with its module functions.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/algorithm/contact-solver-members.hpp"
#include "velkor/algorithm/contact-solvers.hpp"
#include "vexil/scipy-sparse.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_contact_solvers {

// Exposes the projected Gauss-Seidel solver as a Python class whose solve method accepts a dense
// or a sparse matrix G, then registers the ADMM solver. Both solve wrappers forward to the same
// C++ method name and return its bool.
typedef PGSContactSolver Solver;

// The non-const Ref lets the solver write into the caller's own array: x brings the initial guess
// in and can carry the solution out, so it must be a writable array of doubles.
bool solveDense(Solver& self, const Eigen::MatrixXd& G, const Eigen::VectorXd& g, const CoulombFrictionConeVector& cones,
                Eigen::Ref<Eigen::VectorXd> x, double over_relax) {
  return self.solve(G, g, cones, x, over_relax);
}
bool solveSparse(Solver& self, const vexil::SparseMatrixXd& G, const Eigen::VectorXd& g,
                 const CoulombFrictionConeVector& cones, Eigen::Ref<Eigen::VectorXd> x, double over_relax) {
  return self.solve(G, g, cones, x, over_relax);
}

}  // namespace expose_contact_solvers

void exposePGSContactSolver() {
  using namespace expose_contact_solvers;
  bp::class_<Solver> cl("PGSContactSolver", "Projected Gauss Siedel solver for contact dynamics.",
                        bp::init<int>((bp::arg("self"), bp::arg("problem_dim")), "Default constructor."));
  defContactSolverBaseMembers<Solver>(cl);
  const char* doc =
      "Solve the constrained conic problem composed of problem data (G,g,cones) and starting from the initial guess.";
  // Both forms have the same name and argument count, so Boost.Python selects by whether G
  // converts, trying the sparse form first because it is registered last.
  cl.def("solve", &solveDense,
         (bp::arg("self"), bp::arg("G"), bp::arg("g"), bp::arg("cones"), bp::arg("x"), bp::arg("over_relax") = 1.0),
         doc)
      .def("solve", &solveSparse,
           (bp::arg("self"), bp::arg("G"), bp::arg("g"), bp::arg("cones"), bp::arg("x"), bp::arg("over_relax") = 1.0),
           doc);
}

void exposeContactSolvers() {
  exposePGSContactSolver();
  exposeADMMContactSolver();
}

}  // namespace python
}  // namespace velkor
