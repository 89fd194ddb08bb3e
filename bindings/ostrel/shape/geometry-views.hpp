#pragma once
// NumPy arrays over the fields and lists of collision geometries.
//
// A field of an object (a corner of a box, the half sides of a Box) is handed out as a view whose base is
// the Python instance, which therefore outlives the array; the object never moves while the instance
// lives. A list held by shared pointer (the vertices of a polytope) is handed out as a view whose base
// owns one more shared pointer to that list: when the polytope installs new lists (a load), the array still
// shows the list it was made from, never freed memory. With the shared-memory switch off every result is a
// copy.

#include <boost/python.hpp>
#include <memory>
#include <vector>

#include "ostrel/math/types.hpp"
#include "vexil/vexil.hpp"

namespace ostrel {
namespace python {

/// A 3-vector field of the object wrapped by `self`.
inline boost::python::object fieldToNumpy(PyObject* self, Vec3s& field) {
  if (!vexil::NumpyType::sharedMemory()) return vexil::NumpyType::make(vexil::newArrayFromMatrix<Vec3s>(field));
  PyArrayObject* array = vexil::newArrayView<Vec3s>(field, true);
  boost::python::object wrapped = vexil::NumpyType::make(array);
  vexil::setArrayOwner(array, self);
  return wrapped;
}

/// A Python object owning one more shared pointer to `list`.
template <typename List>
boost::python::object listOwner(const std::shared_ptr<List>& list) {
  static const char* const name = "ostrel.list_owner";
  PyObject* capsule = PyCapsule_New(new std::shared_ptr<List>(list), name, [](PyObject* c) {
    delete static_cast<std::shared_ptr<List>*>(PyCapsule_GetPointer(c, "ostrel.list_owner"));
  });
  if (!capsule) boost::python::throw_error_already_set();
  return boost::python::object(boost::python::handle<>(capsule));
}

/// `block`, a part of the list `list`, as a view tied to the list (or a copy when the switch is off).
template <typename MatType, typename List, typename Derived>
boost::python::object listBlockToNumpy(const std::shared_ptr<List>& list, const Eigen::MatrixBase<Derived>& block) {
  if (!vexil::NumpyType::sharedMemory()) return vexil::NumpyType::make(vexil::newArrayFromMatrix<MatType>(block));
  PyArrayObject* array = vexil::newArrayView<MatType>(block, true);
  boost::python::object wrapped = vexil::NumpyType::make(array);
  vexil::setArrayOwner(array, listOwner(list).ptr());
  return wrapped;
}

}  // namespace python
}  // namespace ostrel
