// StdVec_Vec3s and StdVec_Triangle: lists of points and of triangles with the vector indexing suite.
//
// The storage of a vector moves when it grows, so nothing handed to Python points into it: a point is
// read as a new array, a triangle as a proxy that looks its element up at each use (and keeps a copy
// once its element is removed), and iteration goes through these same reads.
#include <boost/python.hpp>
#include <vector>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/velkor/utils/registered-class.hpp"
#include "ostrel/math/triangle.hpp"
#include "ostrel/math/types.hpp"
#include "vexil/std-vector.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace {

bp::object iterateByIndex(bp::object self) {
  if (!PySequence_Check(self.ptr())) {  // called unbound on something else
    PyErr_Format(PyExc_TypeError, "'%s' object is not iterable", Py_TYPE(self.ptr())->tp_name);
    bp::throw_error_already_set();
  }
  PyObject* it = PySeqIter_New(self.ptr());
  if (!it) bp::throw_error_already_set();
  return bp::object(bp::handle<>(it));
}

template <typename Vector, bool NoProxy>
void exposeStdVec(const char* name) {
  if (velkor::python::linkRegisteredClass<Vector>()) return;
  bp::class_<Vector>(name, bp::init<>())
      .def(vexil::internal::contains_vector_derived_policies<Vector, NoProxy>())
      .def("__iter__", &iterateByIndex);
}

}  // namespace

void exposeStdVectors() {
  exposeStdVec<std::vector<Vec3s>, true>("StdVec_Vec3s");
  exposeStdVec<std::vector<Triangle>, false>("StdVec_Triangle");
}

}  // namespace python
}  // namespace ostrel
