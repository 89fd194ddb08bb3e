#pragma once
// `__address__`: the address of the native object a Python instance refers to.

#include <boost/python.hpp>
#include <cstdint>

namespace velkor {
namespace python {

template <typename T>
struct AddressVisitor : boost::python::def_visitor<AddressVisitor<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def("__address__", &address, boost::python::arg("self"), "Returns the address of the underlying C++ object.");
  }
  static std::uint64_t address(const T& self) { return reinterpret_cast<std::uint64_t>(&self); }
};

template <typename T>
AddressVisitor<T> defAddress() {
  return AddressVisitor<T>();
}

}  // namespace python
}  // namespace velkor
