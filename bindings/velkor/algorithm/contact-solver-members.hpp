/*
 * Gives a contact solver's Python class its accessors for the iteration limit, the precisions, the
 * residuals and the timings. defContactSolverBaseMembers binds the static functions of
 * ContactSolverBaseAccess<Solver>, and each of them forwards to the solver's member of the same
 * name, so no state is kept here. The caller creates its class object first and then passes it in,
 * as exposeADMMContactSolver does; Solver is named explicitly and Class is deduced from the
 * argument.
 */
#pragma once
// The Python methods that both contact solver classes share, and the registration functions of the solvers.

#include <boost/python.hpp>

#include "ostrel/timings.hpp"

namespace velkor {
namespace python {

void exposePGSContactSolver();
// Besides the solver class, this registers the module-level cone functions, SolverStats and
// PowerIterationAlgo.
void exposeADMMContactSolver();

/// The base accessors as functions of the solver class itself (the base has no Python class of its own).
template <typename Solver>
struct ContactSolverBaseAccess {
  // The precisions and residuals use the solver's own scalar, so the wrappers need no conversion
  // when a solver works in another type.
  typedef typename Solver::Scalar Scalar;
  static int getIterationCount(const Solver& self) { return self.getIterationCount(); }
  static void setMaxIterations(Solver& self, int max_it) { self.setMaxIterations(max_it); }
  static int getMaxIterations(const Solver& self) { return self.getMaxIterations(); }
  static void setAbsolutePrecision(Solver& self, Scalar value) { self.setAbsolutePrecision(value); }
  static Scalar getAbsolutePrecision(const Solver& self) { return self.getAbsolutePrecision(); }
  static void setRelativePrecision(Solver& self, Scalar value) { self.setRelativePrecision(value); }
  static Scalar getRelativePrecision(const Solver& self) { return self.getRelativePrecision(); }
  static Scalar getAbsoluteConvergenceResidual(const Solver& self) { return self.getAbsoluteConvergenceResidual(); }
  static Scalar getRelativeConvergenceResidual(const Solver& self) { return self.getRelativeConvergenceResidual(); }
  // Returned by value, so Python holds its own copy of the timings; ostrel::CPUTimes needs a
  // registered Python conversion by the time this is called.
  static ostrel::CPUTimes getCPUTimes(const Solver& self) { return self.getCPUTimes(); }
};

/// Adds the ten methods of the contact-solver base to the class of `Solver`.
template <typename Solver, typename Class>
void defContactSolverBaseMembers(Class& cl) {
  namespace bp = boost::python;
  typedef ContactSolverBaseAccess<Solver> A;
  // Every wrapper returns a value or nothing, so the default call policies are enough and no
  // result depends on the solver staying alive.
  cl.def("getIterationCount", &A::getIterationCount, bp::arg("self"),
         "Get the number of iterations achieved by the PGS algorithm.")
      .def("setMaxIterations", &A::setMaxIterations, (bp::arg("self"), bp::arg("max_it")),
           "Set the maximum number of iterations.")
      .def("getMaxIterations", &A::getMaxIterations, bp::arg("self"), "Get the maximum number of iterations allowed.")
      .def("setAbsolutePrecision", &A::setAbsolutePrecision, (bp::arg("self"), bp::arg("absolute_precision")),
           "Set the absolute precision for the problem.")
      .def("getAbsolutePrecision", &A::getAbsolutePrecision, bp::arg("self"), "Get the absolute precision requested.")
      .def("setRelativePrecision", &A::setRelativePrecision, (bp::arg("self"), bp::arg("relative_precision")),
           "Set the relative precision for the problem.")
      .def("getRelativePrecision", &A::getRelativePrecision, bp::arg("self"), "Get the relative precision requested.")
      .def("getAbsoluteConvergenceResidual", &A::getAbsoluteConvergenceResidual, bp::arg("self"),
           "Returns the value of the absolute residual value corresponding to the contact complementary conditions.")
      .def("getRelativeConvergenceResidual", &A::getRelativeConvergenceResidual, bp::arg("self"),
           "Returns the value of the relative residual value corresponding to the difference between two successive "
           "iterates (infinity norms).")
      .def("getCPUTimes", &A::getCPUTimes, bp::arg("self"));
}

}  // namespace python
}  // namespace velkor
