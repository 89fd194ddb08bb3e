#pragma once
// `__init__` run again on a live instance of a Boost.Python class.
//
// Boost.Python makes the new value in a holder of its own, put before the old one, which would stay alive for
// as long as the instance, out of Python's reach. What the instance handed out before (views of its members,
// references to them) would go on reaching the old value, and a write through it would be lost. Every
// `__init__` of every class goes through the guard of vexil/type-guards.hpp, which calls the two functions
// below around Boost.Python's own call:
// - before it, an instance that refers to a value held elsewhere (a member or an element of another object,
//   reached through a reference or a proxy), or shares it with another object that holds it as a member,
//   refuses: a value of its own would cut it off from that object;
// - after it, the handler registered for the type of the old holder runs, when there is one, then every
//   tracked view reached through the instance (filed under the old holder, vexil::holderAnchor) is
//   detached: it keeps the values it showed, read-only.
// Two kinds of class have a handler: those whose address others may keep (keepOldValueOnReinit), and those
// held by value that keep their address instead, swapping the two values (keepsAddressOnReinit, asked before a
// plain view or a reference into the value is handed out). Either way the old value leaves the instance and
// lives on for the views detached from it, which free it with the last of them, unless native code said that
// it keeps the value's address (keepValueForLife): that value then stays with the instance for its whole life.
// The old value of a class without a handler stays with the instance too.
#include <Python.h>

#include <boost/python.hpp>
#include <boost/python/converter/shared_ptr_deleter.hpp>
#include <boost/shared_ptr.hpp>
#include <cstddef>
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
/// holder first, the old one, `old`, next), before the views filed under `old` are detached: it detaches the
/// views of the old value, giving them `keeper` (null when the old value must stay with the instance), and
/// returns the holder that holds the old value now, which leaves the instance and is freed with the last
/// holder of `keeper`; null to leave every holder with the instance.
typedef boost::python::instance_holder* (*ReinitHandler)(PyObject* self, boost::python::instance_holder* old,
                                                          const std::shared_ptr<void>& keeper);

/// Says that native code keeps the address of the value that `object` wraps, or of a part of it, for as long
/// as it likes (an object that refers to a model, a shared pointer to a geometry, a plain reference handed to
/// Python): the value that the instance at the end of object's chain of references holds now stays alive for
/// that instance's whole life, a new `__init__` included. Anything that is not a wrapped instance is let be.
/// Throws bad_alloc when out of memory.
VEXIL_DLLAPI void keepValueForLife(PyObject* object);

/// The number of old values that have left their instances and live on for the views detached from them
/// (for tests).
VEXIL_DLLAPI std::size_t retiredValueCount();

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

/// Whether native code keeps the address of the value in `holder` (keepValueForLife).
VEXIL_DLLAPI bool valueKeptForLife(boost::python::instance_holder* holder);

/// Puts the new value of `self` (in `fresh`, its first holder) in the place of the old one (in `old`, next):
/// the views of the old value's own memory keep a copy of what they showed; a swap hands the heap storage
/// over to `fresh`, which the other views keep (`keeper`). The holder that the object had comes first again;
/// returns `fresh`, which now holds the old value.
template <typename T>
boost::python::instance_holder* swapIntoPlace(PyObject* self, boost::python::instance_holder* old,
                                              boost::python::instance_holder* fresh, T* oldValue, T* freshValue,
                                              const std::shared_ptr<void>& keeper) {
  detachTrackedViewsInside(oldValue, sizeof(T), true, keeper);
  using std::swap;
  swap(*oldValue, *freshValue);
  internal::noteInPlaceEdit();
  reinterpret_cast<boost::python::objects::instance<>*>(self)->objects = old->next();
  fresh->install(self);
  old->install(self);
  return fresh;
}

/// The old value of T in `old` stays where it is: its views are detached, and it leaves the instance with them
/// unless native code keeps its address.
template <typename T>
boost::python::instance_holder* leaveInPlace(boost::python::instance_holder* old, T* oldValue,
                                             const std::shared_ptr<void>& keeper) {
  const bool stays = !keeper || valueKeptForLife(old);
  detachTrackedViewsInside(oldValue, sizeof(T), false, stays ? nullptr : keeper);
  return stays ? nullptr : old;
}

/// The handler of T's old values (see keepOldValueOnReinit and keepsAddressOnReinit), `old` being the holder
/// that `self` had before.
template <typename T, bool KeepAddress>
boost::python::instance_holder* reinitializedAs(PyObject* self, boost::python::instance_holder* old,
                                                const std::shared_ptr<void>& keeper) {
  namespace bp = boost::python;
  bp::objects::instance<>* instance = reinterpret_cast<bp::objects::instance<>*>(self);
  bp::instance_holder* fresh = instance->objects;
  if (!fresh || fresh->next() != old) return nullptr;
  T* freshValue = static_cast<T*>(fresh->holds(bp::type_id<T>(), false));
  T* oldValue = static_cast<T*>(old->holds(bp::type_id<T>(), false));
  const Ownership owned = ownership<T>(old);
  if (!freshValue || !oldValue || owned == Ownership::None) return nullptr;
  if constexpr (KeepAddress) {
    if constexpr (movesWithoutAllocating<T>())
      if (owned == Ownership::Alone && ownership<T>(fresh) == Ownership::Alone)
        return swapIntoPlace(self, old, fresh, oldValue, freshValue, keeper);
    detachTrackedViewsInside(oldValue, sizeof(T), false);  // the two values stay with the instance
    return nullptr;
  } else {
    return leaveInPlace(old, oldValue, keeper);
  }
}

/// The handler of swapValueOnReinit: a value held alone through a shared pointer of the holder (the others
/// that reach it hold the Python object), of T itself rather than a derived class, takes the new value in its
/// place.
template <typename T>
boost::python::instance_holder* swappedOnReinit(PyObject* self, boost::python::instance_holder* old,
                                                const std::shared_ptr<void>& keeper) {
  namespace bp = boost::python;
  bp::instance_holder* fresh = reinterpret_cast<bp::objects::instance<>*>(self)->objects;
  if (!fresh || fresh->next() != old) return nullptr;
  T* freshValue = static_cast<T*>(fresh->holds(bp::type_id<T>(), false));
  T* oldValue = static_cast<T*>(old->holds(bp::type_id<T>(), false));
  if (!freshValue || !oldValue) return nullptr;
  if (ownership<T>(old) == Ownership::Shared && ownership<T>(fresh) == Ownership::Shared &&
      typeid(*oldValue) == typeid(T) && typeid(*freshValue) == typeid(T))
    return swapIntoPlace(self, old, fresh, oldValue, freshValue, keeper);
  detachTrackedViewsInside(oldValue, sizeof(T), false);
  return nullptr;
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

/// Declares T a class whose address other objects may keep (a broad-phase manager keeps its model's, a
/// geometry data its geometry model's, a Delassus expression the Cholesky decomposition inside a Data, a
/// collision object its geometry's): `__init__` run again detaches the views filed anywhere inside the old
/// value (those read through plain references into it too), and keeps the old value alive for those objects,
/// which say so when they take its address (keepValueForLife). An old value that none of them keeps is
/// freed with the last view detached from it. Called once, where T is exposed, before any instance is made.
template <typename T>
void keepOldValueOnReinit() {
  namespace bo = boost::python::objects;
  const ReinitHandler handler = &internal::reinitializedAs<T, false>;
  if constexpr (!std::is_abstract<T>::value) registerReinitHandler(typeid(bo::value_holder<T>), handler, false);
  registerReinitHandler(typeid(bo::pointer_holder<std::unique_ptr<T>, T>), handler, false);
  registerReinitHandler(typeid(bo::pointer_holder<std::shared_ptr<T>, T>), handler, false);
  registerReinitHandler(typeid(bo::pointer_holder<boost::shared_ptr<T>, T>), handler, false);
}

namespace internal {
/// Boost.Python's conversion of a Python object to SP<T> (an empty pointer for None, else an alias of the
/// instance's T that shares ownership of the Python object, so that it converts back to that very object),
/// which also says that the T's address is kept (keepValueForLife): whoever takes such a pointer may keep it.
template <typename T, template <typename> class SP>
struct SharedPointerKeepingValue {
  static void* convertible(PyObject* object) {
    if (object == Py_None) return object;
    return boost::python::converter::get_lvalue_from_python(object,
                                                             boost::python::converter::registered<T>::converters);
  }

  static void construct(PyObject* source, boost::python::converter::rvalue_from_python_stage1_data* data) {
    namespace bp = boost::python;
    void* const storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<SP<T>>*>(data)->storage.bytes;
    if (data->convertible == source) {
      new (storage) SP<T>();
    } else {
      keepValueForLife(source);
      SP<void> owner(nullptr, bp::converter::shared_ptr_deleter(bp::handle<>(bp::borrowed(source))));
      new (storage) SP<T>(owner, static_cast<T*>(data->convertible));
    }
    data->convertible = storage;
  }

  static void registerFirst() {
    boost::python::converter::registry::insert(&convertible, &construct, boost::python::type_id<SP<T>>(),
                                               &boost::python::converter::expected_from_python_type_direct<T>::get_pytype);
  }
};
}  // namespace internal

/// Makes the conversions of Python instances to shared pointers to T (std and boost) keep the values they
/// point to (keepValueForLife): the objects that take such a pointer keep it (a collision object its
/// geometry). Called once, right after T's class is registered, so that they come before Boost.Python's own.
template <typename T>
void keepValuesTakenBySharedPointer() {
  internal::SharedPointerKeepingValue<T, std::shared_ptr>::registerFirst();
  internal::SharedPointerKeepingValue<T, boost::shared_ptr>::registerFirst();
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
