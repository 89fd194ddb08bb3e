#pragma once
// NumPy arrays over members of a wrapped value (the linear part of a motion, the lever of an inertia),
// handed out as views only where the memory cannot move under them.
//
// A view is given when the Python instance owns the value (held by value, or by a unique pointer made by
// a factory constructor): the array's base is the instance, which it keeps alive. An instance that only
// refers to a value stored elsewhere (an element proxy of a vector class, whose vector may reallocate; a
// reference into another object) gets a new array holding a copy instead. With the shared-memory switch
// off every result is a copy.

#include <boost/python.hpp>
#include <memory>

#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

/// Whether the Python instance `self` holds its T itself (by value or through a unique pointer).
template <typename T>
bool ownsWrappedValue(PyObject* self) {
  namespace bp = boost::python;
  namespace bo = boost::python::objects;
  if (!PyObject_TypeCheck(self, bo::class_type().get())) return false;
  bo::instance<>* instance = reinterpret_cast<bo::instance<>*>(self);
  for (bp::instance_holder* holder = instance->objects; holder; holder = holder->next()) {
    if (dynamic_cast<bo::value_holder<T>*>(holder)) return true;
    if (dynamic_cast<bo::pointer_holder<std::unique_ptr<T>, T>*>(holder)) return true;
  }
  return false;
}

/// `block`, a part of the value wrapped by `self`, as a NumPy array of MatType's shape: a view tied to
/// `self` when the shared-memory switch is on and `self` owns the value (read-only unless `writeable`),
/// else a new array holding a copy.
template <typename MatType, typename T, typename Derived>
boost::python::object ownedMemberToNumpy(boost::python::back_reference<T&> self,
                                         const Eigen::MatrixBase<Derived>& block, bool writeable) {
  namespace bp = boost::python;
  if (!vexil::NumpyType::sharedMemory() || !ownsWrappedValue<T>(self.source().ptr()))
    return vexil::NumpyType::make(vexil::newArrayFromMatrix<MatType>(block));
  PyArrayObject* array = vexil::newArrayView<MatType>(block, writeable);
  bp::object wrapped = vexil::NumpyType::make(array);
  vexil::setArrayOwner(array, self.source().ptr());
  return wrapped;
}

}  // namespace python
}  // namespace velkor
