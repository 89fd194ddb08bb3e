// BroadPhaseCollisionManager and the seven manager kinds.
//
// Every method takes its manager as a Python object, so that the instance keeps the Python objects of the
// registered collision objects (python-objects.hpp); lists of objects are any Python sequence of
// collision objects, and the two-argument forms of update, collide and distance tell a collision object
// from a sequence or an other manager. None where an object, a manager or a callback is expected raises TypeError, and a
// manager cannot be changed from a callback of its own pass.
#include <boost/algorithm/string/erase.hpp>
#include <boost/python.hpp>
#include <boost/type_index.hpp>

#include "bindings/ostrel/broadphase/python-objects.hpp"
#include "bindings/ostrel/fwd.hpp"
#include "ostrel/broadphase/broadphase.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_broadphase_managers {

typedef BroadPhaseCollisionManager Manager;

Manager& native(const bp::object& self) { return bp::extract<Manager&>(self); }

template <typename Callback>
Callback* callbackFromPython(Callback* callback) {
  if (callback == nullptr) {
    PyErr_SetString(PyExc_TypeError, "A callback is expected, not None.");
    bp::throw_error_already_set();
  }
  return callback;
}

Manager& managerFromPython(const bp::object& other) {
  bp::extract<Manager&> m(other);
  if (other.is_none() || !m.check()) {
    PyErr_Format(PyExc_TypeError, "A broad-phase manager or a collision object is expected, not a '%s'.",
                 Py_TYPE(other.ptr())->tp_name);
    bp::throw_error_already_set();
  }
  return m();
}

// The objects of a sequence, all checked before any is used.
std::vector<CollisionObject*> objectsFromPython(const bp::object& seq, std::vector<bp::object>& items) {
  if (!PySequence_Check(seq.ptr())) {
    PyErr_Format(PyExc_TypeError, "A sequence of collision objects is expected, not a '%s'.",
                 Py_TYPE(seq.ptr())->tp_name);
    bp::throw_error_already_set();
  }
  const Py_ssize_t n = PySequence_Size(seq.ptr());
  if (n < 0) bp::throw_error_already_set();
  std::vector<CollisionObject*> objs;
  for (Py_ssize_t i = 0; i < n; ++i) {
    items.emplace_back(bp::handle<>(PySequence_GetItem(seq.ptr(), i)));
    objs.push_back(objectFromPython(items.back()));
  }
  return objs;
}

void registerObject(const bp::object& self, const bp::object& obj) {
  Manager& m = native(self);
  PassScope::checkNotRunning(m);
  CollisionObject* p = objectFromPython(obj);
  m.registerObject(p);
  registeredObjects(self)[addressKey(p)] = obj;
}

void registerObjects(const bp::object& self, const bp::object& seq) {
  Manager& m = native(self);
  PassScope::checkNotRunning(m);
  std::vector<bp::object> items;
  const std::vector<CollisionObject*> objs = objectsFromPython(seq, items);
  m.registerObjects(objs);
  bp::dict registered = registeredObjects(self);
  for (std::size_t i = 0; i < objs.size(); ++i) registered[addressKey(objs[i])] = items[i];
}

void unregisterObject(const bp::object& self, const bp::object& obj) {
  Manager& m = native(self);
  PassScope::checkNotRunning(m);
  CollisionObject* p = objectFromPython(obj);
  m.unregisterObject(p);
  PyDict_DelItem(registeredObjects(self).ptr(), addressKey(p).ptr());
  PyErr_Clear();  // an object that was not registered
}

void updateAll(const bp::object& self) {
  Manager& m = native(self);
  PassScope::checkNotRunning(m);
  m.update();
}

bool isCollisionObject(const bp::object& obj) { return !obj.is_none() && bp::extract<CollisionObject*>(obj).check(); }

// One object, or a sequence of them.
void update(const bp::object& self, const bp::object& objs) {
  Manager& m = native(self);
  PassScope::checkNotRunning(m);
  if (isCollisionObject(objs)) return m.update(objectFromPython(objs));
  std::vector<bp::object> items;
  m.update(objectsFromPython(objs, items));
}

void setup(const bp::object& self) {
  Manager& m = native(self);
  PassScope::checkNotRunning(m);
  m.setup();
}

void clear(const bp::object& self) {
  Manager& m = native(self);
  PassScope::checkNotRunning(m);
  m.clear();
  registeredObjects(self).clear();
}

// The registered objects as the dynamics module's vector of object addresses when that module is loaded (it
// registers the class; built from the objects' Python list, it keeps them alive), else as that list. The
// result keeps the manager alive.
bp::object getObjects(const bp::object& self) {
  PassScope scope({registeredObjects(self)}, {});
  bp::list objs;
  for (CollisionObject* obj : native(self).getObjects()) objs.append(objectToPython(obj));
  const bp::converter::registration* reg =
      bp::converter::registry::query(bp::type_id<std::vector<CollisionObject*>>());
  PyTypeObject* vector_class = reg ? reg->m_class_object : nullptr;
  if (!vector_class) return objs;
  bp::object result = bp::object(bp::handle<>(bp::borrowed(reinterpret_cast<PyObject*>(vector_class))))(objs);
  if (!bp::objects::make_nurse_and_patient(result.ptr(), self.ptr())) bp::throw_error_already_set();
  return result;
}

void collide(const bp::object& self, CollisionCallBackBase* callback) {
  const Manager& m = native(self);
  PassScope scope({registeredObjects(self)}, {&m});
  m.collide(callbackFromPython(callback));
}

void collideManager(const bp::object& self, const bp::object& other, CollisionCallBackBase* callback);

// One object, or an other manager.
void collideWith(const bp::object& self, const bp::object& obj, CollisionCallBackBase* callback) {
  if (!isCollisionObject(obj)) return collideManager(self, obj, callback);
  const Manager& m = native(self);
  CollisionObject* p = objectFromPython(obj);
  bp::dict own;
  own[addressKey(p)] = obj;
  PassScope scope({registeredObjects(self), own}, {&m});
  m.collide(p, callbackFromPython(callback));
}

void collideManager(const bp::object& self, const bp::object& other, CollisionCallBackBase* callback) {
  const Manager& m = native(self);
  Manager& o = managerFromPython(other);
  PassScope scope({registeredObjects(self), registeredObjects(other)}, {&m, &o});
  m.collide(&o, callbackFromPython(callback));
}

void distance(const bp::object& self, DistanceCallBackBase* callback) {
  const Manager& m = native(self);
  PassScope scope({registeredObjects(self)}, {&m});
  m.distance(callbackFromPython(callback));
}

void distanceManager(const bp::object& self, const bp::object& other, DistanceCallBackBase* callback);

void distanceWith(const bp::object& self, const bp::object& obj, DistanceCallBackBase* callback) {
  if (!isCollisionObject(obj)) return distanceManager(self, obj, callback);
  const Manager& m = native(self);
  CollisionObject* p = objectFromPython(obj);
  bp::dict own;
  own[addressKey(p)] = obj;
  PassScope scope({registeredObjects(self), own}, {&m});
  m.distance(p, callbackFromPython(callback));
}

void distanceManager(const bp::object& self, const bp::object& other, DistanceCallBackBase* callback) {
  const Manager& m = native(self);
  Manager& o = managerFromPython(other);
  PassScope scope({registeredObjects(self), registeredObjects(other)}, {&m, &o});
  m.distance(&o, callbackFromPython(callback));
}

bool empty(const Manager& self) { return self.empty(); }
std::size_t size(const Manager& self) { return self.size(); }

/// The Python name of a manager class: its printable type name without the namespace.
template <typename T>
std::string managerName() {
  std::string name = boost::typeindex::type_id<T>().pretty_name();
  boost::algorithm::erase_first(name, "ostrel::");
  boost::algorithm::erase_first(name, "class ");
  return name;
}

template <typename T>
bp::class_<T, bp::bases<Manager>> managerClass() {
  return bp::class_<T, bp::bases<Manager>>(managerName<T>().c_str(), bp::no_init);
}

}  // namespace expose_broadphase_managers

void exposeBroadPhaseCollisionManager() {
  using namespace expose_broadphase_managers;
  bp::class_<Manager, boost::noncopyable>("BroadPhaseCollisionManager", bp::no_init)
      .def("registerObjects", &registerObjects, "")
      .def("registerObject", &registerObject, "")
      .def("unregisterObject", &unregisterObject, "")
      .def("update", &updateAll, "")
      .def("update", &update, "")
      .def("setup", &setup, "")
      .def("clear", &clear, "")
      .def("empty", &empty, "")
      .def("size", &size, "")
      .def("getObjects", &getObjects, "")
      .def("collide", &collide, "")
      .def("collide", &collideWith, "")
      .def("distance", &distance, "")
      .def("distance", &distanceWith, "");
}

void exposeBroadPhaseManagers() {
  using namespace expose_broadphase_managers;
  managerClass<DynamicAABBTreeCollisionManager>().def(bp::init<>(""));
  managerClass<DynamicAABBTreeArrayCollisionManager>().def(bp::init<>(""));
  managerClass<IntervalTreeCollisionManager>().def(bp::init<>(""));
  managerClass<SSaPCollisionManager>().def(bp::init<>(""));
  managerClass<SaPCollisionManager>().def(bp::init<>(""));
  managerClass<NaiveCollisionManager>().def(bp::init<>(""));
}

void exposeSpatialHashingCollisionManager() {
  using namespace expose_broadphase_managers;
  managerClass<SpatialHashingCollisionManager>()
      .def(bp::init<Scalar, Vec3s, Vec3s, unsigned int>(""))
      .def(bp::init<Scalar, Vec3s, Vec3s>(""));
}

}  // namespace python
}  // namespace ostrel
