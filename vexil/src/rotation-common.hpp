#pragma once
// Pieces shared by the rotation classes of the bridge (private to the library).

#include <boost/python.hpp>
#include <cstdint>
#include <sstream>
#include <string>

#include "vexil/eigen-register.hpp"

namespace vexil {
namespace detail {

/// Binds the already registered class of T into the current scope under its type name; false when T does
/// not convert to Python yet. A conversion without a class makes Boost.Python raise its TypeError.
template <typename T>
bool linkRegisteredClassOf() {
  namespace bp = boost::python;
  if (!hasToPython<T>()) return false;
  PyTypeObject* cls = bp::converter::registry::query(bp::type_id<T>())->get_class_object();
  bp::scope().attr(cls->tp_name) = bp::object(bp::handle<>(bp::borrowed(reinterpret_cast<PyObject*>(cls))));
  return true;
}

constexpr const char* kIdDoc =
    "Returns the unique identity of an object.\n"
    "For an object held natively, the identity is the memory address of the native object.";

/// The memory address of the held native value.
template <typename T>
std::uintptr_t identity(const T& self) {
  return reinterpret_cast<std::uintptr_t>(&self);
}

/// The text of a value written by Eigen's default format (six significant digits, aligned columns).
template <typename Printable>
std::string print(const char* prefix, const Printable& value) {
  std::ostringstream ss;
  ss << prefix << value;
  return ss.str();
}

/// A new view of `mat` whose base is `owner` (shared-memory switch on), else a new copy.
template <typename MatType, typename Derived>
boost::python::object referenceToNumpy(const Eigen::MatrixBase<Derived>& mat, bool writeable, PyObject* owner) {
  const bool view = NumpyType::sharedMemory();
  PyArrayObject* array = newArrayFromReference<MatType>(mat, writeable);
  boost::python::object wrapped = NumpyType::make(array);
  if (view) setArrayOwner(array, owner);
  return wrapped;
}

}  // namespace detail
}  // namespace vexil
