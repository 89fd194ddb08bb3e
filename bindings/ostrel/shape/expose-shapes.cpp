// The primitive shapes: ShapeBase, Box, Capsule, Cone, Cylinder, Halfspace, Plane, Sphere, Ellipsoid, TriangleP.
#include <boost/python.hpp>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/serialization/archive-methods.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "ostrel/serialization/shapes.hpp"
#include "ostrel/shape/geometric-shapes.hpp"
#include "vexil/reinit.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_shapes {

/// A shape class held by shared pointer, with an empty docstring and the constructors added afterwards.
template <typename T, typename Base = ShapeBase>
using ShapeClass = bp::class_<T, bp::bases<Base>, std::shared_ptr<T>>;

/// The class of the shape T. The geometry and collision objects made with a shape reach it through its Python
/// object: `__init__` run again gives them the new shape (a shape's copies allocate nothing).
template <typename T>
ShapeClass<T> shapeClass(const char* name) {
  // Reached only on the path that creates the class: each caller has already returned if
  // linkRegisteredClass found one, so the swap is set up together with the class it serves.
  vexil::swapValueOnReinit<T>();
  // no_init stops Boost.Python from adding a default `__init__` of its own. Python can construct
  // the shape only through the bp::init overloads the caller adds to the returned class.
  return ShapeClass<T>(name, "", bp::no_init);
}

void exposeShapeBase() {
  // Must come before the class_ below: building the class a second time would register its
  // converters again.
  if (linkRegisteredClass<ShapeBase>()) return;
  // Boost.Python looks up the CollisionGeometry class while creating this one and raises if it
  // isn't registered yet. noncopyable leaves out the by-value conversion to Python, and no_init
  // with no constructor added means scripts can't instantiate ShapeBase itself.
  bp::class_<ShapeBase, bp::bases<CollisionGeometry>, std::shared_ptr<ShapeBase>, boost::noncopyable>("ShapeBase", "",
                                                                                                     bp::no_init)
      .def("setSweptSphereRadius", &ShapeBase::setSweptSphereRadius, "")
      .def("getSweptSphereRadius", &ShapeBase::getSweptSphereRadius, "");
}

void exposeBox() {
  if (linkRegisteredClass<Box>()) return;
  ShapeClass<Box> cl = shapeClass<Box>("Box");
  // Boost.Python tries overloads from the last registered to the first, so a single argument is
  // matched against Vec3s before const Box&.
  cl.def(bp::init<>(""))
      .def(bp::init<const Box&>(""))
      .def(bp::init<Scalar, Scalar, Scalar>(""))
      .def(bp::init<const Vec3s&>(""));
  addCheckedVec3Property<Box, &Box::halfSide>(cl, "halfSide");
  cl.def(CloneVisitor<Box>())
      .def(Archivable<Box>())
      .def(IdentityVisitor<Box>());
}

/// Capsule, Cone and Cylinder: (radius, full length) along z.
template <typename T>
void exposeRoundShape(const char* name) {
  // The check is made per T, so Capsule, Cone and Cylinder are each registered or skipped
  // independently.
  if (linkRegisteredClass<T>()) return;
  ShapeClass<T> cl = shapeClass<T>(name);
  cl.def(bp::init<>(""))
      .def(bp::init<Scalar, Scalar>(""))
      .def(bp::init<const T&>(""));
  // Each assignment is checked on its own, with the other field at its current value. Changing
  // radius and then halfLength therefore needs the shape in between to pass checkValues too.
  addCheckedProperty<T, &T::radius>(cl, "radius");
  addCheckedProperty<T, &T::halfLength>(cl, "halfLength");
  cl.def(CloneVisitor<T>())
      .def(Archivable<T>())
      .def(IdentityVisitor<T>());
}

/// Plane and Halfspace: normal n and offset d.
template <typename T>
void exposeFlatShape(const char* name) {
  if (linkRegisteredClass<T>()) return;
  ShapeClass<T> cl = shapeClass<T>(name);
  cl.def(bp::init<const Vec3s&, Scalar>(""))
      .def(bp::init<const T&>(""))
      .def(bp::init<Scalar, Scalar, Scalar, Scalar>(""))
      .def(bp::init<>(""));
  // setChecked stores the vector exactly as passed: assigning n neither rescales it nor adjusts d
  // to match.
  addCheckedVec3Property<T, &T::n>(cl, "n");
  addCheckedProperty<T, &T::d>(cl, "d");
  cl.def(CloneVisitor<T>())
      .def(Archivable<T>())
      .def(IdentityVisitor<T>());
}

void exposeSphere() {
  if (linkRegisteredClass<Sphere>()) return;
  ShapeClass<Sphere> cl = shapeClass<Sphere>("Sphere");
  cl.def(bp::init<>(""))
      .def(bp::init<const Sphere&>(""))
      .def(bp::init<Scalar>(""));
  addCheckedProperty<Sphere, &Sphere::radius>(cl, "radius");
  cl.def(CloneVisitor<Sphere>())
      .def(Archivable<Sphere>())
      .def(IdentityVisitor<Sphere>());
}

void exposeEllipsoid() {
  if (linkRegisteredClass<Ellipsoid>()) return;
  ShapeClass<Ellipsoid> cl = shapeClass<Ellipsoid>("Ellipsoid");
  cl.def(bp::init<>(""))
      .def(bp::init<Scalar, Scalar, Scalar>(""))
      .def(bp::init<const Vec3s&>(""))
      .def(bp::init<const Ellipsoid&>(""));
  addCheckedVec3Property<Ellipsoid, &Ellipsoid::radii>(cl, "radii");
  cl.def(CloneVisitor<Ellipsoid>())
      .def(Archivable<Ellipsoid>())
      .def(IdentityVisitor<Ellipsoid>());
}

void exposeTriangleP() {
  if (linkRegisteredClass<TriangleP>()) return;
  ShapeClass<TriangleP> cl = shapeClass<TriangleP>("TriangleP");
  cl.def(bp::init<>(""))
      .def(bp::init<const Vec3s&, const Vec3s&, const Vec3s&>(""))
      .def(bp::init<const TriangleP&>(""));
  // Corners are replaced one at a time, and each new corner is checked together with the two
  // currently stored.
  addCheckedVec3Property<TriangleP, &TriangleP::a>(cl, "a");
  addCheckedVec3Property<TriangleP, &TriangleP::b>(cl, "b");
  addCheckedVec3Property<TriangleP, &TriangleP::c>(cl, "c");
  cl.def(CloneVisitor<TriangleP>())
      .def(Archivable<TriangleP>())
      .def(IdentityVisitor<TriangleP>());
}

}  // namespace expose_shapes

void exposeShapes() {
  using namespace expose_shapes;
  // Must run before the shapes below: ShapeClass names ShapeBase as their base, and creating a
  // class whose base has no Python class yet raises.
  exposeShapeBase();
  exposeBox();
  exposeRoundShape<Capsule>("Capsule");
  exposeRoundShape<Cone>("Cone");
  exposeConvexClasses();
  exposeRoundShape<Cylinder>("Cylinder");
  exposeFlatShape<Halfspace>("Halfspace");
  exposeFlatShape<Plane>("Plane");
  exposeSphere();
  exposeEllipsoid();
  exposeTriangleP();
}

}  // namespace python
}  // namespace ostrel
