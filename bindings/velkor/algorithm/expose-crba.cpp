// The joint-space inertia matrix by the composite rigid-body algorithm, in either convention. Models with mimic
// joints are accepted; `data` must have been built for `model`. The result is returned as a full symmetric copy,
// and data.M holds the same matrix.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/algorithm/symmetric-crba.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/utils/new-array-result.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/extras/crba-gaps.hpp"
#include "vexil/input-array.hpp"
#include "vexil/numpy.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_crba {

typedef vexil::InputArray<Eigen::VectorXd> VectorArg;

PyObject* crbaWrapper(const Model& model, Data& data, const VectorArg& q, const Convention convention) {
  requireDataFitsModel(model, data);
  return symmetricCrba(model, data, q.ref(), convention);
}

}  // namespace expose_crba

PyObject* symmetricCrba(const Model& model, Data& data, const Eigen::Ref<const Eigen::VectorXd>& q,
                        const Convention convention) {
  ::velkor::internal::checkCrbaArguments(model, data, q, convention);
  npy_intp shape[2] = {data.M.rows(), data.M.cols()};
  bp::handle<> array(reinterpret_cast<PyObject*>(vexil::call_PyArray_SimpleNew(2, shape, NPY_DOUBLE)));
  // A symmetric matrix is its own transpose: its column-major memory is the C-ordered array's.
  double* const copy = static_cast<double*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array.get())));
  ::velkor::internal::crbaWholeMatrix(model, data, q, convention, copy);
  return array.release();
}

void exposeCrba() {
  using namespace expose_crba;
  // The wrapper makes the returned array itself, and checks that `data` fits `model` (requireDataFitsModel).
  bp::def("crba", &crbaWrapper, return_new_array(),
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("convention") = Convention::LOCAL),
          "Computes CRBA, store the result in Data and return it.\nParameters:\n\tmodel: model of the kinematic "
          "tree\n\tdata: data related to the model\n\tq: the joint configuration vector (size model.nq)\n\t "
          "convention: Convention to use");
}

}  // namespace python
}  // namespace velkor
