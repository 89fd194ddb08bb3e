// Triangle: three vertex indices, read and written by position.
#include <boost/python.hpp>

#include "bindings/ostrel/fwd.hpp"
#include "ostrel/math/triangle.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_triangle {

/// Position k of a triangle: 0, 1, 2, or -1 and -2 counted from the end; IndexError for any other, -3
/// included (the class's interface accepts -2 to 2 only).
int position(int k) {
  if (k >= 3 || k <= -3) {
    PyErr_SetString(PyExc_IndexError, "Index out of range");
    bp::throw_error_already_set();
  }
  return k < 0 ? k + 3 : k;
}

Triangle::index_type getItem(const Triangle& self, int k) { return self[position(k)]; }
void setItem(Triangle& self, int k, Triangle::index_type value) { self[position(k)] = value; }
bool equal(const Triangle& self, const Triangle& other) { return self == other; }

}  // namespace expose_triangle

void exposeTriangle() {
  using namespace expose_triangle;
  bp::class_<Triangle>("Triangle", bp::no_init)
      .def(bp::init<>())
      .def(bp::init<Triangle::index_type, Triangle::index_type, Triangle::index_type>())
      .def("__getitem__", &getItem)
      .def("__setitem__", &setItem)
      .def("set", &Triangle::set)
      .def("size", &Triangle::size)
      .staticmethod("size")
      .def("__eq__", &equal);
}

}  // namespace python
}  // namespace ostrel
