// The abstract base of every collision geometry.
#include <boost/python.hpp>

#include "vexil/reinit.hpp"
#include "bindings/common/member-references.hpp"

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "ostrel/collision-geometry.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

// Registers the abstract base of the collision geometries, with its type queries, mass properties,
// local bounding box and occupancy settings. Python cannot construct it; it serves as the base
// that concrete geometry classes name in bp::bases, so it has to be registered before them.
// Objects are held by std::shared_ptr, which lets Python and C++ share ownership of one geometry.
void exposeCollisionGeometry() {
  if (linkRegisteredClass<CollisionGeometry>()) return;
  // noncopyable keeps Boost.Python from generating a by-value conversion to Python, which would
  // need to copy an abstract class and would not compile.
  bp::class_<CollisionGeometry, std::shared_ptr<CollisionGeometry>, boost::noncopyable> cl("CollisionGeometry",
                                                                                           bp::no_init);
  // Collision and geometry objects keep the geometry they are given by its address.
  vexil::keepValuesTakenBySharedPointer<CollisionGeometry>();
  cl.def("getObjectType", &CollisionGeometry::getObjectType)
      .def("getNodeType", &CollisionGeometry::getNodeType)
      .def("computeLocalAABB", &CollisionGeometry::computeLocalAABB)
      .def("computeCOM", &CollisionGeometry::computeCOM)
      .def("computeMomentofInertia", &CollisionGeometry::computeMomentofInertia)
      .def("computeVolume", &CollisionGeometry::computeVolume)
      .def("computeMomentofInertiaRelatedToCOM", &CollisionGeometry::computeMomentofInertiaRelatedToCOM)
      .def_readwrite("aabb_radius", &CollisionGeometry::aabb_radius, "AABB radius.");
  addVec3Property<CollisionGeometry, &CollisionGeometry::aabb_center>(cl, "aabb_center",
                                                                     "AABB center in local coordinate.");
  // The getter hands out the field by reference, so expanding geometry.aabb_local in Python
  // changes the geometry's own box; the setter copies a whole box into the field. The returned box
  // needs the AABB class, which exposeCollisionGeometries registers beforehand.
  cl.add_property("aabb_local",
                  &velkor::python::referenceGetter<&CollisionGeometry::aabb_local>,
                  bp::make_setter(&CollisionGeometry::aabb_local),
                  "AABB in local coordinate, used for tight AABB when only translation transform.")
      .def("isOccupied", &CollisionGeometry::isOccupied, bp::arg("self"), "Whether the object is completely occupied.")
      .def("isFree", &CollisionGeometry::isFree, bp::arg("self"), "Whether the object is completely free.")
      .def("isUncertain", &CollisionGeometry::isUncertain, bp::arg("self"), "Whether the object has some uncertainty.")
      .def_readwrite("cost_density", &CollisionGeometry::cost_density, "Collision cost for unit volume.")
      .def_readwrite("threshold_occupied", &CollisionGeometry::threshold_occupied,
                     "Threshold for occupied ( >= is occupied).")
      .def_readwrite("threshold_free", &CollisionGeometry::threshold_free, "Threshold for free (<= is free).")
      .def(bp::self == bp::self)
      .def(bp::self != bp::self);
}

}  // namespace python
}  // namespace ostrel
