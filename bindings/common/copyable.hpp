#pragma once
// `copy`, `__copy__` and `__deepcopy__` of a wrapped value class: new instances holding a copy.

#include <boost/python.hpp>
#include <type_traits>

namespace velkor {
namespace python {

/// The copy members of T. A copy returned by value is copied once more into the new instance, so that two
/// whole copies exist for a moment; with `HeldByPointer` (for values as large as the workspace of a big model)
/// the one copy is made on the heap and the new instance owns it through a unique pointer.
template <typename T, bool HeldByPointer = false>
struct CopyableVisitor : boost::python::def_visitor<CopyableVisitor<T, HeldByPointer>> {
  typedef typename std::conditional<HeldByPointer, T*, T>::type Result;
  typedef typename std::conditional<HeldByPointer,
                                    boost::python::return_value_policy<boost::python::manage_new_object>,
                                    boost::python::default_call_policies>::type Policies;

  template <class PyClass>
  void visit(PyClass& cl) const {
    namespace bp = boost::python;
    cl.def("copy", &copy, Policies(), bp::arg("self"), "Returns a copy of *this.")
        .def("__copy__", &copy, Policies(), bp::arg("self"), "Returns a copy of *this.")
        .def("__deepcopy__", &deepcopy, Policies(), (bp::arg("self"), bp::arg("memo")),
             "Returns a deep copy of *this.");
  }

  static Result copy(const T& self) {
    if constexpr (HeldByPointer)
      return new T(self);
    else
      return T(self);
  }
  static Result deepcopy(const T& self, boost::python::dict) { return copy(self); }
};

/// Applies the copy members to a class being defined: `cl.def(defCopyable<T>())`.
template <typename T, bool HeldByPointer = false>
CopyableVisitor<T, HeldByPointer> defCopyable() {
  return CopyableVisitor<T, HeldByPointer>();
}

}  // namespace python
}  // namespace velkor
