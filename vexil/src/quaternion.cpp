// The class `Quaternion`: constructors, accessors, arithmetic, text form and index access.
#include "vexil/quaternion.hpp"

#include "rotation-common.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace vexil {

typedef Eigen::Quaterniond Quaternion;
typedef Eigen::AngleAxisd AngleAxis;

void copyVector4ToNumpy(const Eigen::Vector4d& vec, PyArrayObject* array) {
  copyMatrixToNumpy<Eigen::Vector4d>(vec, array);
}

bool linkRegisteredQuaternion() { return detail::linkRegisteredClassOf<Quaternion>(); }

namespace {

// Factories of the __init__ overloads: each returns a newly allocated quaternion, never normalised.
Quaternion* fromRotationMatrix(const Eigen::Ref<const Eigen::Matrix3d, 0, Eigen::OuterStride<>> R) {
  return new Quaternion(R);
}
Quaternion* fromAngleAxis(const AngleAxis& aa) { return new Quaternion(aa); }
Quaternion* fromQuaternion(const Quaternion& quat) { return new Quaternion(quat); }
Quaternion* fromTwoVectors(const Eigen::Ref<const Eigen::Vector3d> u, const Eigen::Ref<const Eigen::Vector3d> v) {
  Quaternion* q = new Quaternion();
  q->setFromTwoVectors(u, v);
  return q;
}
Quaternion* fromVector4(const Eigen::Ref<const Eigen::Vector4d> vec4) { return new Quaternion(vec4); }
// A default quaternion is the identity rotation, so that no coefficient is ever read unset.
Quaternion* fromNothing() { return new Quaternion(Quaternion::Identity()); }
Quaternion* fromCoefficients(double w, double x, double y, double z) { return new Quaternion(w, x, y, z); }

double getX(const Quaternion& q) { return q.x(); }
double getY(const Quaternion& q) { return q.y(); }
double getZ(const Quaternion& q) { return q.z(); }
double getW(const Quaternion& q) { return q.w(); }
void setX(Quaternion& q, double value) { q.x() = value; }
void setY(Quaternion& q, double value) { q.y() = value; }
void setZ(Quaternion& q, double value) { q.z() = value; }
void setW(Quaternion& q, double value) { q.w() = value; }

bool isApprox(const Quaternion& self, const Quaternion& other, double prec) { return self.isApprox(other, prec); }
bool isApproxDefault(const Quaternion& self, const Quaternion& other) { return self.isApprox(other, 1e-12); }

// With the shared-memory switch on, a read-only view of the held coefficients that keeps the quaternion
// alive; otherwise a writeable snapshot.
bp::object coeffs(bp::back_reference<Quaternion&> self) {
  if (NumpyType::sharedMemory())
    return detail::memberToNumpy<Eigen::Vector4d>(self, self.get().coeffs(), false);
  npy_intp shape[1] = {4};
  PyArrayObject* array = call_PyArray_SimpleNew(1, shape, NPY_DOUBLE);
  if (!array) bp::throw_error_already_set();
  bp::object wrapped = NumpyType::make(array);
  copyVector4ToNumpy(self.get().coeffs(), array);
  return wrapped;
}

Eigen::Matrix3d matrix(const Quaternion& q) { return q.matrix(); }
Eigen::Matrix3d toRotationMatrix(const Quaternion& q) { return q.toRotationMatrix(); }

Quaternion& setFromTwoVectors(Quaternion& self, const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
  self.setFromTwoVectors(a, b);
  return self;
}
Quaternion conjugate(const Quaternion& q) { return q.conjugate(); }
Quaternion inverse(const Quaternion& q) { return q.inverse(); }
Quaternion& setIdentity(Quaternion& q) {
  q.setIdentity();
  return q;
}
double norm(const Quaternion& q) { return q.norm(); }
Quaternion& normalize(Quaternion& q) {
  q.normalize();
  return q;
}
Quaternion* normalized(const Quaternion& q) { return new Quaternion(q.normalized()); }
double squaredNorm(const Quaternion& q) { return q.squaredNorm(); }
double dot(const Quaternion& self, const Eigen::QuaternionBase<Quaternion>& other) { return self.dot(other); }
Eigen::Vector3d transformVector(const Quaternion& q, const Eigen::Vector3d& vector) {
  return q._transformVector(vector);
}
Eigen::Vector3d vec(const Quaternion& q) { return q.vec(); }
double angularDistance(const Quaternion& self, const Eigen::QuaternionBase<Quaternion>& other) {
  return self.angularDistance(other);
}
Quaternion slerp(const Quaternion& self, double t, const Quaternion& other) { return self.slerp(t, other); }

Quaternion multiply(const Quaternion& a, const Quaternion& b) { return a * b; }
Eigen::Vector3d rotate(const Quaternion& q, const Eigen::Vector3d& v) { return q._transformVector(v); }
Quaternion& multiplyInPlace(Quaternion& self, const Quaternion& other) {
  self *= other;
  return self;
}
bool equal(const Quaternion& a, const Quaternion& b) { return a.coeffs() == b.coeffs(); }
bool notEqual(const Quaternion& a, const Quaternion& b) { return !equal(a, b); }
int length(const Quaternion&) { return 4; }

void checkIndex(int index) {
  if (index < 0 || index > 3) throw ExceptionIndex(index, 0, 3);
}
void setItem(Quaternion& q, int index, double value) {
  checkIndex(index);
  q.coeffs()[index] = value;
}
double getItem(const Quaternion& q, int index) {
  checkIndex(index);
  return q.coeffs()[index];
}

Quaternion& assignQuaternion(Quaternion& self, const Quaternion& quat) {
  self = quat;
  return self;
}
Quaternion& assignAngleAxis(Quaternion& self, const AngleAxis& aa) {
  self = aa;
  return self;
}

std::string toString(const Quaternion& q) { return detail::print("(x,y,z,w) = ", q.coeffs().transpose()) + "\n"; }

Quaternion* staticFromTwoVectors(const Eigen::Ref<const Eigen::Vector3d> a, const Eigen::Ref<const Eigen::Vector3d> b) {
  return fromTwoVectors(a, b);
}
Quaternion* identity() { return new Quaternion(Quaternion::Identity()); }

void translateExceptionIndex(const ExceptionIndex& e) { PyErr_SetString(PyExc_IndexError, e.what()); }

template <typename Factory>
void addInit(bp::class_<Quaternion>& cls, Factory factory, const bp::detail::keywords<0>&, const char* doc) {
  cls.def("__init__", bp::make_constructor(factory), doc);
}
template <typename Factory, std::size_t N>
void addInit(bp::class_<Quaternion>& cls, Factory factory, const bp::detail::keywords<N>& kw, const char* doc) {
  cls.def("__init__", bp::make_constructor(factory, bp::default_call_policies(), kw), doc);
}

}  // namespace

void exposeQuaternion() {
  // Python iterates a quaternion through __getitem__ and stops at IndexError.
  static bool translatorRegistered = false;
  if (!translatorRegistered) {
    bp::register_exception_translator<ExceptionIndex>(&translateExceptionIndex);
    translatorRegistered = true;
  }

  bp::class_<Quaternion> cls(
      "Quaternion",
      "Quaternion representing rotation.\n\n"
      "Supported operations ('q is a Quaternion, 'v' is a Vector3): 'q*q' (rotation composition), 'q*=q', "
      "'q*v' (rotating 'v' by 'q'), 'q==q', 'q!=q', 'q[0..3]'.",
      bp::no_init);

  addInit(cls, &fromRotationMatrix, (bp::arg("R")), "Initialize from rotation matrix.\n\tR : a rotation matrix 3x3.");
  addInit(cls, &fromAngleAxis, (bp::arg("aa")), "Initialize from an angle axis.\n\taa: angle axis object.");
  addInit(cls, &fromQuaternion, (bp::arg("quat")), "Copy constructor.\n\tquat: a quaternion.");
  addInit(cls, &fromTwoVectors, (bp::arg("u"), bp::arg("v")), "Initialize from two vectors u and v");
  addInit(cls, &fromVector4, (bp::arg("vec4")),
          "Initialize from a vector 4D.\n\tvec4 : a 4D vector representing quaternion coefficients in the order "
          "xyzw.");
  addInit(cls, &fromNothing, bp::detail::keywords<0>(), "Default constructor");
  addInit(cls, &fromCoefficients, (bp::arg("w"), bp::arg("x"), bp::arg("y"), bp::arg("z")),
          "Initialize from coefficients.\n\n"
          "... note:: The order of coefficients is *w*, *x*, *y*, *z*. The [] operator numbers them differently, "
          "0...4 for *x* *y* *z* *w*!");

  cls.add_property("x", &getX, &setX, "The x coefficient.")
      .add_property("y", &getY, &setY, "The y coefficient.")
      .add_property("z", &getZ, &setZ, "The z coefficient.")
      .add_property("w", &getW, &setW, "The w coefficient.");

  const char* isApproxDoc =
      "Returns true if *this is approximately equal to other, within the precision determined by prec.";
  cls.def("isApprox", &isApprox, (bp::arg("self"), bp::arg("other"), bp::arg("prec")), isApproxDoc)
      .def("isApprox", &isApproxDefault, (bp::arg("self"), bp::arg("other")), isApproxDoc)
      .def("coeffs", &coeffs, (bp::arg("self")), "Returns a vector of the coefficients (x,y,z,w)")
      .def("matrix", &matrix, (bp::arg("self")), "Returns an equivalent 3x3 rotation matrix. Similar to toRotationMatrix.")
      .def("toRotationMatrix", &toRotationMatrix, "Returns an equivalent rotation matrix.")
      .def("setFromTwoVectors", &setFromTwoVectors, (bp::arg("self"), bp::arg("a"), bp::arg("b")),
           "Set *this to be the quaternion which transforms a into b through a rotation.", bp::return_self<>())
      .def("conjugate", &conjugate, (bp::arg("self")),
           "Returns the conjugated quaternion.\nThe conjugate of a quaternion represents the opposite rotation.")
      .def("inverse", &inverse, (bp::arg("self")), "Returns the quaternion describing the inverse rotation.")
      .def("setIdentity", &setIdentity, (bp::arg("self")), "Set *this to the identity rotation.", bp::return_self<>())
      .def("norm", &norm, (bp::arg("self")), "Returns the norm of the quaternion's coefficients.")
      .def("normalize", &normalize, (bp::arg("self")), "Normalizes the quaternion *this.", bp::return_self<>())
      .def("normalized", &normalized, (bp::arg("self")), "Returns a normalized copy of *this.",
           bp::return_value_policy<bp::manage_new_object>())
      .def("squaredNorm", &squaredNorm, (bp::arg("self")), "Returns the squared norm of the quaternion's coefficients.")
      .def("dot", &dot, (bp::arg("self"), bp::arg("other")),
           "Returns the dot product of *this with an other Quaternion.\nGeometrically speaking, the dot product of two "
           "unit quaternions corresponds to the cosine of half the angle between the two rotations.")
      .def("_transformVector", &transformVector, (bp::arg("self"), bp::arg("vector")),
           "Rotation of a vector by a quaternion.")
      .def("vec", &vec, (bp::arg("self")), "Returns a vector expression of the imaginary part (x,y,z).")
      .def("angularDistance", &angularDistance, "Returns the angle (in radian) between two rotations.")
      .def("slerp", &slerp, (bp::arg("self"), bp::arg("t"), bp::arg("other")),
           "Returns the spherical linear interpolation between the two quaternions *this and other at the parameter t "
           "in [0;1].")
      .def("__mul__", &multiply)
      .def("__imul__", &multiplyInPlace, bp::return_self<>())
      .def("__mul__", &rotate)
      .def("__eq__", &equal)
      .def("__ne__", &notEqual)
      .def("__abs__", &norm)
      .def("__len__", &length)
      .def("__setitem__", &setItem)
      .def("__getitem__", &getItem)
      .def("assign", &assignQuaternion, (bp::arg("self"), bp::arg("quat")),
           "Set *this from an quaternion quat and returns a reference to *this.", bp::return_self<>())
      .def("assign", &assignAngleAxis, (bp::arg("self"), bp::arg("aa")),
           "Set *this from an angle-axis aa and returns a reference to *this.", bp::return_self<>())
      .def("__str__", &toString)
      .def("__repr__", &toString)
      .def("FromTwoVectors", &staticFromTwoVectors, (bp::arg("a"), bp::arg("b")),
           "Returns the quaternion which transforms a into b through a rotation.",
           bp::return_value_policy<bp::manage_new_object>())
      .staticmethod("FromTwoVectors")
      .def("Identity", &identity, "Returns a quaternion representing an identity rotation.",
           bp::return_value_policy<bp::manage_new_object>())
      .staticmethod("Identity")
      .def("id", &detail::identity<Quaternion>, (bp::arg("self")), detail::kIdDoc);

  registerRotationBaseConversion<Quaternion, Eigen::QuaternionBase<Quaternion>>();
}

}  // namespace vexil
