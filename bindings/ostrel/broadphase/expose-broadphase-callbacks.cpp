// CollisionCallBackBase and DistanceCallBackBase: the callback interfaces, subclassable in Python.
#include <boost/python.hpp>

#include "bindings/ostrel/broadphase/callback-wrappers.hpp"
#include "bindings/ostrel/broadphase/python-objects.hpp"
#include "bindings/ostrel/fwd.hpp"

namespace bp = boost::python;

namespace ostrel {

namespace {

bool truth(const bp::object& result) {
  const int t = PyObject_IsTrue(result.ptr());
  if (t < 0) bp::throw_error_already_set();
  return t != 0;
}

bp::object missingOverride(const char* name) {
  PyErr_Format(PyExc_NotImplementedError, "%s must be defined by the Python subclass.", name);
  bp::throw_error_already_set();
  return bp::object();
}

// A new one-dimensional float64 array holding the value.
bp::object boundArray(Scalar value) {
  static PyObject* array = [] {
    PyObject* numpy = PyImport_ImportModule("numpy");
    if (numpy == nullptr) bp::throw_error_already_set();
    PyObject* fn = PyObject_GetAttrString(numpy, "array");  // kept for the life of the process
    Py_DECREF(numpy);
    if (fn == nullptr) bp::throw_error_already_set();
    return fn;
  }();
  bp::object values(bp::handle<>(Py_BuildValue("[d]", value)));
  bp::dict kw;
  kw["dtype"] = "float64";
  return bp::object(bp::handle<>(bp::borrowed(array)))(*bp::make_tuple(values), **kw);
}

// The bound from a one-element sequence; raises TypeError for anything else (a float cannot be lowered
// in place).
Scalar readBound(const bp::object& dist) {
  if (!PySequence_Check(dist.ptr()) || PySequence_Size(dist.ptr()) != 1) {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError,
                    "dist must be a writable sequence of one float (a NumPy array of shape (1,)): the bound is "
                    "lowered in place.");
    bp::throw_error_already_set();
  }
  bp::object item(bp::handle<>(PySequence_GetItem(dist.ptr(), 0)));
  const double value = PyFloat_AsDouble(item.ptr());
  if (PyErr_Occurred()) bp::throw_error_already_set();
  return value;
}

void writeBound(const bp::object& dist, Scalar value) {
  bp::object item(bp::handle<>(PyFloat_FromDouble(value)));
  if (PySequence_SetItem(dist.ptr(), 0, item.ptr()) < 0) bp::throw_error_already_set();
}

bp::dict pairDict(const bp::object& o1, const bp::object& o2, CollisionObject* p1, CollisionObject* p2) {
  bp::dict d;
  d[python::addressKey(p1)] = o1;
  d[python::addressKey(p2)] = o2;
  return d;
}

bool callCollision(CollisionCallBackBase& self, const bp::object& o1, const bp::object& o2) {
  CollisionObject* p1 = python::objectFromPython(o1);
  CollisionObject* p2 = python::objectFromPython(o2);
  python::PassScope scope({pairDict(o1, o2, p1, p2)}, {});
  return self(p1, p2);
}

bool dispatchCollide(CollisionCallBackBase& self, const bp::object& o1, const bp::object& o2) {
  CollisionObject* p1 = python::objectFromPython(o1);
  CollisionObject* p2 = python::objectFromPython(o2);
  python::PassScope scope({pairDict(o1, o2, p1, p2)}, {});
  return self.collide(p1, p2);
}

template <bool Call>
bool callDistance(DistanceCallBackBase& self, const bp::object& o1, const bp::object& o2, const bp::object& dist) {
  CollisionObject* p1 = python::objectFromPython(o1);
  CollisionObject* p2 = python::objectFromPython(o2);
  Scalar bound = readBound(dist);
  writeBound(dist, bound);  // a read-only sequence fails here, before the call
  python::PassScope scope({pairDict(o1, o2, p1, p2)}, {});
  const bool stop = Call ? self(p1, p2, bound) : self.distance(p1, p2, bound);
  writeBound(dist, bound);
  return stop;
}

}  // namespace

void CollisionCallBackBaseWrapper::init() {
  if (bp::override f = get_override("init"))
    f();
  else
    CollisionCallBackBase::init();
}

bool CollisionCallBackBaseWrapper::collide(CollisionObject* o1, CollisionObject* o2) {
  bp::override f = get_override("collide");
  if (!f) return truth(missingOverride("CollisionCallBackBase.collide"));
  const bp::object& method = f;  // called as a plain object: the result is examined, not converted
  return truth(method(python::objectToPython(o1), python::objectToPython(o2)));
}

void DistanceCallBackBaseWrapper::init() {
  if (bp::override f = get_override("init"))
    f();
  else
    DistanceCallBackBase::init();
}

bool DistanceCallBackBaseWrapper::distance(CollisionObject* o1, CollisionObject* o2, Scalar& dist) {
  bp::override f = get_override("distance");
  if (!f) return truth(missingOverride("DistanceCallBackBase.distance"));
  bp::object bound = boundArray(dist);
  const bp::object& method = f;
  const bool stop = truth(method(python::objectToPython(o1), python::objectToPython(o2), bound));
  dist = readBound(bound);
  return stop;
}

namespace python {

void exposeCollisionCallBackBase() {
  bp::class_<CollisionCallBackBaseWrapper, boost::noncopyable>("CollisionCallBackBase", bp::init<>(""))
      .def("init", &CollisionCallBackBase::init, &CollisionCallBackBaseWrapper::defaultInit, "")
      .def("collide", &dispatchCollide, "")
      .def("__call__", &callCollision, "");
}

void exposeDistanceCallBackBase() {
  bp::class_<DistanceCallBackBaseWrapper, boost::noncopyable>("DistanceCallBackBase", bp::init<>(""))
      .def("init", &DistanceCallBackBase::init, &DistanceCallBackBaseWrapper::defaultInit, "")
      .def("distance", &callDistance<false>, "")
      .def("__call__", &callDistance<true>, "");
}

}  // namespace python
}  // namespace ostrel
