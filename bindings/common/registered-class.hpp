#pragma once
// Classes, enums and converters that another module of the process may have registered first.

#include <boost/python.hpp>

#include "vexil/eigen-register.hpp"

namespace velkor {
namespace python {

/// When T already converts to Python, binds its registered class into the current scope under the class's
/// own name and returns true; otherwise returns false. A type that converts to Python without a class
/// makes Boost.Python raise its TypeError.
template <typename T>
bool linkRegisteredClass() {
  namespace bp = boost::python;
  if (!vexil::hasToPython<T>()) return false;
  const bp::converter::registration* reg = bp::converter::registry::query(bp::type_id<T>());
  PyTypeObject* cls = reg->get_class_object();
  bp::scope().attr(cls->tp_name) = bp::object(bp::handle<>(bp::borrowed(reinterpret_cast<PyObject*>(cls))));
  return true;
}

}  // namespace python
}  // namespace velkor
