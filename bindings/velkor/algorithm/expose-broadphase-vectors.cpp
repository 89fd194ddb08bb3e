// The vector classes of the broad phase: addresses of collision-library objects, and the collision objects
// of a geometry model (a manager's own, handed out by getCollisionObjects, keep their number).
#include <boost/python.hpp>
#include <boost/python/raw_function.hpp>
#include <string>
#include <vector>

#include "bindings/velkor/algorithm/broadphase-registration.hpp"
#include "bindings/common/registered-class.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/multibody/collision-object.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_broadphase_vectors {

// Gives Python two vector classes for the broad phase, each with its own protection of object
// addresses. The vector of addresses is paired with a Python list stored on the instance: element
// edits go through that list, and sync rebuilds the native addresses from it. The vector of
// collision objects gets its methods from exposeStdVector and then has some of them wrapped, so
// that a length change is refused on a view of a manager's vector and passes on a vector the
// instance owns.
[[noreturn]] void raise(PyObject* type, const char* message) {
  PyErr_SetString(type, message);
  bp::throw_error_already_set();
  throw;  // not reached
}

// --- StdVec_QUIB_CollisionObjectPointer ---------------------------------------------------------------------
// The native vector holds addresses only; the Python instance keeps the objects behind them alive in a list
// that it mirrors, so an address is never used after its object is gone.

typedef std::vector<ostrel::CollisionObject*> PointerVector;
const char* const kItems = "_objects";

// None stands for a null address, and a value that is not a collision object raises TypeError with
// the caller's message. Several callers drop the result and use the call purely as a type check.
ostrel::CollisionObject* addressOf(const bp::object& value, const char* message) {
  if (value.is_none()) return nullptr;
  bp::extract<ostrel::CollisionObject*> address(value);
  if (!address.check()) raise(PyExc_TypeError, message);
  return address();
}

bp::list items(const bp::object& self) {
  // A vector filled from C++ has no list yet. An empty one gets an empty list on first use; one
  // with addresses raises, because there are no Python objects to list for them.
  if (!PyObject_HasAttrString(self.ptr(), kItems)) {
    if (!bp::extract<const PointerVector&>(self)().empty())
      raise(PyExc_TypeError, "The objects of this vector of addresses are not known to Python.");
    bp::object target(self);
    target.attr(kItems) = bp::list();
  }
  return bp::extract<bp::list>(self.attr(kItems));
}

void sync(const bp::object& self, const bp::list& values) {
  // The addresses are gathered aside and swapped in at the end, so an element that does not
  // convert raises while the native vector is still unchanged.
  PointerVector addresses;
  const bp::ssize_t n = bp::len(values);
  addresses.reserve(static_cast<std::size_t>(n));
  for (bp::ssize_t i = 0; i < n; ++i) addresses.push_back(addressOf(values[i], "Invalid sequence element"));
  PointerVector& vector = bp::extract<PointerVector&>(self);
  vector.swap(addresses);
  bp::object target(self);
  // Keeping the list the addresses came from makes both sides agree in length and order: [a, None]
  // goes with a vector of a's address and null.
  target.attr(kItems) = values;
}

bp::list listOf(const bp::object& values, const char* message) {
  bp::list result;
  bp::object iterator(bp::handle<>(PyObject_GetIter(values.ptr())));
  // PyIter_Next returns null both at the end and on an error; the PyErr_Occurred test after the
  // loop tells the two apart.
  while (PyObject* raw = PyIter_Next(iterator.ptr())) {
    bp::object item{bp::handle<>(raw)};
    addressOf(item, message);
    result.append(item);
  }
  if (PyErr_Occurred()) bp::throw_error_already_set();
  return result;
}

// The result is used on the Python list although the size comes from the native vector, which
// works because sync gives both the same length.
Py_ssize_t indexOf(const bp::object& self, PyObject* index) {
  return static_cast<Py_ssize_t>(convertIndex(bp::extract<const PointerVector&>(self)().size(), index));
}

// Takes the raw PyObject because the instance has no C++ vector to extract until install has run.
void initEmpty(PyObject* self) {
  typedef bp::objects::value_holder<PointerVector> Holder;
  void* memory = Holder::allocate(self, offsetof(bp::objects::instance<>, storage), sizeof(Holder));
  try {
    (new (memory) Holder(self))->install(self);
  } catch (...) {
    Holder::deallocate(self, memory);
    throw;
  }
}

void initFilled(bp::object self, std::size_t size, bp::object value) {
  // Checked up front, so a wrong value raises even with size 0, when the loop below never looks at
  // it.
  addressOf(value, "Invalid assignment");
  // sync extracts the native vector from self, so the holder must be installed before it runs.
  initEmpty(self.ptr());
  bp::list values;
  // Each entry is the same object: size 3 gives three equal addresses.
  for (std::size_t i = 0; i < size; ++i) values.append(value);
  sync(self, values);
}

void initCopy(bp::object self, bp::object other) {
  bp::list values = PyList_Check(other.ptr()) ? listOf(other, "Incompatible Data Type") : bp::list(items(other));
  initEmpty(self.ptr());
  sync(self, values);
}

std::size_t length(const PointerVector& self) { return self.size(); }
// The element comes from the list, so Python gets back the very object it stored, and None for a
// null address.
bp::object getItem(const bp::object& self, PyObject* index) { return items(self)[indexOf(self, index)]; }
void setItem(const bp::object& self, PyObject* index, const bp::object& value) {
  // The value is checked before the list is touched, since sync would notice a wrong one only
  // afterwards.
  addressOf(value, "Invalid assignment");
  bp::list values(items(self));
  values[indexOf(self, index)] = value;
  sync(self, values);
}
void delItem(const bp::object& self, PyObject* index) {
  bp::list values(items(self));
  values.pop(indexOf(self, index));
  sync(self, values);
}
bool contains(const PointerVector& self, const bp::object& value) {
  // A value of another type is reported as not contained instead of raising.
  if (!value.is_none() && !bp::extract<ostrel::CollisionObject*>(value).check()) return false;
  ostrel::CollisionObject* address = value.is_none() ? nullptr : bp::extract<ostrel::CollisionObject*>(value)();
  // Elements are compared by address: another collision object with equal contents does not match,
  // while None matches a null entry.
  for (ostrel::CollisionObject* element : self)
    if (element == address) return true;
  return false;
}
void append(const bp::object& self, const bp::object& value) {
  addressOf(value, "Attempting to append an invalid type");
  bp::list values(items(self));
  values.append(value);
  sync(self, values);
}
void extend(const bp::object& self, const bp::object& more) {
  bp::list values(items(self));
  // listOf reads and checks the whole argument first, so a bad element leaves the vector
  // unchanged, and extending [a, b] with itself ends at [a, b, a, b].
  values.extend(listOf(more, "Incompatible Data Type"));
  sync(self, values);
}
bp::list toList(const bp::object& self, bool) { return bp::list(items(self)); }
bp::object iter(const bp::object& self) { return bp::object(bp::handle<>(PyObject_GetIter(toList(self, false).ptr()))); }
void reserve(PointerVector& self, std::size_t new_cap) { self.reserve(new_cap); }
std::int64_t id(const PointerVector& self) { return reinterpret_cast<std::int64_t>(&self); }
bp::object copy(const bp::object& self) {
  // Using the instance's own class lets a Python subclass copy to its own type. The constructor
  // receives a list and builds a new one from it, while the collision objects themselves are
  // shared.
  bp::object cls = self.attr("__class__");
  return cls(toList(self, false));
}
bp::object deepCopy(const bp::object& self, const bp::dict&) { return copy(self); }

// Pickling carries no addresses: the state of an empty vector is a 1-tuple holding an empty list; a vector
// with elements is refused, since an address means nothing in another process and the collision objects
// behind it do not pickle. Unpickling appends the addresses of the state's objects, all or none.
bp::tuple getInitArgs(const PointerVector&) { return bp::tuple(); }
bp::tuple getState(const bp::object& self) {
  if (bp::len(items(self)) != 0)
    raise(PyExc_TypeError,
          "A StdVec_QUIB_CollisionObjectPointer holding addresses cannot be pickled: it designates collision "
          "objects that live in this process only.");
  return bp::make_tuple(bp::list());
}
void setState(const bp::object& self, const bp::tuple& state) {
  // An empty tuple means nothing to restore; the state from getState, ([],), goes on to extend and
  // appends nothing.
  if (bp::len(state) == 0) return;
  if (!bp::extract<PointerVector&>(self).check())
    raise(PyExc_TypeError, "__setstate__ needs a StdVec_QUIB_CollisionObjectPointer");
  extend(self, state[0]);
}

void exposePointerVector() {
  if (linkRegisteredClass<PointerVector>()) return;
  bp::class_<PointerVector> cl("StdVec_QUIB_CollisionObjectPointer", "", bp::no_init);
  cl.def("__init__", bp::make_function(&initEmpty, bp::default_call_policies(), (bp::arg("self"))))
      .def("id", &id, bp::arg("self"),
           "Returns the unique identity of an object.\nFor object held in C++, it corresponds to its memory address.")
      .def("__init__", bp::make_function(&initFilled, bp::default_call_policies(),
                                         (bp::arg("self"), bp::arg("size"), bp::arg("value"))),
           "Constructor from a given size and a given value.")
      .def("__init__", bp::make_function(&initCopy, bp::default_call_policies(), (bp::arg("self"), bp::arg("other"))),
           "Copy constructor")
      .def("__len__", &length)
      .def("__setitem__", &setItem)
      .def("__delitem__", &delItem)
      .def("__getitem__", &getItem)
      .def("__contains__", &contains)
      .def("__iter__", &iter)
      .def("append", &append)
      .def("extend", &extend)
      .def("tolist", &toList, (bp::arg("self"), bp::arg("deep_copy") = false), "Returns the std::vector as a Python list.")
      .def("reserve", &reserve, (bp::arg("self"), bp::arg("new_cap")),
           "Increase the capacity of the vector to a value that's greater or equal to new_cap.")
      .def("copy", &copy, bp::arg("self"), "Returns a copy of *this.")
      .def("__copy__", &copy, bp::arg("self"), "Returns a copy of *this.")
      .def("__deepcopy__", &deepCopy, (bp::arg("self"), bp::arg("memo")), "Returns a deep copy of *this.");
  // The instance dictionary holds the objects behind the addresses: the state stands for it.
  cl.enable_pickling_(true);
  // Boost.Python refuses to pickle an instance with a non-empty dictionary unless the state is
  // declared to manage it, and items() puts an entry there even for an empty vector.
  cl.def("__getinitargs__", &getInitArgs, bp::arg("self"))
      .def("__getstate__", &getState, bp::arg("self"))
      .def("__setstate__", &setState, (bp::arg("self"), bp::arg("state")));
}

// --- StdVec_CollisionObject -----------------------------------------------------------------------------------
// A view of a manager's collision objects (an instance that does not own its vector) refuses every change of
// length or capacity: the collision-library manager holds the addresses of those objects.

typedef std::vector<CollisionObject> CollisionObjectVector;

// A vector stored inside the instance sits in a value_holder; one held by pointer has another
// holder type, so the walk ends in false. The cast requires self to be a Boost.Python instance.
bool ownsVector(PyObject* self) {
  const bp::objects::instance<>* instance = reinterpret_cast<const bp::objects::instance<>*>(self);
  for (bp::instance_holder* holder = instance->objects; holder != nullptr; holder = holder->next())
    if (dynamic_cast<bp::objects::value_holder<CollisionObjectVector>*>(holder) != nullptr) return true;
  return false;
}

// Stands in for a method of cls: it raises for a call that may change the length of a vector the
// instance does not own, and forwards other calls to original.
struct FixedLengthGuard {
  bp::object original;
  bp::object cls;
  bool slices_only;

  bp::object operator()(bp::tuple args, bp::dict kw) const {
    if (bp::len(args) > 0) {
      PyObject* self = bp::object(args[0]).ptr();
      // With slices_only, v[2] = x passes because it keeps the length, whereas v[0:2] = [x] could
      // turn two elements into one.
      const bool changes_length = !slices_only || (bp::len(args) > 1 && PySlice_Check(bp::object(args[1]).ptr()));
      // The instance test must precede ownsVector, whose cast is valid only for such an object.
      if (changes_length && PyObject_IsInstance(self, cls.ptr()) == 1 && !ownsVector(self))
        raise(PyExc_ValueError,
              "These are the collision objects of a broad-phase manager, whose collision-library manager holds "
              "their addresses: their number cannot change (copy the vector to edit its length).");
    }
    return original(*args, **kw);
  }
};

void guardLength(const bp::object& cls, const char* name, bool slices_only) {
  // Read before the attribute is replaced; a lookup at call time would find the guard itself and
  // recurse.
  const bp::object original = cls.attr(name);
  bp::object doc = original.attr("__doc__");
  bp::object guarded = bp::raw_function(FixedLengthGuard{original, cls, slices_only}, 1);
  bp::setattr(cls, name, guarded);
  if (!doc.is_none()) guarded.attr("__doc__") = doc;
}

void exposeCollisionObjectVector() {
  // Taken before exposeStdVector runs, as the answer would differ afterwards. Only the call that
  // creates the class adds the guards, so methods are not wrapped twice.
  const bool created = !vexil::hasToPython<CollisionObjectVector>();
  exposeStdVector<CollisionObjectVector>("StdVec_CollisionObject");
  if (!created) return;
  const bp::converter::registration* reg = bp::converter::registry::query(bp::type_id<CollisionObjectVector>());
  // The registry only lends its class pointer, so borrowed adds the reference that the handle
  // later releases.
  const bp::object cls(bp::handle<>(bp::borrowed(reinterpret_cast<PyObject*>(reg->get_class_object()))));
  for (const char* name : {"append", "extend", "__delitem__", "reserve", "__setstate__"}) guardLength(cls, name, false);
  guardLength(cls, "__setitem__", true);
}

}  // namespace expose_broadphase_vectors

void exposeBroadPhaseVectors() {
  using namespace expose_broadphase_vectors;
  exposePointerVector();
  exposeCollisionObjectVector();
}

}  // namespace python
}  // namespace velkor
