// The Python classes ComputeCollision and ComputeDistance over the geometry functors, each followed by its
// vector class.
#include <boost/python.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "bindings/velkor/collision/collision.hpp"
#include "bindings/common/member-references.hpp"
#include "bindings/common/registered-class.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/multibody/geometry-data.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_collision_functors {

/// The geometry object a functor refers to. An object that Python owns is referred to in place and kept
/// alive by the functor and its copies; an element of a vector (its storage may move) is copied first.
std::shared_ptr<const GeometryObject> referredObject(const bp::object& object, const char* name) {
  bp::extract<const GeometryObject&> value(object);
  // None has to stop here: Boost.Python's shared_ptr conversion accepts None and yields an empty
  // pointer, which would leave the functor without a geometry object.
  if (object.is_none() || !value.check()) {
    PyErr_SetString(PyExc_TypeError, (std::string("The argument ") + name + " must be a GeometryObject.").c_str());
    bp::throw_error_already_set();
  }
  if (ownsWrappedValue<GeometryObject>(object.ptr())) {
    bp::extract<std::shared_ptr<GeometryObject>> shared(object);
    // This shared_ptr holds a reference to the Python object itself, so a change made later
    // through Python is seen by the functor. The copy made below is cut off from such changes.
    if (shared.check()) return shared();
  }
  return std::make_shared<const GeometryObject>(value());
}

template <typename Functor>
struct FunctorMembers {
  static Functor* construct(const bp::object& go1, const bp::object& go2) {
    // make_constructor hands the new functor to the Python instance, which then owns it. If either
    // object is refused, the exception leaves before a functor is constructed.
    return new Functor(referredObject(go1, "geometry_object1"), referredObject(go2, "geometry_object2"));
  }
  template <typename Request, typename Result>
  static auto run(const Functor& self, const ostrel::Transform3s& tf1, const ostrel::Transform3s& tf2,
                  const Request& request, Result& result) -> decltype(self.run(tf1, tf2, request, result)) {
    return self.run(tf1, tf2, request, result);
  }
  // Returns a copy: editing it in Python leaves the functor's object unchanged, and its address is
  // not the one that print shows.
  static GeometryObject object1(const Functor& self) { return self.getGeometryObject1(); }
  static GeometryObject object2(const Functor& self) { return self.getGeometryObject2(); }
  // Writes to the C++ stream, so replacing sys.stdout in Python does not capture it. Equal
  // addresses from two living functors mean that they share one object.
  static void print(const Functor& self) {
    std::cout << "address #1: " << static_cast<const void*>(&self.getGeometryObject1()) << std::endl;
    std::cout << "address #2: " << static_cast<const void*>(&self.getGeometryObject2()) << std::endl;
  }
};

template <typename Functor, typename Request, typename Result>
void exposeFunctor(const char* name, const char* doc) {
  typedef FunctorMembers<Functor> M;
  const std::string init_doc = std::string("Constructor of a ") + typeid(Functor).name();
  // no_init suppresses the default constructor. The __init__ defined instead takes plain Python
  // objects, because referredObject must see who owns each value.
  bp::class_<Functor>(name, doc, bp::no_init)
      .def("__init__",
           bp::make_constructor(&M::construct, bp::default_call_policies(),
                                (bp::arg("geometry_object1"), bp::arg("geometry_object2"))),
           init_doc.c_str())
      .def("run", &M::template run<Request, Result>,
           (bp::arg("self"), bp::arg("tf1"), bp::arg("tf2"), bp::arg("request"), bp::arg("result")),
           "Call the function and return the result")
      .def("getGeometryObject1", &M::object1)
      .def("getGeometryObject2", &M::object2)
      .def("print", &M::print);
}

}  // namespace expose_collision_functors

void exposeCollisionFunctors() {
  using namespace expose_collision_functors;
  // The functor class is created only when linkRegisteredClass returns false, while the vector
  // class is exposed either way, after its element class.
  if (!linkRegisteredClass<ComputeCollision>())
    exposeFunctor<ComputeCollision, ostrel::CollisionRequest, ostrel::CollisionResult>(
        "ComputeCollision", "Collision function between two geometry objects.\n\n");
  exposeStdVector<GeometryData::ComputeCollisionVector>("StdVec_ComputeCollision", "");
  if (!linkRegisteredClass<ComputeDistance>())
    exposeFunctor<ComputeDistance, ostrel::DistanceRequest, ostrel::DistanceResult>(
        "ComputeDistance", "Distance function between two geometry objects.\n\n");
  exposeStdVector<GeometryData::ComputeDistanceVector>("StdVec_ComputeDistance", "");
  exposeCollisionCallbacks();
}

}  // namespace python
}  // namespace velkor
