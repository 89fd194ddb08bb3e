// The class `LanczosDecomposition`.
#include "bindings/velkor/fwd.hpp"
#include "bindings/common/member-references.hpp"
#include "bindings/common/member-views.hpp"
#include "velkor/math/lanczos-decomposition.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_lanczos_decomposition {

// Wraps the library's Lanczos decomposition as a Python class whose constructor and compute both
// take a matrix. Ts and Qs then expose the factors held inside that object, while rank and the
// residual return fresh values. A later compute works on the same object, so read Ts and Qs again
// after it.
typedef LanczosDecompositionXd Lanczos;

void compute(Lanczos& self, const Eigen::MatrixXd& mat) { self.compute(mat); }
// The back_reference carries both the C++ object and its Python owner, which the helper needs in
// order to tie the returned member to that owner.
bp::object Ts(bp::back_reference<Lanczos&> self) { return memberReference(self, self.get().Ts()); }
// The basis by reference: a view that keeps the decomposition's Python object alive (switch on).
bp::object Qs(bp::back_reference<Lanczos&> self) { return memberToNumpy<Eigen::MatrixXd>(self, self.get().Qs()); }
Eigen::Index rank(const Lanczos& self) { return self.rank(); }
// The residual is taken against the matrix passed here, so it measures the decomposition's error
// only for the matrix that was last decomposed.
Eigen::MatrixXd residual(const Lanczos& self, const Eigen::MatrixXd& mat) {
  return self.computeDecompositionResidual(mat);
}

}  // namespace expose_lanczos_decomposition

void exposeLanczosDecomposition() {
  using namespace expose_lanczos_decomposition;
  // With no_init there is no argument-free constructor; Python must supply a matrix and a size.
  bp::class_<Lanczos>("LanczosDecomposition", "Lanczos decomposition.", bp::no_init)
      .def(bp::init<const Eigen::MatrixXd&, Eigen::Index>(
          (bp::arg("self"), bp::arg("mat"), bp::arg("decomposition_size")),
          "Default constructor from a given matrix and a given decomposition size."))
      .def("compute", &compute, (bp::arg("self"), bp::arg("mat")),
           "Computes the Lanczos decomposition for the given input matrix.")
      .def("Ts", &Ts, (bp::arg("self")), "Returns the tridiagonal matrix associated with the Lanczos decomposition.")
      .def("Qs", &Qs, (bp::arg("self")), "Returns the orthogonal basis associated with the Lanczos decomposition.")
      .def("rank", &rank, (bp::arg("self")), "Returns the rank of the decomposition.")
      .def("computeDecompositionResidual", &residual, (bp::arg("self"), bp::arg("mat")),
           "Computes the residual associated with the decomposition, namely, the quantity \f$ A Q_s - Q_s T_s \f$")
      .def(bp::self == bp::self)
      .def(bp::self != bp::self);
}

}  // namespace python
}  // namespace velkor
