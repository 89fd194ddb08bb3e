// Transform3s: constructors, accessors, composition and inversion, pickling and archive methods.
#include <boost/python.hpp>

#include "bindings/common/keep-value.hpp"
#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/serialization/archive-methods.hpp"
#include "ostrel/serialization/transform.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_transform {

// The native setTransform is overloaded; this function and the next each pick one signature. Both
// are registered under the same name, and the quaternion form is tried first because it is
// registered last.
void setTransformRT(Transform3s& self, const Matrix3s& R, const Vec3s& T) { self.setTransform(R, T); }
void setTransformQT(Transform3s& self, const Quatf& q, const Vec3s& T) { self.setTransform(q, T); }
// The result is a new Python object, whereas inverseInPlace works on the transform itself.
Transform3s inverse(Transform3s& self) { return self.inverse(); }
Transform3s multiply(const Transform3s& self, const Transform3s& other) { return self * other; }
// Python rebinds the left-hand name to whatever __imul__ returns. Handing back the source object
// keeps its identity: after b = a and a *= t, both names still mean the same, changed transform.
// Returning nothing would leave a as None.
bp::object multiplyInPlace(bp::back_reference<Transform3s&> self, const Transform3s& other) {
  self.get() *= other;
  return self.source();
}
bool equal(const Transform3s& self, const Transform3s& other) { return self == other; }
// Derived from the same operator as equal, so the two cannot contradict each other.
bool notEqual(const Transform3s& self, const Transform3s& other) { return !(self == other); }

}  // namespace expose_transform

// getTranslation and getRotation are registered to return copies: writing to the array they give
// leaves the transform unchanged, and a change has to go through setTranslation or setRotation.
// Each staticmethod call converts an attribute that already exists, so it must follow the def of
// that name. isIdentity uses a tolerance of 1e-12 unless the caller passes prec.
void exposeTransform() {
  using namespace expose_transform;
  // Overloads are tried last registered first: one argument is a Transform3s, then a 3-vector, a
  // quaternion, a 3×3 matrix; two arguments are (q, T) before (R, T).
  bp::class_<Transform3s>("Transform3s", bp::init<>())
      .def(bp::init<Matrix3s, Vec3s>())
      .def(bp::init<Quatf, Vec3s>())
      .def(bp::init<Matrix3s>())
      .def(bp::init<Quatf>())
      .def(bp::init<Vec3s>())
      .def(bp::init<Transform3s>())
      .def("getQuatRotation", &Transform3s::getQuatRotation)
      .def("getTranslation", &Transform3s::getTranslation, bp::return_value_policy<bp::return_by_value>())
      .def("getRotation", &Transform3s::getRotation, bp::return_value_policy<bp::return_by_value>())
      .def("isIdentity", &Transform3s::isIdentity, (bp::arg("self"), bp::arg("prec") = 1e-12))
      .def("setQuatRotation", &Transform3s::setQuatRotation)
      .def("setTranslation", &Transform3s::setTranslation)
      .def("setRotation", &Transform3s::setRotation)
      .def("setTransform", &setTransformRT)
      .def("setTransform", &setTransformQT)
      .def("setIdentity", &Transform3s::setIdentity)
      .def("Identity", &Transform3s::Identity)
      .staticmethod("Identity")
      .def("setRandom", &Transform3s::setRandom)
      .def("Random", &Transform3s::Random)
      .staticmethod("Random")
      .def("transform", &Transform3s::transform)
      .def("inverseInPlace", &Transform3s::inverseInPlace, velkor::python::ReturnArgumentReference<Transform3s>())
      .def("inverse", &inverse)
      .def("inverseTimes", &Transform3s::inverseTimes)
      .def("__mul__", &multiply)
      .def("__imul__", &multiplyInPlace)
      .def("__eq__", &equal)
      .def("__ne__", &notEqual)
      .def(TextPickling<Transform3s>())
      .def(ArchiveFileMethods<Transform3s>());
}

}  // namespace python
}  // namespace ostrel
