#pragma once
// What the library knows of each Boost.Python holder type (private to the library): what it holds, its
// registration as a reference holder (vexil/tracked-views.hpp) and the handler of a new `__init__` registered
// for it (vexil/reinit.hpp). Worked out once per type, found by the address of its type_info (a type has one
// per module, and comparing names is slow), forgotten when a registration changes it. Used under the
// interpreter lock.

#include <Python.h>

#include <boost/python/instance_holder.hpp>
#include <typeinfo>

#include "vexil/reinit.hpp"

namespace vexil {
namespace internal {

/// What a holder holds, told by the holder type's name among Boost.Python's holder templates: a value of its
/// own (by value or unique pointer), a value shared through a std or boost shared pointer, or anything else:
/// a plain pointer (`reference_existing_object`, `return_internal_reference`, `ptr(...)`) or one of the
/// bindings' reference and proxy types, each a pointer_holder of another kind.
enum class Holds { Reference, Alone, StdShared, BoostShared };

struct HolderType {
  const void* reference;  // the registered reference holder (tracked-views.cpp), null when it is none
  Holds holds;
  ReinitHandler handler;  // null when none is registered
};

const HolderType& holderType(boost::python::instance_holder* holder);
void forgetHolderTypes();

/// The registration of `type` as a reference holder, null when it is none (tracked-views.cpp).
const void* referenceHolderOf(const std::type_info& type);

/// The instance at the end of the chain of references from `self` (element and member proxies, plain
/// references to their custodian): `self` itself when it holds its value; null when the chain ends elsewhere
/// (an object that is not a wrapped instance, a proxy holding a copy of its own, a reference without owner).
PyObject* valueOwner(PyObject* self);

}  // namespace internal
}  // namespace vexil
