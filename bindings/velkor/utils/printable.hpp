#pragma once
// `__str__` and `__repr__` of a wrapped value class: both the text of the type's output operator.

#include <boost/python.hpp>

namespace velkor {
namespace python {

template <typename T>
struct PrintableVisitor : boost::python::def_visitor<PrintableVisitor<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def(boost::python::self_ns::str(boost::python::self_ns::self))
        .def(boost::python::self_ns::repr(boost::python::self_ns::self));
  }
};

template <typename T>
PrintableVisitor<T> defPrintable() {
  return PrintableVisitor<T>();
}

}  // namespace python
}  // namespace velkor
