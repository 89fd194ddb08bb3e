// The class `SE3` (rigid transforms), its vector class `StdVec_SE3` and the buffer functions of that vector.
#include <boost/python.hpp>
#include <string>

#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/velkor/utils/instance-dict-pickle.hpp"
#include "bindings/common/member-views.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/serialization/se3.hpp"
#include "velkor/spatial/spatial.hpp"
#include "vexil/quaternion.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_se3 {

// Taken from SE3 itself, so the signatures of the wrappers below follow whatever matrix types the
// class declares.
typedef SE3::Matrix3 Matrix3;
typedef SE3::Vector3 Vector3;
typedef SE3::Matrix4 Matrix4;
typedef SE3::Matrix6 Matrix6;

// Has to return a heap object: bp::make_constructor installs the returned pointer in the new
// Python instance, which deletes it when the instance dies. Returning the address of a local or a
// shared object would break that ownership.
SE3* makeFromHomogeneous(const Matrix4& H) { return new SE3(H); }

// rotation and translation: views that keep the placement's Python object alive when it owns its value and
// the switch is on; copies otherwise (an element proxy of StdVec_SE3 must not hand out its vector's storage).
bp::object getRotation(bp::back_reference<SE3&> self) {
  // The back_reference supplies both the C++ value and the Python object holding it; memberToNumpy
  // needs the second to tie the array's lifetime to its owner. The final true asks for a writeable
  // array. When the result is a view, an assignment such as M.rotation[0, 1] = 0.5 changes M
  // directly, without passing through setRotation; when it is a copy, the same line leaves M
  // untouched.
  return memberToNumpy<Matrix3>(self, self.get().rotation(), true);
}
// Replaces the whole rotation part. R is handed on as given, so the caller is expected to pass a
// proper rotation matrix.
void setRotation(SE3& self, const Matrix3& R) { self.rotation(R); }
bp::object getTranslation(bp::back_reference<SE3&> self) {
  // Same rule as for the rotation: a writeable view or a copy, depending on who owns the value. To
  // change a placement whichever of the two was returned, assign the whole property, which goes
  // through setTranslation.
  return memberToNumpy<Vector3>(self, self.get().translation(), true);
}
void setTranslation(SE3& self, const Vector3& p) { self.translation(p); }

// Builds a new matrix on every call, unlike the rotation and translation getters. Writing into
// M.homogeneous or M.np therefore changes a temporary array and never M. The function serves both
// properties and also feeds repr.
Matrix4 homogeneous(const SE3& self) { return self.toHomogeneousMatrix(); }
// This and the next two functions each back a property and a method of the class, so a change here
// shows under both names. The matrices are returned by value and are not linked to the placement
// afterwards.
Matrix6 action(const SE3& self) { return self.toActionMatrix(); }
Matrix6 actionInverse(const SE3& self) { return self.toActionMatrixInverse(); }
Matrix6 dualAction(const SE3& self) { return self.toDualActionMatrix(); }
void setIdentity(SE3& self) { self.setIdentity(); }
void setRandom(SE3& self) { self.setRandom(); }
SE3 inverse(const SE3& self) { return self.inverse(); }

// SE3::act and SE3::actInv accept several argument types. A separately named wrapper for each type
// gives def an unambiguous function address without casts, and its by-value return gives Python a
// result that does not depend on the operands.
Vector3 actPoint(const SE3& self, const Vector3& x) { return self.act(x); }
Vector3 actInvPoint(const SE3& self, const Vector3& x) { return self.actInv(x); }
SE3 actSE3(const SE3& self, const SE3& M) { return self.act(M); }
SE3 actInvSE3(const SE3& self, const SE3& M) { return self.actInv(M); }
Motion actMotion(const SE3& self, const Motion& m) { return self.act(m); }
Motion actInvMotion(const SE3& self, const Motion& m) { return self.actInv(m); }
Force actForce(const SE3& self, const Force& f) { return self.act(f); }
Force actInvForce(const SE3& self, const Force& f) { return self.actInv(f); }
Inertia actInertia(const SE3& self, const Inertia& I) { return self.act(I); }
Inertia actInvInertia(const SE3& self, const Inertia& I) { return self.actInv(I); }

// The tolerance has no default here: the 1e-12 that Python callers get is declared with the
// keyword arguments in exposeSE3Class, and a C++ caller has to pass it.
bool isApprox(const SE3& self, const SE3& other, const double prec) { return self.isApprox(other, prec); }
bool isIdentity(const SE3& self, const double prec) { return self.isIdentity(prec); }

SE3 identity() { return SE3::Identity(); }
SE3 random() { return SE3::Random(); }
// alpha plays the part of t in the docstring's A + (B-A)*t, so 0 stands for A and 1 for B. It is
// passed on unchanged, with no clamping to that range in this wrapper.
SE3 interpolate(const SE3& A, const SE3& B, const double alpha) { return SE3::Interpolate(A, B, alpha); }

Matrix4 asArray(const SE3& self) { return self.toHomogeneousMatrix(); }
// NumPy may call __array__ with dtype and copy, so both are accepted, but neither is used: the
// result is a newly built Matrix4 either way. Their defaults in exposeSE3Class are None, so this
// overload also matches a call without arguments.
Matrix4 asArrayTyped(const SE3& self, bp::object /*dtype*/, bp::object /*copy*/) { return self.toHomogeneousMatrix(); }

/// "SE3(" + the NumPy repr of the homogeneous matrix on one line + ")".
std::string repr(const SE3& self) {
  // The conversion to bp::object needs a to-Python converter registered for Matrix4. The array's
  // own __repr__ is then called, so the text starts with "array([[" and its later rows sit on
  // lines of their own.
  const bp::object array(homogeneous(self));
  std::string text = bp::extract<std::string>(array.attr("__repr__")())();
  // Reused by both searches below. The first erases the line breaks one at a time, three for the
  // four rows of a matrix printed one row per line.
  std::string::size_type at;
  while ((at = text.find('\n')) != std::string::npos) text.erase(at, 1);
  // Seven spaces is the width of "array([", by which NumPy indents the rows after the first. Once
  // the line break is gone, "],       [0." becomes "],[0.".
  const std::string gap(7, ' ');
  // The search resumes at the same position because the erase has moved the remaining text there;
  // adding the gap's length would skip characters. Shorter runs of spaces stay. Padding of seven
  // or more spaces between numbers shrinks as well, which alters the spacing but no digit.
  for (at = text.find(gap); at != std::string::npos; at = text.find(gap, at)) text.erase(at, gap.size());
  return "SE3(" + text + ")";
}

// Unpickling calls the class with the tuple from getinitargs, so the constructor taking a rotation
// matrix and a translation has to stay registered, with its arguments in that order.
struct SE3Pickle : InstanceDictPickleSuite {
  // The explicit Matrix3 and Vector3 turn whatever the accessors return into plain matrices, which
  // own their coefficients and are the types the constructor is declared with.
  static bp::tuple getinitargs(const SE3& M) { return bp::make_tuple(Matrix3(M.rotation()), Vector3(M.translation())); }
};

// Boost.Python tries the overloads of a name from the last registered to the first and takes the
// first whose arguments convert, so the order of the def calls matters. For M * x it tries
// actPoint, then inertia, force, motion and finally SE3. Each staticmethod call has to come after
// the def of the name it converts.
void exposeSE3Class() {
  // no_init keeps class_ from adding a default constructor by itself; each way of building an SE3
  // from Python is one of the explicit __init__ registrations in the chain.
  bp::class_<SE3>("SE3", "SE3 transformation defined by a 3d vector and a rotation matrix.", bp::no_init)
      .def(bp::init<>(bp::arg("self"), "Default constructor."))
      .def(bp::init<Matrix3, Vector3>((bp::arg("self"), bp::arg("rotation"), bp::arg("translation")),
                                      "Initialize from a rotation matrix and a translation vector."))
      .def(bp::init<Eigen::Quaterniond, Vector3>((bp::arg("self"), bp::arg("quat"), bp::arg("translation")),
                                                 "Initialize from a quaternion and a translation vector."))
      .def(bp::init<int>((bp::arg("self"), bp::arg("int")), "Init to identity."))
      .def("__init__", bp::make_constructor(&makeFromHomogeneous, bp::default_call_policies(), bp::arg("array")),
           "Initialize from an homogeneous matrix.")
      .def(bp::init<const SE3&>((bp::arg("self"), bp::arg("clone")), "Copy constructor"))

      .add_property("rotation", &getRotation, &setRotation, "The rotation part of the transformation.")
      .add_property("translation", &getTranslation, &setTranslation, "The translation part of the transformation.")
      .add_property("homogeneous", &homogeneous,
                    "Returns the equivalent homegeneous matrix (acting on SE3).")
      .add_property("action", &action, "Returns the related action matrix (acting on Motion).")
      .def("toActionMatrix", &action, bp::arg("self"), "Returns the related action matrix (acting on Motion).")
      .add_property("actionInverse", &actionInverse,
                    "Returns the inverse of the action matrix (acting on Motion).\n"
                    "This is equivalent to do m.inverse().action")
      .def("toActionMatrixInverse", &actionInverse, bp::arg("self"),
           "Returns the inverse of the action matrix (acting on Motion).\n"
           "This is equivalent to do m.inverse().toActionMatrix()")
      .add_property("dualAction", &dualAction,
                    "Returns the related dual action matrix (acting on Force).")
      .def("toDualActionMatrix", &dualAction, bp::arg("self"),
           "Returns the related dual action matrix (acting on Force).")

      .def("setIdentity", &setIdentity, bp::arg("self"), "Set *this to the identity placement.")
      .def("setRandom", &setRandom, bp::arg("self"), "Set *this to a random placement.")
      .def("inverse", &inverse, bp::arg("self"), "Returns the inverse transform")
      .def("act", &actPoint, (bp::arg("self"), bp::arg("point")),
           "Returns a point which is the result of the entry point transforms by *this.")
      .def("actInv", &actInvPoint, (bp::arg("self"), bp::arg("point")),
           "Returns a point which is the result of the entry point by the inverse of *this.")
      .def("act", &actSE3, (bp::arg("self"), bp::arg("M")), "Returns the result of *this * M.")
      .def("actInv", &actInvSE3, (bp::arg("self"), bp::arg("M")), "Returns the result of the inverse of *this times M.")
      .def("act", &actMotion, (bp::arg("self"), bp::arg("motion")), "Returns the result action of *this onto a Motion.")
      .def("actInv", &actInvMotion, (bp::arg("self"), bp::arg("motion")),
           "Returns the result of the inverse of *this onto a Motion.")
      .def("act", &actForce, (bp::arg("self"), bp::arg("force")), "Returns the result of *this onto a Force.")
      .def("actInv", &actInvForce, (bp::arg("self"), bp::arg("force")),
           "Returns the result of the inverse of *this onto a Force.")
      .def("act", &actInertia, (bp::arg("self"), bp::arg("inertia")), "Returns the result of *this onto an Inertia.")
      .def("actInv", &actInvInertia, (bp::arg("self"), bp::arg("inertia")),
           "Returns the result of the inverse of *this onto an Inertia.")
      .def("isApprox", &isApprox, (bp::arg("self"), bp::arg("other"), bp::arg("prec") = 1e-12),
           "Returns true if *this is approximately equal to other, within the precision given by prec.")
      .def("isIdentity", &isIdentity, (bp::arg("self"), bp::arg("prec") = 1e-12),
           "Returns true if *this is approximately equal to the identity placement, within the precision given by "
           "prec.")

      .def("__invert__", &inverse, "Returns the inverse of *this.")
      .def("__mul__", &actSE3)
      .def("__mul__", &actMotion)
      .def("__mul__", &actForce)
      .def("__mul__", &actInertia)
      .def("__mul__", &actPoint)
      .add_property("np", &homogeneous)
      .def(bp::self == bp::self)
      .def(bp::self != bp::self)
      .def("Identity", &identity, "Returns the identity transformation.")
      .staticmethod("Identity")
      .def("Random", &random, "Returns a random transformation.")
      .staticmethod("Random")
      .def("Interpolate", &interpolate, (bp::arg("A"), bp::arg("B"), bp::arg("alpha")),
           "Linear interpolation on the SE3 manifold.\n\n"
           "This method computes the linear interpolation between A and B, such that the result C = A + (B-A)*t if "
           "it would be applied on classic Euclidian space.\n"
           "This operation is very similar to the SLERP operation on Rotations.\n"
           "Parameters:\n"
           "\tA: Initial transformation\n"
           "\tB: Target transformation\n"
           "\talpha: Interpolation factor")
      .staticmethod("Interpolate")

      .def("__array__", &asArray)
      .def("__array__", &asArrayTyped,
           (bp::arg("self"), bp::arg("dtype") = bp::object(), bp::arg("copy") = bp::object()))
      .def_pickle(SE3Pickle())
      .def(defCast<SE3>())
      .def(defCastConstructor<SE3, SE3>())
      .def(defCastConstructor<SE3, SE3>())
      .def(defCopyable<SE3>())
      .def(bp::self_ns::str(bp::self_ns::self))
      .def("__repr__", &repr);
}

}  // namespace expose_se3

// Has to run while the target module is the current Boost.Python scope, since that is where the
// classes are placed.
void exposeSE3() {
  using namespace expose_se3;
  // Goes first, so that the element type already has its Python class when the vector class and
  // the buffer functions that refer to it are registered.
  exposeSE3Class();
  exposeStdVector<serialization::StdVecSE3>("StdVec_SE3", "");
  defBufferSerialization<serialization::StdVecSE3>();
}

}  // namespace python
}  // namespace velkor
