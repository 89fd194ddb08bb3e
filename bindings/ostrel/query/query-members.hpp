#pragma once
// Members shared by the request, contact and result classes: fixed-size vector fields read as arrays tied
// to their owner (bindings/common/member-views.hpp), deprecated flags that warn before each access, and the
// geometries a record names.

#include <boost/python.hpp>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "bindings/common/member-views.hpp"
#include "bindings/common/registered-class.hpp"
#include "ostrel/collision-data.hpp"
#include "vexil/vexil.hpp"

namespace ostrel {
namespace python {

using velkor::python::linkRegisteredClass;
using velkor::python::memberReference;

/// Read-write property over a fixed-size field: read as an array on the field (member-views.hpp), assigned
/// by copy.
template <typename T, typename MatType, MatType T::*member, class PyClass>
void addArrayProperty(PyClass& cl, const char* name) {
  cl.add_property(name, &velkor::python::getMemberArray<T, MatType, member>, boost::python::make_setter(member), "");
}

/// The pair of nearest points of a record, as a tuple of two arrays on the points (member-views.hpp).
template <typename T, PointPair T::*member>
boost::python::object getPointPair(boost::python::back_reference<T&> self) {
  PointPair& points = self.get().*member;
  return boost::python::make_tuple(velkor::python::memberToNumpy<Vec3s>(self, points[0]),
                                   velkor::python::memberToNumpy<Vec3s>(self, points[1]));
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
