// The joint-space inertia matrix by the composite rigid-body algorithm, in either convention. Models with mimic
// joints are accepted; `data` must have been built for `model`. The result is returned as a full symmetric copy,
// and data.M holds the same matrix.
#include <boost/python.hpp>
#include <cstring>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/algorithm/symmetric-crba.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/utils/result-copies.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/extras/mirror-triangle.hpp"
#include "vexil/input-array.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_crba {

typedef vexil::InputArray<Eigen::VectorXd> VectorArg;

const Data::MatrixXs& crbaWrapper(const Model& model, Data& data, const VectorArg& q,
                                  const Convention convention) {
  requireDataFitsModel(model, data);
  return symmetricCrba(model, data, q.ref(), convention);
}

}  // namespace expose_crba

const Data::MatrixXs& symmetricCrba(const Model& model, Data& data, const Eigen::Ref<const Eigen::VectorXd>& q,
                                    const Convention convention) {
  ::velkor::internal::checkCrbaArguments(model, data, q, convention);
  // crba writes only the upper triangle's entries of each joint's subtree; the rest of it must be zero. The
  // whole matrix is cleared, as one block (faster than a triangle column by column): the mirror overwrites
  // the strictly lower triangle. A model without velocities has no matrix to clear (and memset no null
  // pointer, even for no bytes).
  if (data.M.size() > 0) std::memset(data.M.data(), 0, sizeof(double) * std::size_t(data.M.size()));
  crba(model, data, q, convention);
  ::velkor::internal::mirrorUpperIntoLower(data.M);
  return data.M;
}

void exposeCrba() {
  using namespace expose_crba;
  // The matrix is copied once, into the returned array, as one block: both triangles are stored.
  // The wrapper checks that `data` fits `model` itself (requireDataFitsModel).
  bp::def("crba", &crbaWrapper, return_symmetric_copy(),
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("convention") = Convention::LOCAL),
          "Computes CRBA, store the result in Data and return it.\nParameters:\n\tmodel: model of the kinematic "
          "tree\n\tdata: data related to the model\n\tq: the joint configuration vector (size model.nq)\n\t "
          "convention: Convention to use");
}

}  // namespace python
}  // namespace velkor
