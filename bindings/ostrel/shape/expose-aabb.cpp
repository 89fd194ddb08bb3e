// The axis-aligned box and the module functions translate and rotate.
#include <boost/python.hpp>

#include "bindings/common/keep-value.hpp"
#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/serialization/archive-methods.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "ostrel/serialization/collision-geometry.hpp"
#include "ostrel/bv/aabb.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_aabb {

// Registers the axis-aligned box with Python, along with the module functions translate and
// rotate. The thin wrappers give each overload of the box's methods a name of its own, so that it
// can be bound without a cast; Python sees them merged again under contain, overlap and expand.
// The expand wrappers return the box they were given, and the return policy turns that into a
// Python reference to the same box. The class is registered at most once, but the two functions
// are defined on every call.
bool containPoint(const AABB& self, const Vec3s& p) { return self.contain(p); }
bool containBox(const AABB& self, const AABB& other) { return self.contain(other); }
bool overlapBox(const AABB& self, const AABB& other) { return self.overlap(other); }
// The overlap region is written into part, so the Python caller passes an existing AABB as the
// third argument and gets only the bool back.
bool overlapPart(const AABB& self, const AABB& other, AABB& part) { return self.overlap(other, part); }
Scalar distance(const AABB& self, const AABB& other) { return self.distance(other); }
AABB& expandCore(AABB& self, const AABB& core, Scalar ratio) { return self.expand(core, ratio); }
AABB& expandScalar(AABB& self, Scalar delta) { return self.expand(delta); }
// Boost.Python tries overloads in reverse order of registration, so a one-argument expand is
// matched against this vector form first and the scalar form after it; two arguments fit only
// expandCore.
AABB& expandVector(AABB& self, const Vec3s& delta) { return self.expand(delta); }

}  // namespace expose_aabb

namespace expose_aabb {
void exposeAABBClass() {
  // The box returned is the box of self, reached as self reaches it (a geometry's aabb_local moves with the
  // geometry's value).
  typedef velkor::python::ReturnArgumentReference<AABB> Ref;
  // no_init suppresses the automatic default constructor, so that the one added below can carry
  // its own argument name and docstring.
  bp::class_<AABB> cl("AABB",
                      "A class describing the AABB collision structure, which is a box in 3D space determined by two "
                      "diagonal points",
                      bp::no_init);
  // Unpickling depends on this constructor: TextPickleSuite::getinitargs returns an empty tuple,
  // so a box is first built without arguments and then filled by setstate.
  cl.def(bp::init<>(bp::arg("self"), "Default constructor"))
      .def(bp::init<const AABB&>((bp::arg("self"), bp::arg("other")), "Copy constructor"))
      .def(bp::init<const Vec3s&>((bp::arg("self"), bp::arg("v")), "Creating an AABB at position v with zero size."))
      .def(bp::init<const Vec3s&, const Vec3s&>((bp::arg("self"), bp::arg("a"), bp::arg("b")),
                                                "Creating an AABB with two endpoints a and b."))
      .def(bp::init<const AABB&, const Vec3s&>((bp::arg("self"), bp::arg("core"), bp::arg("delta")),
                                               "Creating an AABB centered as core and is of half-dimension delta."))
      .def(bp::init<const Vec3s&, const Vec3s&, const Vec3s&>(
          (bp::arg("self"), bp::arg("a"), bp::arg("b"), bp::arg("c")), "Creating an AABB contains three points."))
      .def("contain", &containPoint, (bp::arg("self"), bp::arg("p")), "Check whether the AABB contains a point p.")
      .def("contain", &containBox, (bp::arg("self"), bp::arg("other")),
           "Check whether the AABB contains another AABB.")
      .def("overlap", &overlapBox, (bp::arg("self"), bp::arg("other")), "Check whether two AABB are overlap.")
      .def("overlap", &overlapPart, (bp::arg("self"), bp::arg("other"), bp::arg("overlapping_part")),
           "Check whether two AABB are overlaping and return the overloaping part if true.")
      .def("distance", &distance, (bp::arg("self"), bp::arg("other")), "Distance between two AABBs.");
  addVec3Property<AABB, &AABB::min_>(cl, "min_", "The min point in the AABB.");
  addVec3Property<AABB, &AABB::max_>(cl, "max_", "The max point in the AABB.");
  // The sum yields a new box, while both += forms change the left operand, one taking a box and
  // the other a point.
  cl.def(bp::self == bp::self)
      .def(bp::self != bp::self)
      .def(bp::self + bp::self)
      .def(bp::self += bp::self)
      .def(bp::self += bp::other<Vec3s>())
      .def("size", &AABB::volume, bp::arg("self"), "Size of the AABB.")
      .def("center", &AABB::center, bp::arg("self"), "Center of the AABB.")
      .def("width", &AABB::width, bp::arg("self"), "Width of the AABB.")
      .def("height", &AABB::height, bp::arg("self"), "Height of the AABB.")
      .def("depth", &AABB::depth, bp::arg("self"), "Depth of the AABB.")
      .def("volume", &AABB::volume, bp::arg("self"), "Volume of the AABB.")
      .def("expand", &expandCore, Ref())
      .def("expand", &expandScalar, Ref())
      .def("expand", &expandVector, Ref())
      .def(Archivable<AABB>())
      .def(IdentityVisitor<AABB>());
}
}  // namespace expose_aabb

void exposeAABB() {
  using namespace expose_aabb;
  // There is no early return here, unlike in the other expose functions: an AABB class that is
  // already registered must not keep translate and rotate out of this module.
  if (!linkRegisteredClass<AABB>()) exposeAABBClass();
  // The cast picks the AABB overload, since the address of an overloaded name is ambiguous to
  // bp::def. The argument is const and the result a new box: moving the box from (0,0,0) to
  // (1,1,1) by (2,0,0) gives (2,0,0) to (3,1,1).
  bp::def("translate", static_cast<AABB (*)(const AABB&, const Vec3s&)>(&translate),
          (bp::arg("aabb"), bp::arg("t")), "Translate the center of AABB by t");
  bp::def("rotate", static_cast<AABB (*)(const AABB&, const Matrix3s&)>(&rotate), (bp::arg("aabb"), bp::arg("R")),
          "Rotate the AABB object by R");
}

}  // namespace python
}  // namespace ostrel
