// CollisionCallBackBase and DistanceCallBackBase: the callback interfaces, subclassable in Python.
#include <boost/python.hpp>

#include "bindings/common/member-references.hpp"

#include "bindings/ostrel/broadphase/callback-wrappers.hpp"
#include "bindings/ostrel/broadphase/python-objects.hpp"
#include "bindings/ostrel/fwd.hpp"
#include "ostrel/broadphase/default-broadphase-callbacks.hpp"

namespace bp = boost::python;

namespace ostrel {

namespace expose_broadphase_callbacks {

// Takes any Python result by its truth value, so a method that returns nothing (None) counts as
// false and a NumPy bool is accepted. A __bool__ that raises gives -1, and its error is passed on.
bool truth(const bp::object& result) {
  const int t = PyObject_IsTrue(result.ptr());
  if (t < 0) bp::throw_error_already_set();
  return t != 0;
}

// Leaves by exception on every call. The return value only satisfies the signature, which lets the
// wrappers pass the call straight to truth.
bp::object missingOverride(const char* name) {
  PyErr_Format(PyExc_NotImplementedError, "%s must be defined by the Python subclass.", name);
  bp::throw_error_already_set();
  return bp::object();
}

// A new one-dimensional float64 array holding the value.
bp::object boundArray(Scalar value) {
  // The function numpy.array is looked up on the first call and then reused. If the lookup throws,
  // the static stays uninitialized and the next call tries again.
  static PyObject* array = [] {
    PyObject* numpy = PyImport_ImportModule("numpy");
    if (numpy == nullptr) bp::throw_error_already_set();
    PyObject* fn = PyObject_GetAttrString(numpy, "array");  // kept for the life of the process
    Py_DECREF(numpy);
    if (fn == nullptr) bp::throw_error_already_set();
    return fn;
  }();
  // A bound of 2.5 becomes the list [2.5], and the call below is then array([2.5],
  // dtype="float64").
  bp::object values(bp::handle<>(Py_BuildValue("[d]", value)));
  bp::dict kw;
  kw["dtype"] = "float64";
  return bp::object(bp::handle<>(bp::borrowed(array)))(*bp::make_tuple(values), **kw);
}

// The bound from a one-element sequence; raises TypeError for anything else (a float cannot be lowered
// in place).
Scalar readBound(const bp::object& dist) {
  if (!PySequence_Check(dist.ptr()) || PySequence_Size(dist.ptr()) != 1) {
    // PySequence_Size may have failed with an error of its own, as for an array without
    // dimensions; it is dropped in favour of the message below.
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError,
                    "dist must be a writable sequence of one float (a NumPy array of shape (1,)): the bound is "
                    "lowered in place.");
    bp::throw_error_already_set();
  }
  bp::object item(bp::handle<>(PySequence_GetItem(dist.ptr(), 0)));
  const double value = PyFloat_AsDouble(item.ptr());
  // The error state is tested rather than the value, since -1.0 is both the failure result and a
  // possible number.
  if (PyErr_Occurred()) bp::throw_error_already_set();
  return value;
}

// Stores into element 0 of the caller's own sequence, which is how a lowered bound becomes visible
// in Python. An immutable sequence such as a tuple raises here.
void writeBound(const bp::object& dist, Scalar value) {
  bp::object item(bp::handle<>(PyFloat_FromDouble(value)));
  if (PySequence_SetItem(dist.ptr(), 0, item.ptr()) < 0) bp::throw_error_already_set();
}

// Maps each native address to the Python object it came from, in the form objectToPython searches.
// If both arguments are the same native object, the dict has one entry, holding o2.
bp::dict pairDict(const bp::object& o1, const bp::object& o2, CollisionObject* p1, CollisionObject* p2) {
  bp::dict d;
  d[python::addressKey(p1)] = o1;
  d[python::addressKey(p2)] = o2;
  return d;
}

// Runs the call operator on a pair given from Python. While the scope lives, a callback that
// converts the pointers back gets the very objects passed in, with their Python attributes. The
// empty manager list marks no manager as running, so this call by itself does not block changes to
// one.
bool callCollision(CollisionCallBackBase& self, const bp::object& o1, const bp::object& o2) {
  CollisionObject* p1 = python::objectFromPython(o1);
  CollisionObject* p2 = python::objectFromPython(o2);
  python::PassScope scope({pairDict(o1, o2, p1, p2)}, {});
  return self(p1, p2);
}

// Goes to the virtual collide without the call operator. For a Python subclass that defines no
// collide, this ends in the wrapper and raises NotImplementedError.
bool dispatchCollide(CollisionCallBackBase& self, const bp::object& o1, const bp::object& o2) {
  CollisionObject* p1 = python::objectFromPython(o1);
  CollisionObject* p2 = python::objectFromPython(o2);
  python::PassScope scope({pairDict(o1, o2, p1, p2)}, {});
  return self.collide(p1, p2);
}

// Call selects the call operator (true) or the virtual distance (false). The native callback
// lowers a local copy of the bound, which is copied back afterwards: with dist = [2.0] and a
// callback that lowers it to 0.5, the caller finds [0.5].
template <bool Call>
bool callDistance(DistanceCallBackBase& self, const bp::object& o1, const bp::object& o2, const bp::object& dist) {
  CollisionObject* p1 = python::objectFromPython(o1);
  CollisionObject* p2 = python::objectFromPython(o2);
  Scalar bound = readBound(dist);
  writeBound(dist, bound);  // a read-only sequence fails here, before the call
  python::PassScope scope({pairDict(o1, o2, p1, p2)}, {});
  const bool stop = Call ? self(p1, p2, bound) : self.distance(p1, p2, bound);
  // Skipped when the callback throws, so dist then keeps the value it came with.
  writeBound(dist, bound);
  return stop;
}

/// The collecting callback, which also keeps the Python objects of the pairs it collects: the pairs it
/// hands back are the objects the manager was given, alive as long as the callback holds them.
class CollisionCallBackCollectPython : public CollisionCallBackCollect {
 public:
  // Boost.Python passes the owning Python instance first to a held type that derives from the
  // exposed class, hence the unused parameter.
  CollisionCallBackCollectPython(PyObject* /*self*/, std::size_t max_size) : CollisionCallBackCollect(max_size) {}
  void init() override {
    // Both records are emptied together; otherwise the list would still hand out pairs that the
    // base no longer counts.
    CollisionCallBackCollect::init();
    pairs_ = bp::list();
  }
  bool collide(CollisionObject* o1, CollisionObject* o2) override {
    // The base decides whether a pair is collected. Comparing its count before and after keeps the
    // Python list in step: a call that leaves the count unchanged adds no tuple.
    const std::size_t before = numCollisionPairs();
    const bool stop = CollisionCallBackCollect::collide(o1, o2);
    if (numCollisionPairs() > before) pairs_.append(bp::make_tuple(python::objectToPython(o1), python::objectToPython(o2)));
    return stop;
  }
  /// A new list of (o1, o2) tuples.
  bp::list getCollisionPairs() const { return bp::list(pairs_); }

 private:
  bp::list pairs_;
};

// None stands for a null object: such a pair was never collected.
CollisionObject* optionalObject(const bp::object& obj) { return obj.is_none() ? nullptr : python::objectFromPython(obj); }

bool existPair(const CollisionCallBackCollect& self, const bp::tuple& pair) {
  // The exact type is compared, so an instance of a tuple subclass, such as a named tuple, is
  // refused as well.
  if (Py_TYPE(pair.ptr()) != &PyTuple_Type || bp::len(pair) != 2) {
    PyErr_SetString(PyExc_TypeError, "A pair is a tuple (o1, o2) of two collision objects.");
    bp::throw_error_already_set();
  }
  return self.exist(optionalObject(pair[0]), optionalObject(pair[1]));
}

bool existObjects(const CollisionCallBackCollect& self, const bp::object& o1, const bp::object& o2) {
  return self.exist(optionalObject(o1), optionalObject(o2));
}

}  // namespace expose_broadphase_callbacks

// The base version is called by its qualified name. A virtual call here would come back to this
// function without end.
void CollisionCallBackBaseWrapper::init() {
  if (bp::override f = get_override("init"))
    f();
  else
    CollisionCallBackBase::init();
}

// Native code arrives here with raw pointers. objectToPython finds the original Python objects if
// a PassScope on the stack holds them, and otherwise wraps the pointers without owning them.
bool CollisionCallBackBaseWrapper::collide(CollisionObject* o1, CollisionObject* o2) {
  using namespace expose_broadphase_callbacks;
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

// The method gets the bound in a fresh array, as a Python float could not be changed in place.
// With dist at 2.0, a method that sets dist[0] = 0.5 leaves 0.5 in the native bound.
bool DistanceCallBackBaseWrapper::distance(CollisionObject* o1, CollisionObject* o2, Scalar& dist) {
  using namespace expose_broadphase_callbacks;
  bp::override f = get_override("distance");
  if (!f) return truth(missingOverride("DistanceCallBackBase.distance"));
  bp::object bound = boundArray(dist);
  const bp::object& method = f;
  const bool stop = truth(method(python::objectToPython(o1), python::objectToPython(o2), bound));
  // Reached only if the method and the truth test succeed, so an exception leaves the native bound
  // as it was.
  dist = readBound(bound);
  return stop;
}

namespace python {

void exposeCollisionCallBackBase() {
  using namespace expose_broadphase_callbacks;
  // The wrapper is the exposed C++ type, so instances created from Python contain one and native
  // virtual calls reach their methods.
  bp::class_<CollisionCallBackBaseWrapper, boost::noncopyable>("CollisionCallBackBase", bp::init<>(""))
      .def("init", &CollisionCallBackBase::init, &CollisionCallBackBaseWrapper::defaultInit, "")
      .def("collide", &dispatchCollide, "")
      .def("__call__", &callCollision, "");
}

// Must run after both callback bases are exposed, because Boost.Python looks up the classes named
// in bp::bases when a derived class is registered.
void exposeReadyMadeCallbacks() {
  using namespace expose_broadphase_callbacks;
  bp::class_<CollisionCallBackDefault, bp::bases<CollisionCallBackBase>>("CollisionCallBackDefault", bp::init<>(""))
      .add_property("data", &velkor::python::referenceGetter<&CollisionCallBackDefault::data>,
                    bp::make_setter(&CollisionCallBackDefault::data), "");
  bp::class_<DistanceCallBackDefault, bp::bases<DistanceCallBackBase>>("DistanceCallBackDefault", bp::init<>(""))
      .add_property("data", &velkor::python::referenceGetter<&DistanceCallBackDefault::data>,
                    bp::make_setter(&DistanceCallBackDefault::data), "");
  // The second argument is the held type: Python instances are built as the collecting subclass,
  // which is what lets getCollisionPairs return the original objects.
  bp::class_<CollisionCallBackCollect, CollisionCallBackCollectPython, bp::bases<CollisionCallBackBase>,
             boost::noncopyable>("CollisionCallBackCollect", bp::init<std::size_t>(""))
      .def("numCollisionPairs", &CollisionCallBackCollect::numCollisionPairs, "")
      .def("getCollisionPairs", &CollisionCallBackCollectPython::getCollisionPairs, "")
      .def("exist", &existPair, "")
      .def("exist", &existObjects, "");

  bp::class_<CollisionData>("CollisionData", bp::init<>(""))
      .add_property("request", &velkor::python::referenceGetter<&CollisionData::request>,
                    bp::make_setter(&CollisionData::request), "")
      .add_property("result", &velkor::python::referenceGetter<&CollisionData::result>,
                    bp::make_setter(&CollisionData::result), "")
      .def_readwrite("done", &CollisionData::done, "")
      .def("clear", &CollisionData::clear, "");
  bp::class_<DistanceData>("DistanceData", bp::init<>(""))
      .add_property("request", &velkor::python::referenceGetter<&DistanceData::request>,
                    bp::make_setter(&DistanceData::request), "")
      .add_property("result", &velkor::python::referenceGetter<&DistanceData::result>,
                    bp::make_setter(&DistanceData::result), "")
      .def_readwrite("done", &DistanceData::done, "")
      .def("clear", &DistanceData::clear, "");
}

void exposeDistanceCallBackBase() {
  using namespace expose_broadphase_callbacks;
  bp::class_<DistanceCallBackBaseWrapper, boost::noncopyable>("DistanceCallBackBase", bp::init<>(""))
      .def("init", &DistanceCallBackBase::init, &DistanceCallBackBaseWrapper::defaultInit, "")
      .def("distance", &callDistance<false>, "")
      .def("__call__", &callDistance<true>, "");
}

}  // namespace python
}  // namespace ostrel
