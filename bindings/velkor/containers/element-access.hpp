#pragma once
// Element access of the vector classes whose elements are NumPy arrays (boolean vectors, dense
// matrices): `__getitem__` with an int index gives the element as an array (a tracked view with the
// shared-memory switch on, see element-views.hpp; else a copy). Slices are not read.

#include <boost/python.hpp>

#include "bindings/common/vector-indexing.hpp"
#include "bindings/common/element-views.hpp"

namespace velkor {
namespace python {

template <typename Vector>
struct ArrayElementAccessVisitor : boost::python::def_visitor<ArrayElementAccessVisitor<Vector>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def("__getitem__", &getItem);
  }

  static boost::python::object getItem(boost::python::object self, PyObject* index) {
    namespace bp = boost::python;
    bp::extract<Vector&> instance(self);
    if (instance.check()) {
      Vector& vector = instance();
      const std::size_t i = convertIndex(vector.size(), index);
      return bp::object(bp::handle<>(elementToNumpy(vector, i, self.ptr())));
    }
    // A list given in place of the vector: its temporary ends with the call, so the element is copied.
    const Vector vector = bp::extract<Vector>(self)();
    const std::size_t i = convertIndex(vector.size(), index);
    return bp::object(vector[i]);
  }
};

}  // namespace python
}  // namespace velkor
