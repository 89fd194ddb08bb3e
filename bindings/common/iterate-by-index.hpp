#pragma once
#include <boost/python.hpp>

namespace velkor {
namespace python {
namespace internal {

/// Iteration by index through `__getitem__`: safe when the vector changes while it is iterated.
inline boost::python::object iterateByIndex(boost::python::object self) {
  if (!PySequence_Check(self.ptr())) {  // called unbound on something else
    PyErr_Format(PyExc_TypeError, "'%s' object is not iterable", Py_TYPE(self.ptr())->tp_name);
    boost::python::throw_error_already_set();
  }
  PyObject* it = PySeqIter_New(self.ptr());
  if (!it) boost::python::throw_error_already_set();
  return boost::python::object(boost::python::handle<>(it));
}

}  // namespace internal
}  // namespace python
}  // namespace velkor
