/*
 * Ties each view token to a Python capsule: creation files the token under its container's address
 * in the shared registry, and the capsule's destructor unfiles it, frees it and drops its
 * reference to the owner.
 */
#include "bindings/common/element-views.hpp"

#include <algorithm>
#include <unordered_map>

namespace velkor {
namespace python {
namespace internal {

namespace {
const char* const kCapsuleName = "velkor.element_view";

// Attached views per native vector, shared by every module of the process (see vexil/std-vector.hpp).
std::unordered_map<const void*, std::vector<void*>>& registry() { return vexil::internal::elementViewRegistry(); }

void releaseToken(PyObject* capsule) {
  ElementViewToken* token = static_cast<ElementViewToken*>(PyCapsule_GetPointer(capsule, kCapsuleName));
  if (!token) {
    PyErr_Clear();
    return;
  }
  forgetElementView(token);
  // The owner is read before the token is freed and released last, since dropping the final
  // reference can destroy the owner and run other code.
  PyObject* owner = token->owner;
  delete token;
  Py_XDECREF(owner);
}
}  // namespace

// Takes over the token and its owner reference even on failure, so callers must not free either
// after a null return.
PyObject* newElementViewOwner(ElementViewToken* token) {
  PyObject* capsule = PyCapsule_New(token, kCapsuleName, &releaseToken);
  if (!capsule) {
    Py_XDECREF(token->owner);
    delete token;
    return nullptr;
  }
  registry()[token->container].push_back(token);
  return capsule;
}

// The returned list dies once its last token is forgotten.
std::vector<void*>* attachedElementViews(const void* container) {
  auto it = registry().find(container);
  return it == registry().end() ? nullptr : &it->second;
}

void forgetElementView(ElementViewToken* token) {
  auto it = registry().find(token->container);
  if (it == registry().end()) return;
  std::vector<void*>& views = it->second;
  views.erase(std::remove(views.begin(), views.end(), static_cast<void*>(token)), views.end());
  if (views.empty()) registry().erase(it);
}

}  // namespace internal
}  // namespace python
}  // namespace velkor
