#pragma once
// `__init__` run again on a live instance: Boost.Python makes the new value in a holder of its own, put
// before the old one, which stays alive for as long as the instance, out of Python's reach. Views read
// from the old value would go on writing into it, and a write would be lost. The constructors of a class
// whose instances hand out views run under one of two policies, which act once the new value is made:
// - reinit_detaches_views detaches the tracked views filed inside the old value (they keep the values they
//   showed, read-only); the old value lives on, for the objects that keep its address (a broad-phase manager
//   keeps its model's, a Delassus expression the Cholesky decomposition inside a Data);
// - reinit_keeps_address, for a class whose address no other object keeps, does the same and then swaps
//   the two values, so that the object keeps its address with the new value: every view and reference into
//   its fixed members (views of the fields of a value it holds, stable references) reaches the value
//   Python sees; the old value (and so the storage the detached views show) lives on in the second holder.
// Neither does anything for an instance that refers to a value held elsewhere (a new initialisation leaves
// that value alone), and a value held by shared pointer is never swapped (others may hold it).

#include <Python.h>

#include <boost/python.hpp>
#include <boost/python/make_constructor.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <type_traits>
#include <utility>

#include "vexil/std-vector.hpp"
#include "vexil/tracked-views.hpp"

namespace velkor {
namespace python {

namespace internal {

inline PyObject* constructedSelf(PyObject* args) { return PyTuple_GET_ITEM(args, 0); }
template <class BaseArgs, class Offset>
PyObject* constructedSelf(const boost::python::detail::offset_args<BaseArgs, Offset>& args) {
  return constructedSelf(args.base);  // a factory constructor's arguments: the instance comes first
}

enum class Ownership { Alone, Shared, None };

/// How a holder holds its T: alone (by value or unique pointer), shared (by shared pointer), or not at all
/// (a reference to a value that lives elsewhere).
template <typename T>
Ownership ownership(boost::python::instance_holder* holder) {
  namespace bo = boost::python::objects;
  if (dynamic_cast<bo::value_holder<T>*>(holder) || dynamic_cast<bo::value_holder_back_reference<T, T>*>(holder) ||
      dynamic_cast<bo::pointer_holder<std::unique_ptr<T>, T>*>(holder))
    return Ownership::Alone;
  if (dynamic_cast<bo::pointer_holder<std::shared_ptr<T>, T>*>(holder) ||
      dynamic_cast<bo::pointer_holder<boost::shared_ptr<T>, T>*>(holder))
    return Ownership::Shared;
  return Ownership::None;
}

template <typename T, bool KeepAddress>
void reinitialized(PyObject* self) {
  namespace bp = boost::python;
  bp::objects::instance<>* instance = reinterpret_cast<bp::objects::instance<>*>(self);
  bp::instance_holder* fresh = instance->objects;
  bp::instance_holder* current = fresh ? fresh->next() : nullptr;
  if (!current) return;  // the first initialisation
  T* freshValue = static_cast<T*>(fresh->holds(bp::type_id<T>(), false));
  T* currentValue = static_cast<T*>(current->holds(bp::type_id<T>(), false));
  const Ownership owned = ownership<T>(current);
  if (!freshValue || !currentValue || owned == Ownership::None) return;
  vexil::detachTrackedViewsInside(currentValue, sizeof(T), KeepAddress);
  if constexpr (KeepAddress) {
    // A swap that hands the heap storage over: nothing that a detached view shows is freed.
    static_assert(std::is_nothrow_move_constructible<T>::value && std::is_nothrow_move_assignable<T>::value,
                  "the value must move without allocating");
    if (owned != Ownership::Alone || ownership<T>(fresh) != Ownership::Alone) return;
    using std::swap;
    swap(*currentValue, *freshValue);
    vexil::internal::noteInPlaceEdit();
    // The holder that the object had comes first again; the old value stays alive behind it.
    instance->objects = current->next();
    fresh->install(self);
    current->install(self);
  }
}

}  // namespace internal

/// Call policy of the constructors of T (`init<...>(...)[reinit_detaches_views<T>()]`, or the policy of
/// make_constructor): see the header comment.
template <typename T, class Base = boost::python::default_call_policies>
struct reinit_detaches_views : Base {
  template <class ArgumentPackage>
  static PyObject* postcall(const ArgumentPackage& args, PyObject* result) {
    result = Base::postcall(args, result);
    if (result) internal::reinitialized<T, false>(internal::constructedSelf(args));
    return result;
  }
};

/// The same, for a class whose address no other object keeps: see the header comment.
template <typename T, class Base = boost::python::default_call_policies>
struct reinit_keeps_address : Base {
  template <class ArgumentPackage>
  static PyObject* postcall(const ArgumentPackage& args, PyObject* result) {
    result = Base::postcall(args, result);
    if (result) internal::reinitialized<T, true>(internal::constructedSelf(args));
    return result;
  }
};

/// The policy of a value class whose address no other object keeps: reinit_keeps_address when its value moves
/// without allocating, else reinit_detaches_views.
template <typename T>
using reinit_policy_of_value =
    typename std::conditional<std::is_nothrow_move_constructible<T>::value && std::is_nothrow_move_assignable<T>::value,
                              reinit_keeps_address<T>, reinit_detaches_views<T>>::type;

}  // namespace python
}  // namespace velkor
