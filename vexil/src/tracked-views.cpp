#include "vexil/tracked-views.hpp"

#include <algorithm>
#include <boost/python.hpp>
#include <map>
#include <new>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace vexil {

namespace {

/// The base object of one tracked view: what it keeps alive, where it is filed, what it shows. `array` is a
/// weak reference to the view, to make it read-only when it is detached; `storage` is empty while attached.
/// `slots` are the view's places in the registry, one per anchor, while attached.
struct TrackedView {
  PyObject base;  // the object header
  PyObject* owner;
  PyObject* array;
  const void* data;
  Anchors anchors;
  std::size_t slots[Anchors::capacity];
  bool attached;
  std::shared_ptr<void> storage;
};

/// The registry: one entry per (anchor, view), unordered. Most views live for one statement, so an entry is
/// added and removed in constant time (a removed entry takes the last one's place); a search walks the
/// entries, of which there are as many as live views' anchors.
struct Entry {
  const void* anchor;
  TrackedView* view;
  int k;  // the anchor's index in the view's list
};

std::vector<Entry>& registry() {
  static std::vector<Entry> entries;
  return entries;
}

void forget(TrackedView* view) {
  if (!view->attached) return;
  view->attached = false;
  std::vector<Entry>& entries = registry();
  for (int k = view->anchors.size - 1; k >= 0; --k) {
    const std::size_t slot = view->slots[k];
    entries[slot] = entries.back();
    entries[slot].view->slots[entries[slot].k] = slot;
    entries.pop_back();
  }
}

void file(TrackedView* view) {
  std::vector<Entry>& entries = registry();
  entries.reserve(entries.size() + view->anchors.size);  // may throw: nothing is filed yet
  for (int k = 0; k < view->anchors.size; ++k) {
    view->slots[k] = entries.size();
    entries.push_back(Entry{view->anchors.at[k], view, k});
  }
  view->attached = true;
}

template <typename F>
void forEachView(const void* begin, const void* end, const void* data, F f) {
  for (const Entry& entry : registry())
    if (entry.anchor >= begin && entry.anchor < end && (!data || entry.view->data == data)) f(entry.view);
}

void deallocate(PyObject* self) {
  TrackedView* view = reinterpret_cast<TrackedView*>(self);
  forget(view);
  Py_XDECREF(view->array);
  Py_XDECREF(view->owner);
  view->storage.~shared_ptr<void>();
  Py_TYPE(self)->tp_free(self);
}

PyTypeObject* trackedViewType() {
  static PyTypeObject* type = [] {
    static PyTypeObject t = {PyVarObject_HEAD_INIT(nullptr, 0)};
    t.tp_name = "vexil.tracked_view";
    t.tp_basicsize = sizeof(TrackedView);
    t.tp_dealloc = &deallocate;
    t.tp_flags = Py_TPFLAGS_DEFAULT;
    t.tp_doc = "What a NumPy view of native storage keeps alive.";
    if (PyType_Ready(&t) < 0) boost::python::throw_error_already_set();
    return &t;
  }();
  return type;
}

struct ReferenceHolder {
  ReferenceLinkFunction link;
  bool seen;
};

std::map<std::type_index, ReferenceHolder>& referenceHolders() {
  static std::map<std::type_index, ReferenceHolder> holders;
  return holders;
}

/// The registered holder of a holder type, found by the address of its type_info (a type has one per
/// module, and comparing names is slow), null when the type is not registered.
std::unordered_map<const std::type_info*, const ReferenceHolder*>& holderCache() {
  static std::unordered_map<const std::type_info*, const ReferenceHolder*> cache;
  return cache;
}

const ReferenceHolder* findHolder(const std::type_info& type) {
  auto cached = holderCache().find(&type);
  if (cached != holderCache().end()) return cached->second;
  auto found = referenceHolders().find(std::type_index(type));
  const ReferenceHolder* holder = found == referenceHolders().end() ? nullptr : &found->second;
  holderCache().emplace(&type, holder);
  return holder;
}

}  // namespace

void trackView(PyArrayObject* array, PyObject* owner, const Anchors& anchors, const void* data) {
  PyTypeObject* type = trackedViewType();
  PyObject* self = type->tp_alloc(type, 0);
  if (!self) boost::python::throw_error_already_set();
  TrackedView* view = reinterpret_cast<TrackedView*>(self);
  new (&view->storage) std::shared_ptr<void>();
  view->anchors = anchors;
  view->data = data;
  view->attached = false;
  Py_INCREF(owner);
  view->owner = owner;
  view->array = PyWeakref_NewRef(reinterpret_cast<PyObject*>(array), nullptr);
  if (!view->array) {
    Py_DECREF(self);
    boost::python::throw_error_already_set();
  }
  try {
    file(view);
    setArrayOwner(array, self);
  } catch (...) {
    Py_DECREF(self);
    throw;
  }
  Py_DECREF(self);  // the array holds it now
}

bool hasTrackedViews(const void* begin, const void* end, const void* data) {
  for (const Entry& entry : registry())
    if (entry.anchor >= begin && entry.anchor < end && (!data || entry.view->data == data)) return true;
  return false;
}

void detachTrackedViews(const void* begin, const void* end, const void* data, const std::shared_ptr<void>& storage) {
  std::vector<TrackedView*> detached;
  forEachView(begin, end, data, [&](TrackedView* view) {
    if (std::find(detached.begin(), detached.end(), view) == detached.end()) detached.push_back(view);
  });
  for (TrackedView* view : detached) {
    forget(view);
    view->storage = storage;
    PyObject* array = PyWeakref_GetObject(view->array);
    if (array && array != Py_None && PyArray_Check(array))
      PyArray_CLEARFLAGS(reinterpret_cast<PyArrayObject*>(array), NPY_ARRAY_WRITEABLE);
  }
}

bool isWrappedInstance(PyObject* object) {
  static PyTypeObject* const instances = boost::python::objects::class_type().get();
  return PyObject_TypeCheck(object, instances);
}

void registerReferenceHolder(const std::type_info& holder, ReferenceLinkFunction link, bool seen) {
  referenceHolders().emplace(std::type_index(holder), ReferenceHolder{link, seen});
  holderCache().clear();
}

bool referenceAnchors(PyObject* self, Anchors& anchors) {
  namespace bo = boost::python::objects;
  for (int depth = 0; self && depth < Anchors::capacity; ++depth) {
    if (!isWrappedInstance(self)) return true;
    boost::python::instance_holder* holder = reinterpret_cast<bo::instance<>*>(self)->objects;
    if (!holder) return true;
    const ReferenceHolder* found = findHolder(typeid(*holder));
    if (!found) return true;
    const ReferenceLink link = found->link(holder);
    if (!link.value) return true;
    if (!found->seen) return false;
    if (link.value != anchors.back() && !anchors.add(link.value)) return false;
    if (link.container && !anchors.add(link.container)) return false;
    self = link.through;
  }
  return !self;
}

}  // namespace vexil
