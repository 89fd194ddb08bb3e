#pragma once
// `copy`, `__copy__` and `__deepcopy__` of a wrapped value class: new instances holding a copy.

#include <boost/python.hpp>

namespace velkor {
namespace python {

template <typename T>
struct CopyableVisitor : boost::python::def_visitor<CopyableVisitor<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    namespace bp = boost::python;
    cl.def("copy", &copy, bp::arg("self"), "Returns a copy of *this.")
        .def("__copy__", &copy, bp::arg("self"), "Returns a copy of *this.")
        .def("__deepcopy__", &deepcopy, (bp::arg("self"), bp::arg("memo")), "Returns a deep copy of *this.");
  }

  static T copy(const T& self) { return T(self); }
  static T deepcopy(const T& self, boost::python::dict) { return T(self); }
};

/// Applies the copy members to a class being defined: `cl.def(defCopyable<T>())`.
template <typename T>
CopyableVisitor<T> defCopyable() {
  return CopyableVisitor<T>();
}

}  // namespace python
}  // namespace velkor
