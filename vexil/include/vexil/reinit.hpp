#pragma once
// `__init__` run again on a live instance of a Boost.Python class.
//
// Boost.Python makes the new value in a holder of its own, put before the old one, which stays alive for as
// long as the instance, out of Python's reach. What the instance handed out before (views of its members,
// references to them) would go on reaching the old value, and a write through it would be lost. Every
// `__init__` of every class goes through the guard of vexil/type-guards.hpp, which calls the two functions
// below around Boost.Python's own call:
// - before it, an instance that refers to a value held elsewhere (a member or an element of another object,
//   reached through a reference or a proxy), or shares it with another object that holds it as a member,
//   refuses: a value of its own would cut it off from that object;
// - after it, the handler registered for the type of the old holder runs, when there is one, then every
//   tracked view reached through the instance (filed under the old holder, vexil::holderAnchor) is
//   detached: it keeps the values it showed, read-only, and the old value that it shows lives on in its
//   holder.
// Two kinds of class have a handler: those whose address others keep, which keep the old value alive for
// them (keepOldValueOnReinit), and those held by value that keep their address instead, swapping the two
// values (keepsAddressOnReinit, asked before a plain view or a reference into the value is handed out).

#include <Python.h>

#include <boost/python.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "vexil/config.hpp"
#include "vexil/std-vector.hpp"
#include "vexil/tracked-views.hpp"

namespace vexil {

/// Whether `holder` holds a value of its own (by value, or through a unique or shared pointer) rather than
/// a reference to a value held elsewhere (a plain pointer, a reference or a proxy of the bindings). Told by
/// the holder's type: Boost.Python's owning holder templates.
VEXIL_DLLAPI bool holdsOwnValue(boost::python::instance_holder* holder);

/// Whether `holder` holds its value through a shared pointer that others hold too (a value read from a
/// member of another object, such as the geometry of a geometry object; the objects that Python makes and
/// hands to others are referred to through the Python object, not through that pointer).
VEXIL_DLLAPI bool sharesValue(boost::python::instance_holder* holder);

/// What a class does with the old value when `__init__` runs again on the instance `self` (the new value's
/// holder first, the old one, `old`, next), before the views filed under `old` are detached.
typedef void (*ReinitHandler)(PyObject* self, boost::python::instance_holder* old);

/// Registers `handler` for the old values held in holders of type `holder` (typeid of the holder object),
/// saying whether it keeps the instance at its address (it swaps the two values) or keeps the old value
/// alive for the objects that keep its address. The first registration of a holder type stands: returns
/// what it says of the address.
VEXIL_DLLAPI bool registerReinitHandler(const std::type_info& holder, ReinitHandler handler, bool keepsAddress);

namespace internal {

enum class Ownership { Alone, Shared, None };

/// How a holder holds its T: alone (by value or unique pointer), shared (by shared pointer), or not at all
/// (a reference to a value that lives elsewhere, or a value of a derived class).
template <typename T>
Ownership ownership(boost::python::instance_holder* holder) {
  namespace bo = boost::python::objects;
  if constexpr (!std::is_abstract<T>::value)
    if (dynamic_cast<bo::value_holder<T>*>(holder) || dynamic_cast<bo::value_holder_back_reference<T, T>*>(holder))
      return Ownership::Alone;
  if (dynamic_cast<bo::pointer_holder<std::unique_ptr<T>, T>*>(holder)) return Ownership::Alone;
  if (dynamic_cast<bo::pointer_holder<std::shared_ptr<T>, T>*>(holder) ||
      dynamic_cast<bo::pointer_holder<boost::shared_ptr<T>, T>*>(holder))
    return Ownership::Shared;
  return Ownership::None;
}

template <typename T>
constexpr bool movesWithoutAllocating() {
  return std::is_nothrow_move_constructible<T>::value && std::is_nothrow_move_assignable<T>::value;
}

/// Puts the new value of `self` (in `fresh`, its first holder) in the place of the old one (in `old`, next):
/// the views of the old value's own memory keep a copy of what they showed; a swap hands the heap storage
/// over, so nothing that the other views show is freed. The holder that the object had comes first again; the
/// old value stays alive behind it.
template <typename T>
void swapIntoPlace(PyObject* self, boost::python::instance_holder* old, boost::python::instance_holder* fresh,
                   T* oldValue, T* freshValue) {
  detachTrackedViewsInside(oldValue, sizeof(T), true);
  using std::swap;
  swap(*oldValue, *freshValue);
  internal::noteInPlaceEdit();
  reinterpret_cast<boost::python::objects::instance<>*>(self)->objects = old->next();
  fresh->install(self);
  old->install(self);
}

/// The handler of T's old values (see keepOldValueOnReinit and keepsAddressOnReinit), `old` being the holder
/// that `self` had before.
template <typename T, bool KeepAddress>
void reinitializedAs(PyObject* self, boost::python::instance_holder* old) {
  namespace bp = boost::python;
  bp::objects::instance<>* instance = reinterpret_cast<bp::objects::instance<>*>(self);
  bp::instance_holder* fresh = instance->objects;
  if (!fresh || fresh->next() != old) return;
  T* freshValue = static_cast<T*>(fresh->holds(bp::type_id<T>(), false));
  T* oldValue = static_cast<T*>(old->holds(bp::type_id<T>(), false));
  const Ownership owned = ownership<T>(old);
  if (!freshValue || !oldValue || owned == Ownership::None) return;
  if constexpr (KeepAddress && movesWithoutAllocating<T>()) {
    if (owned == Ownership::Alone && ownership<T>(fresh) == Ownership::Alone)
      return swapIntoPlace(self, old, fresh, oldValue, freshValue);
  }
  detachTrackedViewsInside(oldValue, sizeof(T), false);
}

/// The handler of swapValueOnReinit: a value held alone through a shared pointer of the holder (the others
/// that reach it hold the Python object), of T itself rather than a derived class, takes the new value in its
/// place.
template <typename T>
void swappedOnReinit(PyObject* self, boost::python::instance_holder* old) {
  namespace bp = boost::python;
  bp::instance_holder* fresh = reinterpret_cast<bp::objects::instance<>*>(self)->objects;
  if (!fresh || fresh->next() != old) return;
  T* freshValue = static_cast<T*>(fresh->holds(bp::type_id<T>(), false));
  T* oldValue = static_cast<T*>(old->holds(bp::type_id<T>(), false));
  if (!freshValue || !oldValue) return;
  if (ownership<T>(old) == Ownership::Shared && ownership<T>(fresh) == Ownership::Shared &&
      typeid(*oldValue) == typeid(T) && typeid(*freshValue) == typeid(T))
    return swapIntoPlace(self, old, fresh, oldValue, freshValue);
  detachTrackedViewsInside(oldValue, sizeof(T), false);
}

}  // namespace internal

/// Declares T a class held by shared pointer whose instances others reach through the Python object (a shape
/// handed to a geometry object or a collision object): `__init__` run again puts the new value in the old
/// one's place, so that those objects go on with the value that the instance shows. T's copies allocate
/// nothing (a swap cannot fail half way). Called once, where T is exposed, before any instance is made.
template <typename T>
void swapValueOnReinit() {
  namespace bo = boost::python::objects;
  static_assert(std::is_polymorphic<T>::value, "the value's own type is checked before the swap");
  registerReinitHandler(typeid(bo::pointer_holder<std::shared_ptr<T>, T>), &internal::swappedOnReinit<T>, false);
  registerReinitHandler(typeid(bo::pointer_holder<boost::shared_ptr<T>, T>), &internal::swappedOnReinit<T>, false);
}

namespace internal {

}  // namespace internal

/// Declares T a class whose address other objects keep (a broad-phase manager keeps its model's, a geometry
/// data its geometry model's, a Delassus expression the Cholesky decomposition inside a Data): `__init__` run
/// again keeps the old value alive for them, and detaches the views filed anywhere inside it too (those read
/// through plain references into it). Called once, where T is exposed, before any instance is made.
template <typename T>
void keepOldValueOnReinit() {
  namespace bo = boost::python::objects;
  const ReinitHandler handler = &internal::reinitializedAs<T, false>;
  if constexpr (!std::is_abstract<T>::value) registerReinitHandler(typeid(bo::value_holder<T>), handler, false);
  registerReinitHandler(typeid(bo::pointer_holder<std::unique_ptr<T>, T>), handler, false);
  registerReinitHandler(typeid(bo::pointer_holder<std::shared_ptr<T>, T>), handler, false);
  registerReinitHandler(typeid(bo::pointer_holder<boost::shared_ptr<T>, T>), handler, false);
}

/// Whether the T in `holder`, the first holder of a Python instance, stays at its address for as long as the
/// instance lives, a new `__init__` included: the holder holds it alone and T moves without allocating, unless
/// T keeps its old values (keepOldValueOnReinit). Then the handler of `__init__` detaches the views inside the
/// old value and swaps the two values, so that the instance keeps its address with the new value: plain views
/// of T's fixed-size members and references to its members, which may then be handed out, reach it. Any other
/// instance (a value shared with others through a shared pointer, a class of the first kind) hands out tracked
/// views and proxies, which the detaching covers. Worked out once per holder type.
template <typename T>
bool keepsAddressOnReinit(boost::python::instance_holder* holder) {
  static std::unordered_map<const std::type_info*, bool> known;
  const std::type_info* type = &typeid(*holder);
  auto found = known.find(type);
  if (found != known.end()) return found->second;
  bool keeps = false;
  if constexpr (internal::movesWithoutAllocating<T>())
    keeps = internal::ownership<T>(holder) == internal::Ownership::Alone &&
            registerReinitHandler(*type, &internal::reinitializedAs<T, true>, true);
  known.emplace(type, keeps);
  return keeps;
}

namespace internal {
/// Before `__init__` runs on the instance `self`: false, with TypeError set, when `self` wraps a value that it
/// does not hold itself.
VEXIL_DLLAPI bool mayInitialize(PyObject* self);
/// After `__init__` has given `self` a new holder in front of `old`, its holder before the call.
VEXIL_DLLAPI void reinitialized(PyObject* self, boost::python::instance_holder* old);
}  // namespace internal

}  // namespace vexil
