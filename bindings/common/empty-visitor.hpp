#pragma once
// A def-visitor that adds nothing: the default of the registration functions that take extra members.

#include <boost/python.hpp>

namespace velkor {
namespace python {

struct EmptyPythonVisitor : boost::python::def_visitor<EmptyPythonVisitor> {
  template <class PyClass>
  void visit(PyClass&) const {}
};

}  // namespace python
}  // namespace velkor
