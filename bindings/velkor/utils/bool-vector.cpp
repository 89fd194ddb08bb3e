/*
 * Hands a boolean vector to NumPy; the incref outlives the temporary wrapper object, leaving the
 * caller one reference.
 */
#include "bindings/velkor/utils/bool-vector.hpp"

#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

PyObject* boolVectorToNumpy(vexil::VectorXb& vector) {
  PyArrayObject* array = vexil::newArrayFromReference<vexil::VectorXb>(vector, true);
  return boost::python::incref(vexil::NumpyType::make(array).ptr());
}

}  // namespace python
}  // namespace velkor
