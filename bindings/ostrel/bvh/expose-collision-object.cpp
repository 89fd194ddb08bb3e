// CollisionObject: a geometry placed in the world, with its world box.
#include <boost/python.hpp>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "bindings/common/member-references.hpp"
#include "ostrel/collision-object.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_collision_object {

typedef std::shared_ptr<CollisionGeometry> GeometryPtr;

// The object holds its geometry through a shared pointer made from the Python argument; that pointer
// keeps the Python geometry alive while the object holds it, and lets `collisionGeometry` hand back the
// very Python object. Replacing the geometry drops the old pointer, hence the old Python object.
std::shared_ptr<CollisionObject> make(const GeometryPtr& g, bool compute) {
  return std::make_shared<CollisionObject>(g, compute);
}
std::shared_ptr<CollisionObject> make1(const GeometryPtr& g) { return std::make_shared<CollisionObject>(g, true); }
std::shared_ptr<CollisionObject> makeTf(const GeometryPtr& g, const Transform3s& tf, bool compute) {
  return std::make_shared<CollisionObject>(g, tf, compute);
}
std::shared_ptr<CollisionObject> makeTf1(const GeometryPtr& g, const Transform3s& tf) {
  return std::make_shared<CollisionObject>(g, tf, true);
}
std::shared_ptr<CollisionObject> makeRT(const GeometryPtr& g, const Matrix3s& R, const Vec3s& T, bool compute) {
  return std::make_shared<CollisionObject>(g, R, T, compute);
}
std::shared_ptr<CollisionObject> makeRT1(const GeometryPtr& g, const Matrix3s& R, const Vec3s& T) {
  return std::make_shared<CollisionObject>(g, R, T, true);
}

Vec3s getTranslation(const CollisionObject& self) { return self.getTranslation(); }
Matrix3s getRotation(const CollisionObject& self) { return self.getRotation(); }
Transform3s getTransform(const CollisionObject& self) { return self.getTransform(); }
void setTransform(CollisionObject& self, const Transform3s& tf) { self.setTransform(tf); }
GeometryPtr collisionGeometry(const CollisionObject& self) { return self.collisionGeometry(); }
// The world box by reference: it finds the box in the value that the object holds at each use.
bp::object getAABB(bp::back_reference<CollisionObject&> self) {
  return velkor::python::memberReference(self, self.get().getAABB());
}
void setCollisionGeometry(CollisionObject& self, const GeometryPtr& g, bool compute) {
  self.setCollisionGeometry(g, compute);
}

}  // namespace expose_collision_object

void exposeCollisionObject() {
  using namespace expose_collision_object;
  if (linkRegisteredClass<CollisionObject>()) return;
  bp::class_<CollisionObject, std::shared_ptr<CollisionObject>>("CollisionObject", bp::no_init)
      .def("__init__", bp::make_constructor(&make), "")
      .def("__init__", bp::make_constructor(&make1), "")
      .def("__init__", bp::make_constructor(&makeTf), "")
      .def("__init__", bp::make_constructor(&makeTf1), "")
      .def("__init__", bp::make_constructor(&makeRT), "")
      .def("__init__", bp::make_constructor(&makeRT1), "")
      .def("getObjectType", &CollisionObject::getObjectType, "")
      .def("getNodeType", &CollisionObject::getNodeType, "")
      .def("computeAABB", &CollisionObject::computeAABB, "")
      .def("getAABB", &getAABB, "")
      .def("getTranslation", &getTranslation, "")
      .def("setTranslation", &CollisionObject::setTranslation, "")
      .def("getRotation", &getRotation, "")
      .def("setRotation", &CollisionObject::setRotation, "")
      .def("getTransform", &getTransform, "")
      .def("setTransform", &setTransform, "")
      .def("isIdentityTransform", &CollisionObject::isIdentityTransform, "")
      .def("setIdentityTransform", &CollisionObject::setIdentityTransform, "")
      .def("setCollisionGeometry", &setCollisionGeometry, "")
      .def("collisionGeometry", &collisionGeometry, "");
}

}  // namespace python
}  // namespace ostrel
