#pragma once
// Pieces shared by the rotation classes of the bridge (private to the library).

#include <boost/python.hpp>
#include <cstdint>
#include <sstream>
#include <string>

#include "vexil/eigen-register.hpp"
#include "vexil/reinit.hpp"
#include "vexil/tracked-views.hpp"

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

/// `mat`, a fixed-size member of the T wrapped by `self`, as a view (shared-memory switch on), else a new copy.
/// The view's base is `self`; it is plain where the value stays at its address, a new `__init__` included
/// (keepsAddressOnReinit), and otherwise tracked, filed under the value and what `self` is reached through.
template <typename MatType, typename T, typename Derived>
boost::python::object memberToNumpy(boost::python::back_reference<T&> self, const Eigen::MatrixBase<Derived>& mat,
                                    bool writeable) {
  if (!NumpyType::sharedMemory()) return NumpyType::make(newArrayFromMatrix<MatType>(mat));
  PyObject* owner = self.source().ptr();
  boost::python::instance_holder* holder =
      isWrappedInstance(owner) ? reinterpret_cast<boost::python::objects::instance<>*>(owner)->objects : nullptr;
  Anchors anchors;
  const bool plain = holder && keepsAddressOnReinit<T>(holder);
  if (!plain && !referenceAnchors(owner, anchors, &self.get())) {
    PyArrayObject* copy = newArrayFromMatrix<MatType>(mat);
    PyArray_CLEARFLAGS(copy, NPY_ARRAY_WRITEABLE);
    return NumpyType::make(copy);
  }
  PyArrayObject* array = newArrayView<MatType>(mat, writeable, plain ? nullptr : trackedArrayType());
  boost::python::object wrapped = NumpyType::make(array);
  if (plain)
    setArrayOwner(array, owner);
  else
    trackView(array, owner, anchors);
  return wrapped;
}

}  // namespace detail
}  // namespace vexil
