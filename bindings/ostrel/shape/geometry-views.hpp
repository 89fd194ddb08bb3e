#pragma once
// NumPy arrays over the fields and lists of collision geometries.
//
// A field of an object (a corner of a box, the half sides of a Box) is handed out as a view whose base is
// the Python instance, which therefore outlives the array; the object never moves while the instance
// lives. A list held by shared pointer (the vertices of a mesh, the points of a polytope) is handed out as a
// tracked view (see vexil/tracked-views.hpp) filed under the geometry's field, which keeps the geometry and
// one more shared pointer to that list: the geometry copies a list that someone else holds before it
// changes it, and when it gives a list up (a rebuild, a replacement, a load) the views are detached (see
// list-views.hpp): they keep showing the old list, never freed memory, and refuse writes, which would no
// longer reach the geometry. With the shared-memory switch off every result is a copy.

#include <boost/python.hpp>
#include <memory>
#include <vector>

#include "ostrel/math/types.hpp"
#include "vexil/tracked-views.hpp"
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

/// `block`, a part of the list held by `field`, a member of the geometry wrapped by `self`, as a tracked view
/// filed under the field that keeps `self` and the list alive (or a copy when the switch is off).
template <typename MatType, typename List, typename Derived>
boost::python::object listBlockToNumpy(PyObject* self, const std::shared_ptr<List>& field,
                                       const Eigen::MatrixBase<Derived>& block) {
  if (!vexil::NumpyType::sharedMemory()) return vexil::NumpyType::make(vexil::newArrayFromMatrix<MatType>(block));
  PyArrayObject* array = vexil::newArrayView<MatType>(block, true, vexil::trackedArrayType());
  boost::python::object wrapped = vexil::NumpyType::make(array);
  vexil::trackView(array, self, vexil::Anchors(&field), field);
  return wrapped;
}

}  // namespace python
}  // namespace ostrel
