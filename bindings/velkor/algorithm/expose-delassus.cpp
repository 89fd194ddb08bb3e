// The Delassus matrix of a list of constraints and its damped inverse, returned as new arrays.
#include <boost/python.hpp>

#include "bindings/velkor/multibody/expose-data.hpp"
#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/common/list-write-back.hpp"  // lists of constraint datas are written back
#include "velkor/algorithm/delassus.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_delassus {

// Computes the Delassus matrix of a list of constraints, or its damped inverse, as a full
// symmetric matrix. Each wrapper guards the data, allocates a zeroed square matrix of the
// constraints' total size, lets the algorithm fill it and mirrors the upper triangle into the
// lower one. The result is returned by value and shares no memory with the data.
Eigen::MatrixXd computeDelassusMatrixBinding(const Model& model, Data& data, const Eigen::VectorXd& q,
                                             const RigidConstraintModelVector& cms, RigidConstraintDataVector& cds,
                                             double mu) {
  const DataViewsGuard guard(data);
  const Eigen::Index n = constraintTotalSize(cms);
  // The algorithm writes through an argument, so the matrix needs its final size beforehand: a
  // total size of 9 calls for 9 by 9.
  Eigen::MatrixXd delassus = Eigen::MatrixXd::Zero(n, n);
  computeDelassusMatrix(model, data, q, cms, cds, delassus, mu);
  // Entry (2,0) takes the value of (0,2), while the diagonal and the upper part stay. Entries read
  // and entries written never overlap, so no temporary is needed. This must follow the
  // computation, or it would mirror zeros.
  delassus.triangularView<Eigen::StrictlyLower>() = delassus.transpose();
  return delassus;
}

Eigen::MatrixXd computeDampedDelassusMatrixInverseBinding(const Model& model, Data& data, const Eigen::VectorXd& q,
                                                          const RigidConstraintModelVector& cms,
                                                          RigidConstraintDataVector& cds, double mu, bool scaled) {
  const DataViewsGuard guard(data);
  const Eigen::Index n = constraintTotalSize(cms);
  Eigen::MatrixXd inverse = Eigen::MatrixXd::Zero(n, n);
  computeDampedDelassusMatrixInverse(model, data, q, cms, cds, inverse, mu, scaled, true);
  // Mirrors as above, so whatever the lower triangle held is replaced.
  inverse.triangularView<Eigen::StrictlyLower>() = inverse.transpose();
  return inverse;
}

}  // namespace expose_delassus

void exposeDelassus() {
  using namespace expose_delassus;
  bp::def("computeDelassusMatrix", &computeDelassusMatrixBinding, mimic_not_supported_function<>(0),
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("contact_models"), bp::arg("contact_datas"),
           bp::arg("mu") = 0),
          "Computes the Delassus matrix associated to a set of given constraints.");
  bp::def("computeDampedDelassusMatrixInverse", &computeDampedDelassusMatrixInverseBinding,
          mimic_not_supported_function<>(0),
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("contact_models"), bp::arg("contact_datas"),
           bp::arg("mu") = 0.0, bp::arg("scaled") = false),
          "Computes the inverse of the Delassus matrix associated to a set of given constraints.");
}

}  // namespace python
}  // namespace velkor
