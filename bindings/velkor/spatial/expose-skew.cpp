// The cross-product matrix operators: skew, skewSquare and unSkew.
#include <boost/python.hpp>

#include "bindings/velkor/fwd.hpp"
#include "velkor/spatial/skew.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_skew {
// Fixes the argument and result to plain double types, which gives bp::def one concrete function
// to take the address of. For u = (1, 2, 3) the rows are (0, -3, 2), (3, 0, -1) and (-2, 1, 0).
Eigen::Matrix3d skewOf(const Eigen::Vector3d& u) { return skew(u); }
// The cross product with v is applied first and the one with u second, so the argument order
// matters. For u = v = (0, 0, 1) the result is diag(-1, -1, 0).
Eigen::Matrix3d skewSquareOf(const Eigen::Vector3d& u, const Eigen::Vector3d& v) { return skewSquare(u, v); }
// Expects an antisymmetric U; applied to skew(u) it gives back u.
Eigen::Vector3d unSkewOf(const Eigen::Matrix3d& U) { return unSkew(U); }
}  // namespace expose_skew

// bp::def adds the functions to the current scope, so the module has to be that scope when this
// runs.
void exposeSkew() {
  using namespace expose_skew;
  bp::def("skew", &skewOf, bp::arg("u"),
          "Computes the skew representation of a given 3d vector, i.e. the antisymmetric matrix representation of the "
          "cross product operator, aka U = [u]x.\n"
          "Parameters:\n"
          "\tu: the input vector of dimension 3");
  bp::def("skewSquare", &skewSquareOf, (bp::arg("u"), bp::arg("v")),
          "Computes the skew square representation of two given 3d vectors, i.e. the antisymmetric matrix "
          "representation of the chained cross product operator, u x (v x w), where w is another 3d vector.\n"
          "Parameters:\n"
          "\tu: the first input vector of dimension 3\n"
          "\tv: the second input vector of dimension 3");
  bp::def("unSkew", &unSkewOf, bp::arg("U"),
          "Inverse of skew operator. From a given skew symmetric matrix U (i.e U = -U.T)of dimension 3x3, it extracts "
          "the supporting vector, i.e. the entries of U.\n"
          "Mathematically speacking, it computes v such that U.dot(x) = cross(u, x).\n"
          "Parameters:\n"
          "\tU: the input skew symmetric matrix of dimension 3x3.");
}

}  // namespace python
}  // namespace velkor
