// Submodule "linalg": the dominant eigenvector by power iteration, its eigenvalue, and matrix inverses.
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/utils/submodule.hpp"
#include "velkor/math/matrix-inverse.hpp"
#include "velkor/math/power-iteration.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_linalg {

// Fills the linalg submodule with thin wrappers that fix the scalar and matrix types of the
// library's templates or overloads. The eigenvalue function is the second step of a pair: it takes
// the vector that the power iteration returned.
Eigen::VectorXd largestEigenvector(const Eigen::MatrixXd& mat, const int max_it, const double rel_tol) {
  return computeLargestEigenvector(mat, max_it, rel_tol);
}
// The matrix is not an argument, so the eigenvalue can come only from the vector itself. Pass the
// vector as computeLargestEigenvector returned it: once normalised, it no longer carries the
// eigenvalue.
double largestEigenvalue(const Eigen::MatrixXd& eigenvector) { return retrieveLargestEigenvalue(eigenvector); }
Eigen::MatrixXd inverseDouble(const Eigen::MatrixXd& mat) { return inverse(mat); }
vexil::MatrixXld inverseLongDouble(const vexil::MatrixXld& mat) { return inverse(mat); }

}  // namespace expose_linalg

void exposeLinalg() {
  using namespace expose_linalg;
  bp::scope linalg(getOrAddSubmodule("linalg"));  // restores the module scope when it ends

  bp::def("computeLargestEigenvector", &largestEigenvector,
          (bp::arg("mat"), bp::arg("max_it") = 10, bp::arg("rel_tol") = 1e-8),
          "Compute the lagest eigenvector of a given matrix according to a given eigenvector estimate.");
  bp::def("retrieveLargestEigenvalue", &largestEigenvalue, (bp::arg("eigenvector")),
          "Compute the lagest eigenvalue of a given matrix. This is taking the eigenvector computed by the function "
          "computeLargestEigenvector.");
  bp::def("inv", &inverseDouble, "Computes the inverse of a matrix.");
  // Boost.Python tries overloads in reverse order of registration, so this long double form is
  // offered an argument before the double form above.
  bp::def("inv", &inverseLongDouble, "Computes the inverse of a matrix.");
}

}  // namespace python
}  // namespace velkor
