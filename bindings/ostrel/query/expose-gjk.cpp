// The GJK machinery: the status of a run, the Minkowski difference of two shapes, the solver itself.
#include <boost/python.hpp>

#include <type_traits>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "ostrel/narrowphase/gjk.hpp"
#include "vexil/reinit.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_gjk {

using details::GJK;
using details::MinkowskiDiff;

/// A shape argument: any registered shape, or None (refused by the library with ValueError). BVH models,
/// height fields and other geometries are not shapes.
const ShapeBase* shapeArgument(const bp::object& obj, const char* name) {
  if (obj.is_none()) return nullptr;
  bp::extract<const ShapeBase*> shape(obj);
  if (!shape.check()) {
    PyErr_Format(PyExc_TypeError, "%s must be a shape (Box, Sphere, Capsule, Cone, Cylinder, Ellipsoid, Convex, "
                 "TriangleP, Plane or Halfspace), not %s", name, Py_TYPE(obj.ptr())->tp_name);
    bp::throw_error_already_set();
  }
  return shape();
}

/// A sequence of exactly `n` numbers of type T.
template <typename T>
void readSequence(const bp::object& obj, const char* name, int n, T* out) {
  if (!PySequence_Check(obj.ptr()) || bp::len(obj) != n) {
    PyErr_Format(PyExc_ValueError, "%s must be a sequence of %d numbers", name, n);
    bp::throw_error_already_set();
  }
  for (int i = 0; i < n; ++i) {
    // NumPy scalars go through the number protocol: an index for integers, a float for doubles.
    bp::object item = obj[i];
    PyObject* number = std::is_integral<T>::value ? PyNumber_Index(item.ptr()) : PyNumber_Float(item.ptr());
    if (!number) bp::throw_error_already_set();
    out[i] = bp::extract<T>(bp::object(bp::handle<>(number)));
  }
}

support_func_guess_t hintArgument(const bp::object& obj) {
  support_func_guess_t hint;
  readSequence<int>(obj, "support_hint", 2, hint.data());
  return hint;
}

/// Checks that a caller's output array (or list) has length n; outputs are all checked before any is written.
void checkOut(const bp::object& out, int n, const char* name) {
  if (!PySequence_Check(out.ptr()) || bp::len(out) != n) {
    PyErr_Format(PyExc_ValueError, "%s must be a writable sequence of length %d", name, n);
    bp::throw_error_already_set();
  }
}
/// Writes a fixed-size vector into a checked output, element by element.
template <typename Vector>
void writeInto(bp::object& out, const Vector& v) {
  for (int i = 0; i < v.size(); ++i) out[i] = v[i];
}

/// The difference keeps its two shape objects alive in its own attribute, replaced by each `set`, so that
/// later supports never reach a destroyed shape, and their values where they are across a new `__init__`.
void keepShapes(bp::object& self, const bp::object& s0, const bp::object& s1) {
  vexil::keepValueForLife(s0.ptr());
  vexil::keepValueForLife(s1.ptr());
  bp::setattr(self, "_shapes", bp::make_tuple(s0, s1));
}

void set3(bp::object self, bp::object s0, bp::object s1, bool flag) {
  MinkowskiDiff& md = bp::extract<MinkowskiDiff&>(self);
  const ShapeBase* a = shapeArgument(s0, "shape0");
  const ShapeBase* b = shapeArgument(s1, "shape1");
  if (flag)
    md.set<1>(a, b);
  else
    md.set<0>(a, b);
  keepShapes(self, s0, s1);
}

void set5(bp::object self, bp::object s0, bp::object s1, const Transform3s& tf0, const Transform3s& tf1, bool flag) {
  MinkowskiDiff& md = bp::extract<MinkowskiDiff&>(self);
  const ShapeBase* a = shapeArgument(s0, "shape0");
  const ShapeBase* b = shapeArgument(s1, "shape1");
  if (flag)
    md.set<1>(a, b, tf0, tf1);
  else
    md.set<0>(a, b, tf0, tf1);
  keepShapes(self, s0, s1);
}

/// (support point, updated hint); the second shape's point is given in the frame of the first shape.
bp::tuple support0(const MinkowskiDiff& md, const Vec3s& dir, int hint, bool flag) {
  const Vec3s p = flag ? md.support0<1>(dir, hint) : md.support0<0>(dir, hint);
  return bp::make_tuple(p, hint);
}
bp::tuple support1(const MinkowskiDiff& md, const Vec3s& dir, int hint, bool flag) {
  const Vec3s p = flag ? md.support1<1>(dir, hint) : md.support1<0>(dir, hint);
  return bp::make_tuple(p, hint);
}

void support(const MinkowskiDiff& md, const Vec3s& dir, bp::object s0_out, bp::object s1_out, bp::object hint_out) {
  if (!md.isSet()) throw std::invalid_argument("MinkowskiDiff.support: the shapes are not set.");
  checkOut(s0_out, 3, "support0_out");
  checkOut(s1_out, 3, "support1_out");
  support_func_guess_t hint = hintArgument(hint_out);
  Vec3s s0, s1;
  md.support(dir, s0, s1, hint);
  writeInto(s0_out, s0);
  writeInto(s1_out, s1);
  writeInto(hint_out, hint);
}

bp::object getSweptSphereRadius(const MinkowskiDiff& md) {
  return bp::make_tuple(md.swept_sphere_radius[0], md.swept_sphere_radius[1]);
}
void setSweptSphereRadius(MinkowskiDiff& md, const bp::object& value) {
  Scalar r[2];
  readSequence<Scalar>(value, "swept_sphere_radius", 2, r);
  md.swept_sphere_radius << r[0], r[1];
}

GJK::Status evaluate(GJK& gjk, const MinkowskiDiff& md, const Vec3s& guess, const bp::object& hint) {
  return gjk.evaluate(md, guess, hintArgument(hint));
}

void witnessPoints(const GJK& gjk, const MinkowskiDiff& md, bp::object w0_out, bp::object w1_out,
                   bp::object normal_out) {
  checkOut(w0_out, 3, "w0_out");
  checkOut(w1_out, 3, "w1_out");
  checkOut(normal_out, 3, "normal_out");
  Vec3s w0, w1, n;
  gjk.getWitnessPointsAndNormal(md, w0, w1, n);
  writeInto(w0_out, w0);
  writeInto(w1_out, w1);
  writeInto(normal_out, n);
}

void setDistanceEarlyBreak(GJK& gjk, Scalar value) { gjk.setDistanceEarlyBreak(value); }

bp::object getRay(bp::back_reference<GJK&> self) { return fieldToNumpy(self, self.get().ray); }
bp::object getSupportHint(bp::back_reference<GJK&> self) {
  return velkor::python::memberToNumpy<support_func_guess_t>(self, self.get().support_hint);
}
void setSupportHint(GJK& gjk, const bp::object& value) { gjk.support_hint = hintArgument(value); }

}  // namespace expose_gjk

void exposeGJK() {
  using namespace expose_gjk;
  if (!linkRegisteredClass<GJK::Status>())
    bp::enum_<GJK::Status>("GJKStatus")
        .value("Failed", GJK::Failed)
        .value("DidNotRun", GJK::DidNotRun)
        .value("NoCollision", GJK::NoCollision)
        .value("NoCollisionEarlyStopped", GJK::NoCollisionEarlyStopped)
        .value("CollisionWithPenetrationInformation", GJK::CollisionWithPenetrationInformation)
        .value("Collision", GJK::Collision)
        .export_values();

  if (!linkRegisteredClass<MinkowskiDiff>())
    bp::class_<MinkowskiDiff>("MinkowskiDiff", "", bp::no_init)
        .def(bp::init<>(""))
        .def("set", &set3, "")
        .def("set", &set5, "")
        .def("support0", &support0, "")
        .def("support1", &support1, "")
        .def("support", &support, "")
        .add_property("swept_sphere_radius", &getSweptSphereRadius, &setSweptSphereRadius)
        .def_readwrite("normalize_support_direction", &MinkowskiDiff::normalize_support_direction);

  exposeGJKEnums();

  if (!linkRegisteredClass<GJK>())
    bp::class_<GJK>("GJK", "", bp::no_init)
        .def(bp::init<std::size_t, Scalar>(""))
        .def_readwrite("distance", &GJK::distance)
        .add_property("ray", &getRay, bp::make_setter(&GJK::ray))
        .add_property("support_hint", &getSupportHint, &setSupportHint)
        .def_readwrite("gjk_variant", &GJK::gjk_variant)
        .def_readwrite("convergence_criterion", &GJK::convergence_criterion)
        .def_readwrite("convergence_criterion_type", &GJK::convergence_criterion_type)
        .def("reset", &GJK::reset, "")
        .def("evaluate", &evaluate, "")
        .def("getTolerance", &GJK::getTolerance, "")
        .def("getNumMaxIterations", &GJK::getNumMaxIterations, "")
        .def("getNumIterations", &GJK::getNumIterations, "")
        .def("getNumIterationsMomentumStopped", &GJK::getNumIterationsMomentumStopped, "")
        .def("hasClosestPoints", &GJK::hasClosestPoints, "")
        .def("getWitnessPointsAndNormal", &witnessPoints, "")
        .def("setDistanceEarlyBreak", &setDistanceEarlyBreak, "")
        .def("getGuessFromSimplex", &GJK::getGuessFromSimplex, "");
}

}  // namespace python
}  // namespace ostrel
