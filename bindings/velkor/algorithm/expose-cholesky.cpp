// Submodule "cholesky": the sparse factorisation M = U D U^T of the joint-space inertia held in data, solves with
// M and its inverse. Models with mimic joints are refused; `data` must have been built for `model`; solving
// before a successful decompose raises instead of reading a factorisation that is not there.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/utils/submodule.hpp"
#include "velkor/algorithm/cholesky.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_cholesky {

const Eigen::MatrixXd& decompose(const Model& model, Data& data) { return cholesky::decompose(model, data); }

Eigen::VectorXd solve(const Model& model, const Data& data, const Eigen::VectorXd& v) {
  Eigen::VectorXd x = v;
  cholesky::solve(model, data, x);
  return x;
}

const Data::RowMatrixXs& computeMinv(const Model& model, Data& data) { return cholesky::computeMinv(model, data); }

}  // namespace expose_cholesky

void exposeCholesky() {
  using namespace expose_cholesky;
  bp::scope cholesky(getOrAddSubmodule("cholesky"));  // restores the module scope when it ends
  const checked_mimic_not_supported<return_copy> checkedCopy;

  bp::def("decompose", &decompose, checkedCopy, (bp::arg("Model"), bp::arg("Data")),
          "Computes the Cholesky decomposition of the joint space inertia matrix M contained in data.\nThe upper "
          "triangular part of data.M should have been filled first by calling crba, or any related algorithms.");
  bp::def("solve", &solve, checked_mimic_not_supported<>(), (bp::arg("Model"), bp::arg("Data"), bp::arg("v")),
          "Returns the solution \f$x\f$ of \f$ M x = y \f$ using the Cholesky decomposition stored in data given "
          "the entry \f$ y \f$.");
  bp::def("computeMinv", &computeMinv, checkedCopy, (bp::arg("Model"), bp::arg("Data")),
          "Returns the inverse of the joint space inertia matrix using the results of the Cholesky decomposition\n"
          "performed by cholesky.decompose. The result is stored in data.Minv.");
}

}  // namespace python
}  // namespace velkor
