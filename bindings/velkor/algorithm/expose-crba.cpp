// The joint-space inertia matrix by the composite rigid-body algorithm, in either convention. Models with mimic
// joints are accepted; `data` must have been built for `model`. The result is returned as a full symmetric copy,
// and data.M holds the same matrix.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/utils/result-copies.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/extras/mirror-triangle.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_crba {

typedef Eigen::Ref<const Eigen::VectorXd> VectorView;

const Data::MatrixXs& crbaWrapper(const Model& model, Data& data, const Eigen::VectorXd& q,
                                  const Convention convention) {
  // Every check first, so that a refused call leaves data.M as it was.
  ::velkor::internal::checkCrbaArguments(model, data, VectorView(q), convention);
  // The strictly lower triangle is overwritten by the mirror: only the part crba leaves unwritten is zeroed.
  data.M.triangularView<Eigen::Upper>().setZero();
  crba(model, data, VectorView(q), convention);
  ::velkor::internal::mirrorUpperIntoLower(data.M);
  return data.M;
}

}  // namespace expose_crba

void exposeCrba() {
  using namespace expose_crba;
  // The matrix is copied once, into the returned array, as one block: both triangles are stored.
  bp::def("crba", &crbaWrapper, model_data_checked<return_symmetric_copy>(),
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("convention") = Convention::LOCAL),
          "Computes CRBA, store the result in Data and return it.\nParameters:\n\tmodel: model of the kinematic "
          "tree\n\tdata: data related to the model\n\tq: the joint configuration vector (size model.nq)\n\t "
          "convention: Convention to use");
}

}  // namespace python
}  // namespace velkor
