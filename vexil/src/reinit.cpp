// `__init__` run again on a live instance (see the header).
#include "vexil/reinit.hpp"

#include <cxxabi.h>

#include <boost/python.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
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

/// The mark that native code keeps the address of the value of the holder before it in the instance's chain
/// (keepValueForLife): a holder that holds nothing, freed with the instance as every holder is.
struct KeptForLife final : boost::python::instance_holder {
  void* holds(boost::python::type_info, bool) override { return nullptr; }
};

bool isKeptMark(boost::python::instance_holder* holder) {
  return holder && typeid(*holder) == typeid(KeptForLife);
}

std::size_t g_retiredValues = 0;

/// An old value that has left its instance: its holder, destroyed with the last of the views that show it.
/// It keeps the instance alive, whose memory may hold it.
class RetiredValue {
 public:
  explicit RetiredValue(PyObject* instance) : instance_(instance) { Py_INCREF(instance); }
  ~RetiredValue() {
    if (holder_) {
      --g_retiredValues;
      void* memory = dynamic_cast<void*>(holder_);
      holder_->~instance_holder();
      boost::python::instance_holder::deallocate(instance_, memory);
    }
    Py_DECREF(instance_);
  }
  RetiredValue(const RetiredValue&) = delete;
  RetiredValue& operator=(const RetiredValue&) = delete;

  /// Takes `holder` out of the instance's chain of holders; this object destroys it.
  void retire(boost::python::instance_holder* holder) {
    namespace bo = boost::python::objects;
    boost::python::instance_holder* kept[64];
    int n = 0;
    bo::instance<>* instance = reinterpret_cast<bo::instance<>*>(instance_);
    for (boost::python::instance_holder* h = instance->objects; h; h = h->next())
      if (h != holder) {
        if (n == 64) return;  // a chain this long was not made by __init__: leave it as it is
        kept[n++] = h;
      }
    instance->objects = nullptr;
    while (n > 0) kept[--n]->install(instance_);
    holder_ = holder;
    ++g_retiredValues;
  }

 private:
  PyObject* instance_;
  boost::python::instance_holder* holder_ = nullptr;
};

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

void keepValueForLife(PyObject* object) {
  namespace bo = boost::python::objects;
  PyObject* owner = internal::valueOwner(object);
  if (!owner) return;
  bo::instance<>* instance = reinterpret_cast<bo::instance<>*>(owner);
  boost::python::instance_holder* holder = instance->objects;
  if (isKeptMark(holder->next())) return;
  void* memory = boost::python::instance_holder::allocate(owner, offsetof(bo::instance<>, storage), sizeof(KeptForLife));
  KeptForLife* mark = new (memory) KeptForLife;
  instance->objects = holder->next();  // the chain is [holder, mark, the rest]
  mark->install(owner);
  holder->install(owner);
}

std::size_t retiredValueCount() { return g_retiredValues; }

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

bool valueKeptForLife(boost::python::instance_holder* holder) { return isKeptMark(holder->next()); }

void reinitialized(PyObject* self, boost::python::instance_holder* old) {
  std::shared_ptr<RetiredValue> retired;
  try {
    retired = std::make_shared<RetiredValue>(self);
  } catch (const std::bad_alloc&) {  // the old value stays with the instance
  }
  boost::python::instance_holder* leaving = nullptr;
  if (ReinitHandler handler = holderType(old).handler) leaving = handler(self, old, retired);
  detachTrackedViews(holderAnchor(old), retired);
  if (leaving && retired) retired->retire(leaving);
  // Freed here when no view was detached from it.
}

}  // namespace internal

}  // namespace vexil
