#include "vexil/tracked-views.hpp"

#include <algorithm>
#include <boost/python.hpp>
#include <map>
#include <typeindex>
#include <vector>

namespace vexil {

namespace {

const char* const kCapsuleName = "vexil.tracked_view";

/// One view: what it keeps alive, where it is filed, what it shows. `array` is a weak reference to the
/// view, to make it read-only when it is detached; `storage` is empty while attached.
struct TrackedView {
  PyObject* owner = nullptr;
  PyObject* array = nullptr;
  std::vector<const void*> anchors;
  const void* data = nullptr;
  std::shared_ptr<void> storage;
  bool attached = false;
};

std::multimap<const void*, TrackedView*>& registry() {
  static std::multimap<const void*, TrackedView*> views;
  return views;
}

void forget(TrackedView* view) {
  if (!view->attached) return;
  view->attached = false;
  for (const void* anchor : view->anchors) {
    auto range = registry().equal_range(anchor);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == view) {
        registry().erase(it);
        break;
      }
  }
}

struct ReferenceHolder {
  ReferenceLinkFunction link;
  bool seen;
};

std::map<std::type_index, ReferenceHolder>& referenceHolders() {
  static std::map<std::type_index, ReferenceHolder> holders;
  return holders;
}

void release(PyObject* capsule) {
  TrackedView* view = static_cast<TrackedView*>(PyCapsule_GetPointer(capsule, kCapsuleName));
  if (!view) {
    PyErr_Clear();
    return;
  }
  forget(view);
  Py_XDECREF(view->array);
  Py_XDECREF(view->owner);
  delete view;
}

}  // namespace

void trackView(PyArrayObject* array, PyObject* owner, const std::vector<const void*>& anchors, const void* data) {
  std::unique_ptr<TrackedView> view(new TrackedView);
  view->anchors = anchors;
  view->data = data;
  view->array = PyWeakref_NewRef(reinterpret_cast<PyObject*>(array), nullptr);
  if (!view->array) boost::python::throw_error_already_set();
  Py_INCREF(owner);
  view->owner = owner;
  PyObject* capsule = PyCapsule_New(view.get(), kCapsuleName, &release);
  if (!capsule) {
    Py_DECREF(view->array);
    Py_DECREF(view->owner);
    boost::python::throw_error_already_set();
  }
  TrackedView* filed = view.release();  // the capsule owns it now
  for (const void* anchor : filed->anchors) registry().emplace(anchor, filed);
  filed->attached = true;
  try {
    setArrayOwner(array, capsule);
  } catch (...) {
    Py_DECREF(capsule);
    throw;
  }
  Py_DECREF(capsule);
}

bool hasTrackedViews(const void* begin, const void* end, const void* data) {
  const std::multimap<const void*, TrackedView*>& views = registry();
  for (auto it = views.lower_bound(begin); it != views.end() && it->first < end; ++it)
    if (!data || it->second->data == data) return true;
  return false;
}

void detachTrackedViews(const void* begin, const void* end, const void* data, const std::shared_ptr<void>& storage) {
  std::multimap<const void*, TrackedView*>& views = registry();
  std::vector<TrackedView*> detached;
  for (auto it = views.lower_bound(begin); it != views.end() && it->first < end; ++it)
    if ((!data || it->second->data == data) &&
        std::find(detached.begin(), detached.end(), it->second) == detached.end())
      detached.push_back(it->second);
  for (TrackedView* view : detached) {
    forget(view);
    view->storage = storage;
    PyObject* array = PyWeakref_GetObject(view->array);
    if (array && array != Py_None && PyArray_Check(array))
      PyArray_CLEARFLAGS(reinterpret_cast<PyArrayObject*>(array), NPY_ARRAY_WRITEABLE);
  }
}

void registerReferenceHolder(const std::type_info& holder, ReferenceLinkFunction link, bool seen) {
  referenceHolders().emplace(std::type_index(holder), ReferenceHolder{link, seen});
}

bool referenceAnchors(PyObject* self, const void* value, std::vector<const void*>& anchors) {
  namespace bo = boost::python::objects;
  anchors.assign(1, value);
  // A chain of references is short (a member of an element of a vector that is a member of an element);
  // the bound only guards against a cycle.
  for (int depth = 0; self && depth < 32; ++depth) {
    if (!PyObject_TypeCheck(self, bo::class_type().get())) break;
    boost::python::instance_holder* holder = reinterpret_cast<bo::instance<>*>(self)->objects;
    if (!holder) break;
    auto found = referenceHolders().find(std::type_index(typeid(*holder)));
    if (found == referenceHolders().end()) break;
    const ReferenceLink link = found->second.link(holder);
    if (!link.value) break;
    if (!found->second.seen) return false;
    if (link.value != anchors.back()) anchors.push_back(link.value);
    if (link.container) anchors.push_back(link.container);
    self = link.through;
  }
  return true;
}

}  // namespace vexil
