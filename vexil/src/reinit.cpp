// `__init__` run again on a live instance (see the header).
#include "vexil/reinit.hpp"

#include <cxxabi.h>

#include <boost/python.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "holder-types.hpp"
#include "vexil/tracked-views.hpp"

namespace vexil {

namespace {

using internal::Holds;

/// What a holder type holds, by its name (see Holds).
Holds holdsByName(const std::type_info& type) {
  static const std::pair<const char*, Holds> kinds[] = {
      {"boost::python::objects::value_holder<", Holds::Alone},
      {"boost::python::objects::value_holder_back_reference<", Holds::Alone},
      {"boost::python::objects::pointer_holder<std::unique_ptr<", Holds::Alone},
      {"boost::python::objects::pointer_holder_back_reference<std::unique_ptr<", Holds::Alone},
      {"boost::python::objects::pointer_holder<std::shared_ptr<", Holds::StdShared},
      {"boost::python::objects::pointer_holder_back_reference<std::shared_ptr<", Holds::StdShared},
      {"boost::python::objects::pointer_holder<boost::shared_ptr<", Holds::BoostShared},
      {"boost::python::objects::pointer_holder_back_reference<boost::shared_ptr<", Holds::BoostShared},
  };
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  if (!name) return Holds::Reference;
  Holds found = Holds::Reference;
  for (const auto& kind : kinds)
    if (std::strncmp(name, kind.first, std::strlen(kind.first)) == 0) found = kind.second;
  std::free(name);
  return found;
}

/// The number of owners of the value in `holder`, a pointer holder of a shared pointer of the kind Pointer
/// (of any pointee: the layout is the same). The pointer's place in the holder is the holder's own answer for
/// a probe of that kind.
template <template <typename> class Pointer>
long ownerCount(boost::python::instance_holder* holder) {
  struct Probe {};
  static const std::ptrdiff_t offset = [] {
    boost::python::objects::pointer_holder<Pointer<Probe>, Probe> probe{Pointer<Probe>()};
    boost::python::instance_holder& base = probe;
    return static_cast<char*>(base.holds(boost::python::type_id<Pointer<Probe>>(), false)) -
           reinterpret_cast<char*>(&base);
  }();
  return reinterpret_cast<const Pointer<Probe>*>(reinterpret_cast<char*>(holder) + offset)->use_count();
}

struct Registration {
  ReinitHandler handler;
  bool keepsAddress;
};

std::unordered_map<std::type_index, Registration>& handlers() {
  static std::unordered_map<std::type_index, Registration> registered;
  return registered;
}

std::unordered_map<const std::type_info*, internal::HolderType>& holderTypes() {
  static std::unordered_map<const std::type_info*, internal::HolderType> known;
  return known;
}

}  // namespace

bool holdsOwnValue(boost::python::instance_holder* holder) {
  return internal::holderType(holder).holds != Holds::Reference;
}

bool sharesValue(boost::python::instance_holder* holder) {
  switch (internal::holderType(holder).holds) {
    case Holds::StdShared:
      return ownerCount<std::shared_ptr>(holder) > 1;
    case Holds::BoostShared:
      return ownerCount<boost::shared_ptr>(holder) > 1;
    default:
      return false;
  }
}

bool registerReinitHandler(const std::type_info& holder, ReinitHandler handler, bool keepsAddress) {
  auto placed = handlers().emplace(std::type_index(holder), Registration{handler, keepsAddress});
  if (placed.second) internal::forgetHolderTypes();
  return placed.first->second.keepsAddress;
}

namespace internal {

const HolderType& holderType(boost::python::instance_holder* holder) {
  const std::type_info& type = typeid(*holder);
  auto found = holderTypes().find(&type);
  if (found != holderTypes().end()) return found->second;
  auto handler = handlers().find(std::type_index(type));
  const HolderType answer{referenceHolderOf(type), holdsByName(type),
                          handler == handlers().end() ? nullptr : handler->second.handler};
  return holderTypes().emplace(&type, answer).first->second;
}

void forgetHolderTypes() { holderTypes().clear(); }

bool mayInitialize(PyObject* self) {
  namespace bo = boost::python::objects;
  boost::python::instance_holder* holder = reinterpret_cast<bo::instance<>*>(self)->objects;
  if (!holder) return true;
  if (!holdsOwnValue(holder)) {
    PyErr_Format(PyExc_TypeError,
                 "This %s refers to a value that another object holds (one of its members or elements): __init__ "
                 "would give it a value of its own and cut it off. Assign to that member or element instead.",
                 Py_TYPE(self)->tp_name);
    return false;
  }
  if (sharesValue(holder)) {
    PyErr_Format(PyExc_TypeError,
                 "This %s shares its value with another object (it was read from one of its members): __init__ "
                 "would give it a value of its own and cut it off. Assign to that member instead.",
                 Py_TYPE(self)->tp_name);
    return false;
  }
  return true;
}

void reinitialized(PyObject* self, boost::python::instance_holder* old) {
  if (ReinitHandler handler = holderType(old).handler) handler(self, old);
  detachTrackedViews(holderAnchor(old), nullptr);
}

}  // namespace internal

}  // namespace vexil
