#pragma once
// Element access of the vector classes whose elements are NumPy arrays (boolean vectors, dense matrices,
// fixed-size vectors): `__getitem__` with an int index gives the element as an array (a tracked view with
// the shared-memory switch on, see element-views.hpp; else a copy). A slice raises TypeError "Invalid index
// type", or, for vectors that keep the indexing suite's slices (`Slices`), gives a new vector holding copies.

#include <boost/python.hpp>

#include "bindings/common/element-views.hpp"
#include "bindings/common/vector-indexing.hpp"

namespace velkor {
namespace python {

template <typename Vector, bool Slices = false>
struct ArrayElementAccessVisitor : boost::python::def_visitor<ArrayElementAccessVisitor<Vector, Slices>> {
  static constexpr bool handsOutElementViews = true;  // see HandsOutElementViews
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def("__getitem__", &getItem);
  }

  static boost::python::object getItem(boost::python::object self, PyObject* index) {
    namespace bp = boost::python;
    bp::extract<Vector&> instance(self);
    if (instance.check()) {
      Vector& vector = instance();
      if (Slices && PySlice_Check(index)) return slice(vector, index);
      const std::size_t i = convertIndex(vector.size(), index);
      return bp::object(bp::handle<>(elementToNumpy(vector, i, self.ptr())));
    }
    // A list given in place of the vector: its temporary ends with the call, so the element is copied.
    const Vector vector = bp::extract<Vector>(self)();
    if (Slices && PySlice_Check(index)) return slice(vector, index);
    const std::size_t i = convertIndex(vector.size(), index);
    return bp::object(vector[i]);
  }

  static boost::python::object slice(const Vector& vector, PyObject* index) {
    std::pair<std::size_t, std::size_t> bounds = getSliceBounds(vector.size(), reinterpret_cast<PySliceObject*>(index));
    if (bounds.second < bounds.first) bounds.second = bounds.first;
    return boost::python::object(Vector(vector.begin() + bounds.first, vector.begin() + bounds.second));
  }
};

}  // namespace python
}  // namespace velkor
