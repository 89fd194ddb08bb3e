#pragma once
// NumPy arrays over the fields and lists of collision geometries.
//
// A field of an object (a corner of a box, the half sides of a Box) is handed out as a member view
// (bindings/common/member-views.hpp): a view whose base is the Python instance, which therefore outlives the
// array, tracked unless the object keeps its address for as long as the instance lives. A list held by shared pointer (the vertices of a mesh, the points of a polytope) is handed out as a
// tracked view (see vexil/tracked-views.hpp) filed under the geometry's field, which keeps the geometry and
// one more shared pointer to that list: the geometry copies a list that someone else holds before it
// changes it, and when it gives a list up (a rebuild, a replacement, a load) the views are detached (see
// list-views.hpp): they keep showing the old list, never freed memory, and refuse writes, which would no
// longer reach the geometry. With the shared-memory switch off every result is a copy.

#include <boost/python.hpp>
#include <memory>
#include <vector>

#include "bindings/common/member-views.hpp"
#include "ostrel/math/types.hpp"
#include "vexil/tracked-views.hpp"
#include "vexil/vexil.hpp"

namespace ostrel {
namespace python {

/// A 3-vector field of the T wrapped by `self` (see member-views.hpp).
template <typename T>
boost::python::object fieldToNumpy(boost::python::back_reference<T&> self, Vec3s& field) {
  return velkor::python::memberToNumpy<Vec3s>(self, field);
}

/// `block`, a part of the list held by `field`, a member of the geometry wrapped by `self`, as a tracked view
/// filed under the field that keeps `self` and the list alive (or a copy when the switch is off).
template <typename MatType, typename List, typename Derived>
boost::python::object listBlockToNumpy(PyObject* self, const std::shared_ptr<List>& field,
                                       const Eigen::MatrixBase<Derived>& block) {
  if (!vexil::NumpyType::sharedMemory()) return vexil::NumpyType::make(vexil::newArrayFromMatrix<MatType>(block));
  vexil::Anchors anchors(&field);
  if (!vexil::referenceAnchors(self, anchors)) return velkor::python::readOnlyArray<MatType>(block);
  PyArrayObject* array = vexil::newArrayView<MatType>(block, true, vexil::trackedArrayType());
  boost::python::object wrapped = vexil::NumpyType::make(array);
  vexil::trackView(array, self, anchors, field);
  return wrapped;
}

}  // namespace python
}  // namespace ostrel
