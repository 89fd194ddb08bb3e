#pragma once
// The Python objects behind the native collision objects that a broad-phase pass hands to Python code.
//
// Managers store raw pointers. The Python face of a manager keeps, in its instance dictionary, a
// dictionary from each registered object's address to its Python object: that keeps the objects alive
// while they are registered (and releases them when they are unregistered or cleared), and lets a pass
// hand a Python callback the very objects that were registered. A pass pushes the dictionaries it may
// meet on a stack for its duration.
#include <boost/python.hpp>
#include <vector>

#include "ostrel/broadphase/broadphase-collision-manager.hpp"

namespace ostrel {
namespace python {

/// The dictionary (address → Python object) of the manager instance `self`, made on first use.
boost::python::dict registeredObjects(const boost::python::object& self);

/// The Python object of a collision object during a pass: the registered one when a dictionary on the
/// stack knows it, otherwise a new reference to the native object; None for null.
boost::python::object objectToPython(CollisionObject* obj);

/// The collision object held by a Python object; TypeError for None or an object of another type.
CollisionObject* objectFromPython(const boost::python::object& obj);

/// The key of an object in the dictionaries.
boost::python::object addressKey(const CollisionObject* obj);

/// Pushes dictionaries on the lookup stack for the lifetime of the scope, and marks managers as running a
/// pass: while they are, changing them raises RuntimeError.
class PassScope {
 public:
  PassScope(std::vector<boost::python::dict> dicts, std::vector<const BroadPhaseCollisionManager*> managers);
  ~PassScope();
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

  /// Raises RuntimeError when the manager is running a pass.
  static void checkNotRunning(const BroadPhaseCollisionManager& manager);

 private:
  std::size_t dict_count_;
  std::vector<const BroadPhaseCollisionManager*> managers_;
};

}  // namespace python
}  // namespace ostrel
