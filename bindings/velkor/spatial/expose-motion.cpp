// Motion: spatial motion vectors, the classic acceleration, their vector class and its buffer functions.
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/velkor/spatial/spatial-vector-members.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/serialization/motion.hpp"
#include "velkor/spatial/se3.hpp"

namespace velkor {
namespace python {

namespace bp = boost::python;

namespace expose_motion {

// The base type lets these wrappers match the operand type of the library function; a Python
// Motion gets there through the upcast registered in exposeMotionClass.
typedef MotionDense<Motion> AnyMotion;

// Adds the cross product of angular and linear velocity to the linear spatial acceleration. With
// linear velocity (1, 0, 0), angular velocity (0, 0, 2) and zero spatial acceleration, the result
// is (0, 2, 0), the centripetal part. The wrapper has its own name because
// velkor::classicAcceleration is overloaded and its address alone would be ambiguous.
Eigen::Vector3d classicAcceleration2(const AnyMotion& v, const AnyMotion& a) {
  return velkor::classicAcceleration(v, a);
}
// Both motions belong to frame A, while the result is for frame B; passing the placement the other
// way round, B relative to A's inverse, gives another point's acceleration.
Eigen::Vector3d classicAcceleration3(const AnyMotion& v, const AnyMotion& a, const SE3& placement) {
  return velkor::classicAcceleration(v, a, placement);
}

// Both functions share one Python name and are told apart by the number of arguments, two or
// three.
void defClassicAcceleration() {
  bp::def("classicAcceleration", &classicAcceleration2, (bp::arg("spatial_velocity"), bp::arg("spatial_acceleration")),
          "Computes the classic acceleration from a given spatial velocity and spatial acceleration.");
  bp::def("classicAcceleration", &classicAcceleration3,
          (bp::arg("spatial_velocity"), bp::arg("spatial_acceleration"), bp::arg("placement")),
          "Computes the classic acceleration of a frame B, given the spatial velocity and spatial acceleration of a "
          "frame A,\nand the relative placement A^M_B.");
}

Motion se3Action(const Motion& m, const SE3& M) { return m.se3Action(M); }
Motion se3ActionInverse(const Motion& m, const SE3& M) { return m.se3ActionInverse(M); }
// Sums the products of the linear parts and of the angular parts, which is power for a velocity
// and a force. Linear (1, 0, 0), angular (0, 0, 2) against force (3, 0, 0), torque (0, 0, 4) gives
// 3 + 8 = 11.
double dot(const Motion& m, const ForceDense<Force>& f) { return m.dot(f); }
// Motion cross product, which is antisymmetric: swapping the operands flips the sign, and a motion
// crossed with itself gives zero.
Motion crossMotion(const Motion& m, const Motion& other) { return m.cross(other); }
// Dual cross product, which yields a Force. For a motion with linear part (1, 0, 0) and no
// rotation, acting on a pure force (0, 1, 0), the linear part of the result is zero and the torque
// is (0, 0, 1).
Force crossForce(const Motion& m, const Force& f) { return m.cross(f); }
// The 6x6 matrix form of crossMotion: multiplied by another motion's six-vector it gives the same
// result as the cross product.
Motion::Matrix6 action(const Motion& m) { return m.toActionMatrix(); }
// Matrix form of crossForce. In spatial algebra it is the negative transpose of the action matrix,
// so the two are not interchangeable.
Motion::Matrix6 dualAction(const Motion& m) { return m.toDualActionMatrix(); }
// A 4x4 matrix with the skew matrix of the angular part, the linear part as last column and a last
// row of zeros. It is an element of the Lie algebra, not a placement.
Motion::Matrix4 homogeneous(const Motion& m) { return m.toHomogeneousMatrix(); }

// Takes its common members from SpatialVectorMembers, as the Force visitor does, and adds the
// matrix properties and cross products that belong to motions.
struct MotionMembers : bp::def_visitor<MotionMembers> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    typedef SpatialVectorMembers<Motion> Shared;
    // Both cross and __xor__ carry two overloads, chosen by the right operand: m ^ motion returns
    // a Motion and m ^ force returns a Force. Keep the two names bound to the same pair of
    // functions so that they agree. The tolerance of isApprox and isZero is 1e-12 when the caller
    // gives none.
    cl.def(bp::init<>(bp::arg("self"), "Default constructor"))
        .def(bp::init<Eigen::Vector3d, Eigen::Vector3d>(
            (bp::arg("self"), bp::arg("linear"), bp::arg("angular")),
            "Initialize from linear and angular components of a Motion vector (don't mix the order)."))
        .def(bp::init<Shared::Vector6>((bp::arg("self"), bp::arg("array")),
                                       "Init from a vector 6 [linear velocity, angular velocity]"))
        .def(bp::init<const Motion&>((bp::arg("self"), bp::arg("clone")), "Copy constructor"))
        .def(Shared::parts())
        .add_property("action", &action, "Returns the action matrix of *this (acting on Motion).")
        .add_property("dualAction", &dualAction,
                      "Returns the dual action matrix of *this (acting on Force).")
        .add_property("homogeneous", &homogeneous,
                      "Equivalent homogeneous representation of the Motion vector")
        .def("se3Action", &se3Action, (bp::arg("self"), bp::arg("M")),
             "Returns the result of the action of M on *this.")
        .def("se3ActionInverse", &se3ActionInverse, (bp::arg("self"), bp::arg("M")),
             "Returns the result of the action of the inverse of M on *this.")
        .def("setZero", &Motion::setZero, bp::arg("self"), "Set the linear and angular components of *this to zero.")
        .def("setRandom", &Motion::setRandom, bp::arg("self"),
             "Set the linear and angular components of *this to random values.")
        .def("dot", &dot, (bp::arg("self"), bp::arg("f")), "Dot product between *this and a Force f.")
        .def("cross", &crossMotion, (bp::arg("self"), bp::arg("m")),
             "Action of *this onto another Motion m. Returns \xc2\xa8*this x m.")
        .def("cross", &crossForce, (bp::arg("self"), bp::arg("f")),
             "Dual action of *this onto a Force f. Returns *this x* f.")
        .def("isApprox", &Shared::isApprox, (bp::arg("self"), bp::arg("other"), bp::arg("prec") = 1e-12),
             "Returns true if *this is approximately equal to other, within the precision given by prec.")
        .def("isZero", &Shared::isZero, (bp::arg("self"), bp::arg("prec") = 1e-12),
             "Returns true if *this is approximately equal to the zero Motion, within the precision given by prec.")
        .def("Random", &Motion::Random, "Returns a random Motion.")
        .staticmethod("Random")
        .def("Zero", &Motion::Zero, "Returns a zero Motion.")
        .staticmethod("Zero")
        .def(Shared::arrayProtocol())
        .def_pickle(SpatialVectorPickle<Motion>())
        .def(bp::self + bp::self)
        .def(bp::self += bp::self)
        .def(bp::self - bp::self)
        .def(bp::self -= bp::self)
        .def(-bp::self)
        .def("__xor__", &crossMotion)
        .def("__xor__", &crossForce)
        .def(bp::self == bp::self)
        .def(bp::self != bp::self)
        .def(bp::self * double())
        .def(double() * bp::self)
        .def(bp::self / double());
  }
};

void exposeMotionClass() {
  // Needed by bound functions whose parameters are base types, among them classicAcceleration and
  // the dot method of Force.
  registerUpcast<Motion, MotionBase<Motion>>();
  registerUpcast<Motion, MotionDense<Motion>>();
  // no_init leaves the constructors to MotionMembers, which registers the default, two-part,
  // six-vector and copy forms.
  bp::class_<Motion>("Motion", "Motion vectors, in se3 == M^6.\n\nSupported operations ...", bp::no_init)
      .def(MotionMembers())
      .def(defCast<Motion>())
      .def(defCastConstructor<Motion, Motion>())
      .def(defCastConstructor<Motion, Motion>())
      .def(defCopyable<Motion>())
      .def(defPrintable<Motion>());
}

}  // namespace expose_motion

void exposeMotion() {
  using namespace expose_motion;
  // Can run before the class exists in Python, since neither function has a default argument of
  // type Motion or SE3 and converters are looked up at the call.
  defClassicAcceleration();
  exposeMotionClass();
  // Registers the vector class, then the buffer functions for that same C++ type; the two template
  // arguments belong together.
  exposeStdVector<serialization::StdVecMotion>("StdVec_Motion", "");
  defBufferSerialization<serialization::StdVecMotion>();
}

}  // namespace python
}  // namespace velkor
