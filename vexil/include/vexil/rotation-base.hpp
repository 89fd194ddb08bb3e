#pragma once
// Arguments declared as Eigen's rotation base classes (QuaternionBase, RotationBase). Boost.Python would
// build such an argument by slicing a copy into storage of the base's size, and the base reads its
// coefficients through the derived type: the storage here holds the whole derived value instead.

#include <Eigen/Geometry>

#include "vexil/eigen-from-python.hpp"

namespace vexil {
namespace detail {
template <typename Q>
struct StoredAs<Eigen::QuaternionBase<Q>> {
  typedef Q type;
};
template <typename R>
struct StoredAs<Eigen::RotationBase<R, 3>> {
  typedef R type;
};
}  // namespace detail

/// Appends to Base's from-Python conversions: any Python object that is a Derived instance, copied into a
/// Derived built in the argument's storage.
template <typename Derived, typename Base>
void registerRotationBaseConversion() {
  namespace bp = boost::python;
  struct Conversion {
    static void* convertible(PyObject* obj) {
      return bp::converter::get_lvalue_from_python(obj, bp::converter::registered<Derived>::converters);
    }
    static void construct(PyObject* obj, bp::converter::rvalue_from_python_stage1_data* memory) {
      void* storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<Base>*>(memory)->storage.bytes;
      new (storage) Derived(*static_cast<const Derived*>(memory->convertible));
      memory->convertible = storage;
    }
  };
  bp::converter::registry::push_back(&Conversion::convertible, &Conversion::construct, bp::type_id<Base>(),
                                     &bp::converter::registered_pytype<Derived>::get_pytype);
}

}  // namespace vexil

VEXIL_STORAGE_SPECIALISATION(typename Q, Eigen::QuaternionBase<Q>)
VEXIL_STORAGE_SPECIALISATION(typename R, Eigen::RotationBase<R VEXIL_COMMA 3>)
