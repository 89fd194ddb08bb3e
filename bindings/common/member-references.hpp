#pragma once
// How a Python instance holds the native value it wraps, and members of class type handed to Python by
// reference.
//
// An instance either holds its value itself (by value, or through a unique or shared pointer: the value
// cannot move while the instance lives), holds a stable reference (a member of such a value, which the
// reference keeps alive), or refers to a value stored elsewhere that can move: an element proxy of a vector
// class (its vector may reallocate) or a member of one (MemberProxy below). A member of class type is
// handed out as a stable reference when its owner holds its value, and otherwise as a member proxy, which
// looks its owner up anew at each use, so that it always reaches the member where it is now, as an element
// proxy does for its element.

#include <Python.h>

#include <boost/python.hpp>
#include <boost/scoped_ptr.hpp>
#include <boost/variant.hpp>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "vexil/reinit.hpp"
#include "vexil/tracked-views.hpp"

namespace velkor {
namespace python {

/// A reference to a T that stays where it is for as long as the reference lives: a plain pointer, held by
/// a holder type of its own so that it can be told from a reference into storage that may move.
template <typename T>
struct StableReference {
  typedef T element_type;
  T* pointer;
};

template <typename T>
T* get_pointer(const StableReference<T>& reference) {
  return reference.pointer;
}

/// A member of the value wrapped by `owner`, found at each use by `resolve` (from the owner's value as it
/// is then, `offset` bytes into it).
template <typename T>
struct MemberProxy {
  typedef T element_type;
  boost::python::object owner;
  T* (*resolve)(PyObject* owner, std::ptrdiff_t offset);
  std::ptrdiff_t offset;
};

template <typename T>
T* get_pointer(const MemberProxy<T>& proxy) {
  return proxy.resolve(proxy.owner.ptr(), proxy.offset);
}

namespace internal {

template <typename Owner, typename T>
T* resolveMember(PyObject* owner, std::ptrdiff_t offset) {
  Owner& value = boost::python::extract<Owner&>(owner)();
  return reinterpret_cast<T*>(reinterpret_cast<char*>(&value) + offset);
}

/// The alternative Held of a variant member: a value of another kind raises TypeError.
template <typename Owner, typename Variant, typename Held>
Held* resolveAlternative(PyObject* owner, std::ptrdiff_t offset) {
  Held* held = boost::get<Held>(resolveMember<Owner, Variant>(owner, offset));
  if (!held) {
    PyErr_SetString(PyExc_TypeError, "The value this object referred to has changed kind since it was read.");
    boost::python::throw_error_already_set();
  }
  return held;
}

/// The smart pointer inside a holder of type pointer_holder<Pointer, T>: the holder's own answer for the
/// first holder of that type (it compares type names), then the same place in every other one.
template <typename Pointer>
Pointer* heldPointer(boost::python::instance_holder* holder) {
  static const std::ptrdiff_t offset =
      static_cast<char*>(holder->holds(boost::python::type_id<Pointer>(), false)) - reinterpret_cast<char*>(holder);
  return reinterpret_cast<Pointer*>(reinterpret_cast<char*>(holder) + offset);
}

/// What a member proxy reaches (vexil::referenceAnchors follows it to its owner).
template <typename T>
vexil::ReferenceLink memberProxyLink(boost::python::instance_holder* holder) {
  MemberProxy<T>* proxy = heldPointer<MemberProxy<T>>(holder);
  return {get_pointer(*proxy), nullptr, proxy->owner.ptr()};
}

/// The Python object of the vector that an attached element proxy refers to. Boost.Python's element proxy
/// gives only the vector itself; the object follows its detached copy (a scoped pointer), which the first
/// look-up checks against the vector it gives.
template <typename Proxy>
PyObject* proxyContainerObject(Proxy& proxy) {
  struct Layout {
    boost::scoped_ptr<typename Proxy::element_type> copy;
    boost::python::object container;
    typename Proxy::index_type index;
  };
  static_assert(sizeof(Layout) == sizeof(Proxy) && alignof(Layout) == alignof(Proxy),
                "an element proxy holds its copy, its vector's object and its index");
  PyObject* container = reinterpret_cast<Layout&>(proxy).container.ptr();
  static const bool laidOut =
      boost::python::converter::get_lvalue_from_python(
          container, boost::python::converter::registered<typename Proxy::container_type>::converters) ==
      static_cast<void*>(&proxy.get_container());
  if (!laidOut) throw std::logic_error("an element proxy does not hold its vector's object where it is looked for");
  return container;
}

/// What an element proxy of a vector class reaches: its element, the vector, and the vector's Python object,
/// which may itself refer to storage that moves (a vector inside a composite joint inside a model's vector)
/// (nothing once detached).
template <typename Proxy>
vexil::ReferenceLink elementProxyLink(boost::python::instance_holder* holder) {
  Proxy* proxy = heldPointer<Proxy>(holder);
  if (proxy->is_detached()) return {nullptr, nullptr, nullptr};
  typename Proxy::container_type& container = proxy->get_container();
  return {&Proxy::policies_type::get_item(container, proxy->get_index()), &container, proxyContainerObject(*proxy)};
}

template <typename T, typename Pointer>
struct RegisterReferenceHolder {
  static bool once() { return false; }
};
template <typename T>
struct RegisterReferenceHolder<T, MemberProxy<T>> {
  static bool once() {
    static const bool done =
        (vexil::registerReferenceHolder(typeid(boost::python::objects::pointer_holder<MemberProxy<T>, T>),
                                        &memberProxyLink<T>),
         true);
    return done;
  }
};

/// A new Python instance of T's class holding `pointer` (a StableReference or a MemberProxy).
template <typename T, typename Pointer>
boost::python::object wrapPointer(Pointer& pointer) {
  namespace bp = boost::python;
  typedef bp::objects::pointer_holder<Pointer, T> Holder;
  RegisterReferenceHolder<T, Pointer>::once();
  PyObject* raw = bp::objects::make_ptr_instance<T, Holder>::execute(pointer);
  if (!raw) bp::throw_error_already_set();
  return bp::object(bp::handle<>(raw));
}

}  // namespace internal

/// Registers the element proxies of a vector class (Proxy: Boost.Python's container_element) as references
/// whose value may move; `seen` tells whether every code path that moves the vector's elements detaches
/// their views first (see vexil::registerReferenceHolder).
template <typename Proxy>
void registerElementProxy(bool seen = true) {
  typedef typename Proxy::element_type T;
  vexil::registerReferenceHolder(typeid(boost::python::objects::pointer_holder<Proxy, T>),
                                 &internal::elementProxyLink<Proxy>, seen);
}

namespace internal {

enum class Holding { Value, StableReference, Other };

/// How a holder of the dynamic type of `holder` holds a T. The answer depends on the holder's type only; it is
/// worked out once per type (the casts compare type names, which is slow) and kept, under the interpreter
/// lock, by the address of the type's type_info.
template <typename T>
Holding holding(boost::python::instance_holder* holder) {
  namespace bo = boost::python::objects;
  static std::unordered_map<const std::type_info*, Holding> known;
  const std::type_info* type = &typeid(*holder);
  auto found = known.find(type);
  if (found != known.end()) return found->second;
  Holding kind = Holding::Other;
  if constexpr (!std::is_abstract<T>::value)
    if (dynamic_cast<bo::value_holder<T>*>(holder) || dynamic_cast<bo::value_holder_back_reference<T, T>*>(holder))
      kind = Holding::Value;
  if (dynamic_cast<bo::pointer_holder<std::unique_ptr<T>, T>*>(holder) ||
      dynamic_cast<bo::pointer_holder<std::shared_ptr<T>, T>*>(holder) ||
      dynamic_cast<bo::pointer_holder<boost::shared_ptr<T>, T>*>(holder))
    kind = Holding::Value;
  else if (dynamic_cast<bo::pointer_holder<StableReference<T>, T>*>(holder))
    kind = Holding::StableReference;
  known.emplace(type, kind);
  return kind;
}

template <typename T>
bool holdsAny(PyObject* self) {
  namespace bo = boost::python::objects;
  if (!vexil::isWrappedInstance(self)) return false;
  for (boost::python::instance_holder* h = reinterpret_cast<bo::instance<>*>(self)->objects; h; h = h->next())
    if (holding<T>(h) == Holding::Value) return true;
  return false;
}

}  // namespace internal

/// Whether `self` holds its T itself (not through any reference).
template <typename T>
bool ownsWrappedValue(PyObject* self) {
  return internal::holdsAny<T>(self);
}

/// Whether the T wrapped by the Python instance `self` stays at its address for as long as `self` lives, a
/// new `__init__` included: `self` is a stable reference, or holds its T so that a new `__init__` keeps it
/// there (vexil::keepsAddressOnReinit). Only then may plain views of T's fixed-size members and references
/// to its members be handed out. Worked out once per holder type, as `holding` is.
template <typename T>
bool keepsAddressOnReinit(PyObject* self) {
  namespace bo = boost::python::objects;
  if (!vexil::isWrappedInstance(self)) return false;
  boost::python::instance_holder* holder = reinterpret_cast<bo::instance<>*>(self)->objects;
  if (!holder) return false;
  static std::unordered_map<const std::type_info*, bool> known;
  const std::type_info* type = &typeid(*holder);
  auto found = known.find(type);
  if (found != known.end()) return found->second;
  const bool keeps = internal::holding<T>(holder) == internal::Holding::StableReference ||
                     vexil::keepsAddressOnReinit<T>(holder);
  known.emplace(type, keeps);
  return keeps;
}

/// A stable reference to `member`, which lives as long as the Python object `owner`: the result keeps
/// `owner` alive.
template <typename T>
boost::python::object stableReference(PyObject* owner, T& member) {
  StableReference<T> reference{&member};
  boost::python::object result = internal::wrapPointer<T>(reference);
  if (!boost::python::objects::make_nurse_and_patient(result.ptr(), owner)) boost::python::throw_error_already_set();
  return result;
}

/// `member`, a member of the Owner wrapped by `self`, as a member proxy: a Python object that looks it up
/// through `self` at each use and keeps `self` alive.
template <typename Owner, typename T>
boost::python::object memberProxy(boost::python::back_reference<Owner&> self, T& member) {
  MemberProxy<T> proxy{self.source(), &internal::resolveMember<Owner, T>,
                       reinterpret_cast<char*>(&member) - reinterpret_cast<char*>(&self.get())};
  return internal::wrapPointer<T>(proxy);
}

/// A second Python object for the T that `owner` wraps, which finds it through `owner` at each use, as a
/// member proxy does, and keeps `owner` alive: it reaches that T wherever its storage moves (an element of
/// a vector, a member of a value that a new `__init__` replaces).
template <typename T>
boost::python::object referenceThrough(PyObject* owner) {
  MemberProxy<T> proxy{boost::python::object(boost::python::handle<>(boost::python::borrowed(owner))),
                       &internal::resolveMember<T, T>, 0};
  return internal::wrapPointer<T>(proxy);
}

/// `member`, a member of the Owner wrapped by `self`, as a Python object that refers to it and keeps `self`
/// alive: a stable reference when the value stays at its address (keepsAddressOnReinit), else a member proxy.
template <typename Owner, typename T>
boost::python::object memberReference(boost::python::back_reference<Owner&> self, T& member) {
  if (keepsAddressOnReinit<Owner>(self.source().ptr())) return stableReference(self.source().ptr(), member);
  return memberProxy(self, member);
}

/// The alternative that `variant`, a boost::variant member of the Owner wrapped by `self`, holds, as a
/// Python object of that alternative's class (None when it has none): a member proxy, which checks at each
/// use that the variant still holds that alternative.
template <typename Owner, typename Variant>
boost::python::object alternativeReference(boost::python::back_reference<Owner&> self, Variant& variant) {
  const std::ptrdiff_t offset = reinterpret_cast<char*>(&variant) - reinterpret_cast<char*>(&self.get());
  return boost::apply_visitor(
      [&](auto& held) -> boost::python::object {
        typedef typename std::decay<decltype(held)>::type Held;
        const boost::python::converter::registration* reg =
            boost::python::converter::registry::query(boost::python::type_id<Held>());
        if (!reg || !reg->m_class_object) return boost::python::object();
        MemberProxy<Held> proxy{self.source(), &internal::resolveAlternative<Owner, Variant, Held>, offset};
        return internal::wrapPointer<Held>(proxy);
      },
      variant);
}

template <typename P>
struct MemberPointerTraits;
template <typename Owner_, typename T>
struct MemberPointerTraits<T Owner_::*> {
  typedef Owner_ Owner;
  typedef T Member;
};

/// The getter of the data member `member` (`&referenceGetter<&Owner::field>`), as memberReference gives it.
template <auto member>
boost::python::object referenceGetter(
    boost::python::back_reference<typename MemberPointerTraits<decltype(member)>::Owner&> self) {
  return memberReference(self, self.get().*member);
}

/// A read-write property over the data member `member`: read as memberReference gives it, written as a copy.
template <auto member, class PyClass>
void addReferenceProperty(PyClass& cl, const char* name, const char* doc) {
  cl.add_property(name, &referenceGetter<member>, boost::python::make_setter(member), doc);
}

}  // namespace python
}  // namespace velkor
