/*
 * Converts collision objects between Python and native pointers while preserving the identity of
 * the Python objects. Each manager instance carries a dict from native address to Python object. A
 * PassScope puts such dicts on a stack for the length of a pass, and objectToPython searches that
 * stack. The scope also lists the managers in use, which checkNotRunning consults before a change.
 */
#include "bindings/ostrel/broadphase/python-objects.hpp"

#include <algorithm>
#include <stdexcept>

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace python_objects {

// Used only with the interpreter lock held. Holds strong references while a pass runs.
std::vector<bp::dict>& lookupStack() {
  static std::vector<bp::dict>* stack = new std::vector<bp::dict>();  // never destroyed: outlives the interpreter
  return *stack;
}

// Plain addresses without references; a manager appears once for each scope that names it.
std::vector<const BroadPhaseCollisionManager*>& runningManagers() {
  static std::vector<const BroadPhaseCollisionManager*> running;
  return running;
}

}  // namespace python_objects

bp::object addressKey(const CollisionObject* obj) {
  using namespace python_objects;
  // Integers compare by value, so a key built anew from the same address finds the stored entry.
  return bp::object(bp::handle<>(PyLong_FromVoidPtr(const_cast<CollisionObject*>(obj))));
}

bp::dict registeredObjects(const bp::object& self_in) {
  using namespace python_objects;
  // A non-const copy of the handle to the same instance: attr on a const object yields a proxy
  // that cannot be assigned to.
  bp::object self(self_in);
  static const char* const name = "_registered_objects";
  if (PyObject_HasAttrString(self.ptr(), name)) return bp::extract<bp::dict>(self.attr(name));
  bp::dict objects;
  self.attr(name) = objects;
  // The returned dict shares its contents with the attribute, so entries a caller adds are kept by
  // the instance.
  return objects;
}

bp::object objectToPython(CollisionObject* obj) {
  using namespace python_objects;
  if (obj == nullptr) return bp::object();
  const std::vector<bp::dict>& stack = lookupStack();
  if (!stack.empty()) {
    const bp::object key = addressKey(obj);
    // Newest first, so in nested passes the innermost scope that knows the address wins.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      PyObject* found = PyDict_GetItem(it->ptr(), key.ptr());  // borrowed
      if (found != nullptr) return bp::object(bp::handle<>(bp::borrowed(found)));
    }
  }
  // Wraps the pointer without taking ownership, so the native object must outlive this Python
  // object.
  return bp::object(bp::ptr(obj));
}

CollisionObject* objectFromPython(const bp::object& obj) {
  using namespace python_objects;
  // Tested before the extraction, which would accept None and yield a null pointer.
  if (obj.is_none()) {
    PyErr_SetString(PyExc_TypeError, "A collision object is expected, not None.");
    bp::throw_error_already_set();
  }
  bp::extract<CollisionObject*> native(obj);
  if (!native.check()) {
    PyErr_Format(PyExc_TypeError, "A collision object is expected, not a '%s'.", Py_TYPE(obj.ptr())->tp_name);
    bp::throw_error_already_set();
  }
  return native();
}

PassScope::PassScope(std::vector<bp::dict> dicts, std::vector<const BroadPhaseCollisionManager*> managers)
    : dict_count_(dicts.size()), managers_(std::move(managers)) {
  using namespace python_objects;
  for (bp::dict& d : dicts) lookupStack().push_back(d);
  for (const BroadPhaseCollisionManager* m : managers_) runningManagers().push_back(m);
}

PassScope::~PassScope() {
  using namespace python_objects;
  std::vector<bp::dict>& stack = lookupStack();
  // Removes as many entries as the constructor pushed, from the top. This is right only if scopes
  // end in reverse order of creation, as local variables do.
  for (std::size_t i = 0; i < dict_count_; ++i) stack.pop_back();
  std::vector<const BroadPhaseCollisionManager*>& running = runningManagers();
  for (std::size_t i = 0; i < managers_.size(); ++i) running.pop_back();
}

void PassScope::checkNotRunning(const BroadPhaseCollisionManager& manager) {
  using namespace python_objects;
  const std::vector<const BroadPhaseCollisionManager*>& running = runningManagers();
  if (std::find(running.begin(), running.end(), &manager) != running.end()) {
    PyErr_SetString(PyExc_RuntimeError,
                    "BroadPhaseCollisionManager: a manager cannot be changed during one of its own collision or "
                    "distance passes.");
    bp::throw_error_already_set();
  }
}

}  // namespace python
}  // namespace ostrel
