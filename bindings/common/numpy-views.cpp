#include "bindings/common/numpy-views.hpp"

#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

namespace {
template <typename MatType, typename Derived>
PyObject* handOut(const Eigen::MatrixBase<Derived>& mat, PyObject* owner) {
  const bool view = vexil::NumpyType::sharedMemory();
  PyArrayObject* array = vexil::newArrayFromReference<MatType>(mat, true);
  boost::python::object wrapped = vexil::NumpyType::make(array);
  if (view && owner) vexil::setArrayOwner(array, owner);
  return boost::python::incref(wrapped.ptr());
}
}  // namespace

PyObject* boolVectorToNumpy(vexil::VectorXb& vector, PyObject* owner) {
  return handOut<vexil::VectorXb>(vector, owner);
}

PyObject* matrixXdToNumpy(Eigen::MatrixXd& matrix, PyObject* owner) { return handOut<Eigen::MatrixXd>(matrix, owner); }

PyObject* refVectorToNumpy(Eigen::Ref<Eigen::VectorXd> vector, PyObject* owner) {
  return handOut<Eigen::VectorXd>(vector, owner);
}

}  // namespace python
}  // namespace velkor
