// collide and distance over two objects or two placed geometries, and the functors bound to a pair of
// geometries (ComputeCollision, ComputeDistance).
//
// Geometries are taken by reference, so None is refused before the library is called. After a query, the
// records it filled (contacts, the distance result) get the owners of the geometries they name bound, so
// that they keep those geometries alive and hand them back to Python. A functor keeps its two geometries
// alive for its own life.
#include <boost/python.hpp>
#include <boost/python/converter/shared_ptr_deleter.hpp>
#include <memory>

#include "vexil/reinit.hpp"
#include "bindings/ostrel/query/query-members.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_query_functions {

typedef bp::back_reference<const CollisionGeometry&> GeometryArg;

/// The shared owner of a geometry argument: it keeps the Python object alive, and converts back to that
/// very object (the deleter is the one the binding library recognises).
GeometryOwner ownerOf(const GeometryArg& g) {
  vexil::keepValueForLife(g.source().ptr());  // the contacts name the geometry by its address
  return GeometryOwner(const_cast<CollisionGeometry*>(&g.get()),
                       bp::converter::shared_ptr_deleter(bp::handle<>(bp::borrowed(g.source().ptr()))));
}

bool needsOwner(const GeometryRef& ref) { return ref.get() != nullptr && !ref.lock(); }

/// Binds the owners to the contacts that still lack one (the new ones), extracting them only when needed.
void bindNewContacts(CollisionResult& result, const GeometryArg& g1, const GeometryArg& g2) {
  GeometryOwner owner1, owner2;
  for (Contact& contact : result.contacts) {
    if (!needsOwner(contact.o1) && !needsOwner(contact.o2)) continue;
    if (!owner1) {
      owner1 = ownerOf(g1);
      owner2 = ownerOf(g2);
    }
    bindOwners(contact.o1, owner1, owner2);
    bindOwners(contact.o2, owner1, owner2);
  }
}

std::size_t collideObjects(const CollisionObject& o1, const CollisionObject& o2, const CollisionRequest& request,
                           CollisionResult& result) {
  const std::size_t count = collide(&o1, &o2, request, result);
  bindOwners(result, o1.collisionGeometry(), o2.collisionGeometry());
  return count;
}

std::size_t collideGeometries(GeometryArg g1, const Transform3s& tf1, GeometryArg g2,
                              const Transform3s& tf2, const CollisionRequest& request, CollisionResult& result) {
  const std::size_t count = collide(&g1.get(), tf1, &g2.get(), tf2, request, result);
  bindNewContacts(result, g1, g2);
  return count;
}

Scalar distanceObjects(const CollisionObject& o1, const CollisionObject& o2, const DistanceRequest& request,
                       DistanceResult& result) {
  const Scalar d = distance(&o1, &o2, request, result);
  bindOwners(result, o1.collisionGeometry(), o2.collisionGeometry());
  return d;
}

Scalar distanceGeometries(GeometryArg g1, const Transform3s& tf1, GeometryArg g2,
                          const Transform3s& tf2, const DistanceRequest& request, DistanceResult& result) {
  const Scalar d = distance(&g1.get(), tf1, &g2.get(), tf2, request, result);
  // A result reused for the same pair keeps the owners it has.
  if (needsOwner(result.o1) || needsOwner(result.o2)) bindOwners(result, ownerOf(g1), ownerOf(g2));
  return d;
}

template <typename Functor, typename Request, typename Result, typename Value>
Value callFunctor(const Functor& self, const Transform3s& tf1, const Transform3s& tf2, const Request& request,
                  Result& result) {
  const Value value = self(tf1, tf2, request, result);
  if (const auto* owning = dynamic_cast<const OwningFunctor<Functor>*>(&self))
    bindOwners(result, owning->owner1, owning->owner2);
  return value;
}

}  // namespace expose_query_functions

void exposeCollisionFunctions() {
  using namespace expose_query_functions;
  bp::def("collide", &collideObjects, "");
  bp::def("collide", &collideGeometries, "");
  bp::class_<ComputeCollision, OwningFunctor<ComputeCollision>>("ComputeCollision", "",
                                                                bp::init<GeometryOwner, GeometryOwner>(""))
      .def("__call__", &callFunctor<ComputeCollision, CollisionRequest, CollisionResult, std::size_t>);
}

void exposeDistanceFunctions() {
  using namespace expose_query_functions;
  bp::def("distance", &distanceObjects, "");
  bp::def("distance", &distanceGeometries, "");
  bp::class_<ComputeDistance, OwningFunctor<ComputeDistance>>("ComputeDistance", "",
                                                              bp::init<GeometryOwner, GeometryOwner>(""))
      .def("__call__", &callFunctor<ComputeDistance, DistanceRequest, DistanceResult, Scalar>);
}

}  // namespace python
}  // namespace ostrel
