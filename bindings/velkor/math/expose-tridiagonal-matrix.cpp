// The class `TridiagonalSymmetricMatrix`.
#include "bindings/velkor/fwd.hpp"
#include "bindings/common/member-views.hpp"
#include "velkor/math/tridiagonal-matrix.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_tridiagonal_matrix {

// Exposes a symmetric tridiagonal matrix that is described by two coefficient vectors, its
// diagonal and its sub-diagonal. Python can reach those vectors in place, overwrite the matrix
// through the setters, test it against a tolerance, or expand it to a dense array. Products with
// dense arrays work from either side and give dense results, leaving the matrix itself unchanged.
typedef TridiagonalSymmetricMatrixXd Tridiagonal;

// The coefficient vectors by reference: views that keep the matrix's Python object alive (switch on).
bp::object diagonal(bp::back_reference<Tridiagonal&> self) {
  return memberToNumpy<Eigen::VectorXd>(self, self.get().diagonal());
}
// One entry shorter than the diagonal: a matrix of size 4 has 4 diagonal and 3 sub-diagonal
// entries. By symmetry each entry stands for two coefficients, so writing entry i through a view
// changes both (i+1, i) and (i, i+1).
bp::object subDiagonal(bp::back_reference<Tridiagonal&> self) {
  return memberToNumpy<Eigen::VectorXd>(self, self.get().subDiagonal());
}
// The argument is a vector with storage of its own, so later writes to the caller's array do not
// reach the matrix, unlike writes through the view from diagonal().
void setDiagonal(Tridiagonal& self, const Eigen::VectorXd& diagonal) { self.setDiagonal(diagonal); }
bool isIdentity(const Tridiagonal& self, const double prec) { return self.isIdentity(prec); }
bool isZero(const Tridiagonal& self, const double prec) { return self.isZero(prec); }
bool isDiagonal(const Tridiagonal& self, const double prec) { return self.isDiagonal(prec); }
Eigen::Index rows(const Tridiagonal& self) { return self.rows(); }
Eigen::Index cols(const Tridiagonal& self) { return self.cols(); }
// Returns an independent dense array. Diagonal (1, 2, 3) with sub-diagonal (4, 5) gives the rows
// (1, 4, 0), (4, 2, 5) and (0, 5, 3).
Eigen::MatrixXd matrix(const Tridiagonal& self) { return self.matrix(); }
// The name tells where the dense operand stands: its row count must equal the matrix size, so size
// 3 times a 3x2 array gives 3x2.
Eigen::MatrixXd applyOnTheRight(const Tridiagonal& self, const Eigen::MatrixXd& mat) { return self * mat; }
// Python hands __rmul__ the matrix first although it is the right operand, so the body puts the
// factors back in order. Here the column count of mat must equal the matrix size.
Eigen::MatrixXd applyOnTheLeft(const Tridiagonal& self, const Eigen::MatrixXd& mat) { return mat * self; }

}  // namespace expose_tridiagonal_matrix

void exposeTridiagonalSymmetricMatrix() {
  using namespace expose_tridiagonal_matrix;
  // With no_init a size is required at construction. The members bound straight from the class
  // need no wrapper, while the three tests get their 1e-12 tolerance from the keyword defaults
  // here.
  bp::class_<Tridiagonal>("TridiagonalSymmetricMatrix", "Tridiagonal symmetric matrix.", bp::no_init)
      .def(bp::init<Eigen::Index>((bp::arg("self"), bp::arg("size")),
                                  "Default constructor from a given size."))
      .def(bp::self == bp::self)
      .def(bp::self != bp::self)
      .def("diagonal", &diagonal, (bp::arg("self")),
           "Reference of the diagonal elements of the symmetric tridiagonal matrix.")
      .def("subDiagonal", &subDiagonal, (bp::arg("self")),
           "Reference of the sub diagonal elements of the symmetric tridiagonal matrix.")
      .def("setIdentity", &Tridiagonal::setIdentity, (bp::arg("self")),
           "Set the current tridiagonal matrix to identity.")
      .def("setZero", &Tridiagonal::setZero, (bp::arg("self")), "Set the current tridiagonal matrix to zero.")
      .def("setDiagonal", &setDiagonal, (bp::arg("self"), bp::arg("diagonal")),
           "Set the current tridiagonal matrix to a diagonal matrix given by the entry vector diagonal.")
      .def("setRandom", &Tridiagonal::setRandom, (bp::arg("self")), "Set the current tridiagonal matrix to random.")
      .def("isIdentity", &isIdentity, (bp::arg("self"), bp::arg("prec") = 1e-12),
           "Returns true if *this is approximately equal to the identity matrix, within the precision given by prec.")
      .def("isZero", &isZero, (bp::arg("self"), bp::arg("prec") = 1e-12),
           "Returns true if *this is approximately equal to the zero matrix, within the precision given by prec.")
      .def("isDiagonal", &isDiagonal, (bp::arg("self"), bp::arg("prec") = 1e-12),
           "Returns true if *this is approximately equal to the a diagonal matrix, within the precision given by prec.")
      .def("rows", &rows, (bp::arg("self")))
      .def("cols", &cols, (bp::arg("self")))
      .def("matrix", &matrix, (bp::arg("self")))
      .def("__mul__", &applyOnTheRight)
      .def("__rmul__", &applyOnTheLeft)
      // NumPy leaves `array * matrix` to __rmul__ instead of broadcasting the matrix as an object.
      .setattr("__array_ufunc__", bp::object());
}

}  // namespace python
}  // namespace velkor
