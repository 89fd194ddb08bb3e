// The class `AngleAxis`: constructors, the axis as a view, products with vectors and rotations, text form.
#include "vexil/angle-axis.hpp"

#include "rotation-common.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace vexil {

typedef Eigen::Quaterniond Quaternion;
typedef Eigen::AngleAxisd AngleAxis;

bool linkRegisteredAngleAxis() { return detail::linkRegisteredClassOf<AngleAxis>(); }

namespace {

// The held axis: a writeable view that keeps the AngleAxis alive (shared-memory switch on), else a copy.
bp::object getAxis(bp::back_reference<AngleAxis&> self) {
  return detail::memberToNumpy<Eigen::Vector3d>(self, self.get().axis(), true);
}
// Copies the three coefficients into the held axis, so a view handed out earlier by getAxis shows
// the new values. The length is stored as given: (0, 0, 2) is not scaled to (0, 0, 1).
void setAxis(AngleAxis& self, const Eigen::Vector3d& axis) { self.axis() = axis; }
double getAngle(const AngleAxis& self) { return self.angle(); }
void setAngle(AngleAxis& self, double angle) { self.angle() = angle; }

AngleAxis inverse(const AngleAxis& self) { return self.inverse(); }
// Overwrites the angle and the axis together. The reference to `self` is what lets the binding's
// return_self hand back the same Python object, so calls can be chained.
AngleAxis& fromRotationMatrix(AngleAxis& self, const Eigen::Matrix3d& R) {
  self.fromRotationMatrix(R);
  return self;
}
// Eigen's formula takes the axis to have unit length. The default value still gives the identity:
// with angle 0 the axis terms vanish and the diagonal is cos(0) = 1.
Eigen::Matrix3d toRotationMatrix(const AngleAxis& self) { return self.toRotationMatrix(); }
Eigen::Matrix3d matrix(const AngleAxis& self) { return self.matrix(); }
// Compares angle with angle and axis with axis, not the rotations they describe: 0.5 about z and
// -0.5 about -z rotate alike but are not approximately equal here.
bool isApprox(const AngleAxis& self, const AngleAxis& other, double prec) { return self.isApprox(other, prec); }
bool isApproxDefault(const AngleAxis& self, const AngleAxis& other) { return self.isApprox(other, 1e-12); }

Eigen::Vector3d rotate(const AngleAxis& self, const Eigen::Vector3d& v) { return self * v; }
Quaternion multiplyQuaternion(const AngleAxis& self, const Quaternion& q) { return self * q; }
// Eigen composes two angle-axis rotations as quaternions, so Python receives a Quaternion, not an
// AngleAxis. The product applies `other` first, then `self`.
Quaternion multiplyAngleAxis(const AngleAxis& self, const AngleAxis& other) { return self * other; }

// Exact comparison of the stored numbers, without tolerance: angles 0 and 2*pi about one axis
// differ, and a NaN makes a value unequal to itself.
bool equal(const AngleAxis& a, const AngleAxis& b) { return a.axis() == b.axis() && a.angle() == b.angle(); }
bool notEqual(const AngleAxis& a, const AngleAxis& b) { return !equal(a, b); }

// The transpose puts the axis on one row: 0.5 about z prints "angle: 0.5" then "axis: 0 0 1". The
// stream's default six significant digits mean the text does not restore the exact value.
std::string toString(const AngleAxis& self) {
  std::ostringstream ss;
  ss << "angle: " << self.angle() << "\naxis: " << self.axis().transpose() << "\n";
  return ss.str();
}

}  // namespace

void exposeAngleAxis() {
  // no_init keeps class_ from adding its own default constructor, which would use Eigen's and
  // leave the coefficients uninitialized. Boost.Python tries overloads from the last registered to
  // the first, so `__mul__` tests for an AngleAxis, then a Quaternion, then a vector; keep that in
  // mind when adding or reordering one.
  bp::class_<AngleAxis>("AngleAxis", "AngleAxis representation of a rotation.\n\n", bp::no_init)
      // A default value is the zero angle about the zero axis: the identity rotation, nothing left unset.
      .def("__init__", bp::make_constructor(+[]() { return new AngleAxis(0., Eigen::Vector3d::Zero()); }),
           "Default constructor")
      .def(bp::init<double, Eigen::Vector3d>((bp::arg("self"), bp::arg("angle"), bp::arg("axis")),
                                             "Initialize from angle and axis."))
      .def(bp::init<Eigen::Matrix3d>((bp::arg("self"), bp::arg("R")), "Initialize from a rotation matrix"))
      .def(bp::init<Quaternion>((bp::arg("self"), bp::arg("quaternion")), "Initialize from a quaternion."))
      .def(bp::init<AngleAxis>((bp::arg("self"), bp::arg("copy")), "Copy constructor."))
      .add_property("axis", &getAxis, &setAxis, "The rotation axis.")
      .add_property("angle", &getAngle, &setAngle, "The rotation angle.")
      .def("inverse", &inverse, (bp::arg("self")), "Return the inverse rotation.")
      .def("fromRotationMatrix", &fromRotationMatrix, (bp::arg("self"), bp::arg("rotation matrix")),
           "Sets *this from a 3x3 rotation matrix", bp::return_self<>())
      .def("toRotationMatrix", &toRotationMatrix, "Constructs and returns an equivalent rotation matrix.")
      .def("matrix", &matrix, (bp::arg("self")), "Returns an equivalent rotation matrix.")
      .def("isApprox", &isApprox, (bp::arg("self"), bp::arg("other"), bp::arg("prec")),
           "Returns true if *this is approximately equal to other, within the precision determined by prec.")
      .def("isApprox", &isApproxDefault, (bp::arg("self"), bp::arg("other")),
           "Returns true if *this is approximately equal to other, within the precision determined by prec.")
      .def("__mul__", &rotate)
      .def("__mul__", &multiplyQuaternion)
      .def("__mul__", &multiplyAngleAxis)
      .def("__eq__", &equal)
      .def("__ne__", &notEqual)
      .def("__str__", &toString)
      .def("__repr__", &toString)
      .def("id", &detail::identity<AngleAxis>, (bp::arg("self")), detail::kIdDoc);

  registerRotationBaseConversion<AngleAxis, Eigen::RotationBase<AngleAxis, 3>>();
}

}  // namespace vexil
