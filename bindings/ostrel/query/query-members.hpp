#pragma once
// Members shared by the request, contact and result classes: fixed-size vector fields read as arrays tied
// to their owner, deprecated flags that warn before each access, and the geometries a record names.

#include <boost/python.hpp>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "bindings/common/registered-class.hpp"
#include "ostrel/collision-data.hpp"
#include "vexil/vexil.hpp"

namespace ostrel {
namespace python {

using velkor::python::linkRegisteredClass;

/// Whether `self` owns its value (a T or a class derived from it): in a value holder of its own, or on the
/// heap through an owning pointer (an instance made by a constructor function). An element proxy of a
/// vector class, or a reference into another object, does not: the element moves when its vector grows,
/// so nothing may keep pointing into it.
template <typename T>
bool holdsValue(PyObject* self) {
  namespace bp = boost::python;
  static const char* const owning_holders[] = {
      "N5boost6python7objects12value_holderI", "N5boost6python7objects27value_holder_back_referenceI",
      "N5boost6python7objects14pointer_holderISt10unique_ptrI", "N5boost6python7objects14pointer_holderISt8auto_ptrI",
      "N5boost6python7objects14pointer_holderISt10shared_ptrI"};
  if (!PyObject_TypeCheck(self, bp::objects::class_type().get())) return false;
  for (bp::instance_holder* h = reinterpret_cast<bp::objects::instance<>*>(self)->objects; h; h = h->next()) {
    if (!h->holds(bp::type_id<T>(), false)) continue;
    const char* name = typeid(*h).name();
    for (const char* prefix : owning_holders)
      if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
    return false;
  }
  return false;
}

/// A fixed-size field of the object wrapped by `self`: with the shared-memory switch on and an object
/// holding its value, a writeable view whose base is that object (which therefore outlives the array);
/// else a copy.
template <typename T, typename MatType>
boost::python::object memberToNumpy(PyObject* self, MatType& field) {
  if (!vexil::NumpyType::sharedMemory() || !holdsValue<T>(self))
    return vexil::NumpyType::make(vexil::newArrayFromMatrix<MatType>(field));
  PyArrayObject* array = vexil::newArrayView<MatType>(field, true);
  boost::python::object wrapped = vexil::NumpyType::make(array);
  vexil::setArrayOwner(array, self);
  return wrapped;
}

template <typename T, typename MatType, MatType T::*member>
boost::python::object getMember(boost::python::back_reference<T&> self) {
  return memberToNumpy<T, MatType>(self.source().ptr(), self.get().*member);
}

/// Read-write property over a fixed-size field: read as an array on the field, assigned by copy.
template <typename T, typename MatType, MatType T::*member, class PyClass>
void addArrayProperty(PyClass& cl, const char* name) {
  cl.add_property(name, &getMember<T, MatType, member>, boost::python::make_setter(member), "");
}

/// A member of class type of the object wrapped by `self`: a wrapper referring to it that keeps `self`
/// alive, or a copy when `self` does not hold its value.
template <typename T, typename M>
boost::python::object memberReference(PyObject* self, M& member) {
  namespace bp = boost::python;
  if (!holdsValue<T>(self)) return bp::object(member);
  typename bp::reference_existing_object::apply<M*>::type to_python;
  bp::object wrapper(bp::handle<>(to_python(&member)));
  if (!bp::objects::make_nurse_and_patient(wrapper.ptr(), self)) bp::throw_error_already_set();
  return wrapper;
}

/// A DeprecationWarning with `message`; a warning that the filters turn into an error stops the access.
inline void warnDeprecated(const char* message) {
  if (PyErr_WarnEx(PyExc_DeprecationWarning, message, 1) != 0) boost::python::throw_error_already_set();
}

/// Read-write bool property that warns before each read and each write (after its arguments converted).
template <typename T, bool T::*member, const char* const* message>
struct DeprecatedFlag {
  static bool get(const T& self) {
    warnDeprecated(*message);
    return self.*member;
  }
  static void set(T& self, bool value) {
    warnDeprecated(*message);
    self.*member = value;
  }
  template <class PyClass>
  static void add(PyClass& cl, const char* name) {
    cl.add_property(name, &get, &set, "");
  }
};

/// The geometry a record names, as a Python object sharing its ownership, when the record keeps its owner
/// (see bindOwners); None otherwise: nothing vouches for a bare address.
inline boost::python::object geometryToPython(const GeometryRef& ref) {
  std::shared_ptr<const CollisionGeometry> alive = ref.lock();
  if (!alive) return boost::python::object();
  return boost::python::object(std::const_pointer_cast<CollisionGeometry>(alive));
}

template <typename T, GeometryRef T::*member>
boost::python::object getGeometry(const T& self) {
  return geometryToPython(self.*member);
}

typedef std::shared_ptr<CollisionGeometry> GeometryOwner;

/// Binds the Python-side owners of the two geometries of a query to the records that name them, so that
/// the records keep the geometries alive and hand them back to Python.
inline void bindOwners(GeometryRef& ref, const GeometryOwner& g1, const GeometryOwner& g2) {
  ref.bind(g1);
  ref.bind(g2);
}
inline void bindOwners(CollisionResult& result, const GeometryOwner& g1, const GeometryOwner& g2) {
  for (Contact& contact : result.contacts) {
    bindOwners(contact.o1, g1, g2);
    bindOwners(contact.o2, g1, g2);
  }
}
inline void bindOwners(DistanceResult& result, const GeometryOwner& g1, const GeometryOwner& g2) {
  bindOwners(result.o1, g1, g2);
  bindOwners(result.o2, g1, g2);
}

/// Registers the conversions of the pair of points: to Python a tuple of two arrays (copies), from
/// Python any sequence of two 3-vectors (once per process).
void registerPointPairConverters();

/// The enumerations of the GJK settings (registered when the process has none yet).
void exposeGJKEnums();

void exposeQueryRequests();
void exposeContact();
void exposeQueryResults();
void exposeCollisionFunctions();
void exposeDistanceFunctions();

/// What a Python functor holds: the library's functor and the owners of its two geometries, so that it
/// never outlives them.
template <typename Functor>
struct OwningFunctor : Functor {
  OwningFunctor(PyObject*, const GeometryOwner& g1, const GeometryOwner& g2)
      : Functor(g1.get(), g2.get()), owner1(g1), owner2(g2) {}
  OwningFunctor(PyObject*, const Functor& other) : Functor(other) {}
  GeometryOwner owner1, owner2;
};

}  // namespace python
}  // namespace ostrel
