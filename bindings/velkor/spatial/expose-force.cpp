// Force: spatial force vectors, their vector class and the buffer functions of that vector.
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/velkor/spatial/spatial-vector-members.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/serialization/force.hpp"
#include "velkor/spatial/se3.hpp"

namespace velkor {
namespace python {

namespace bp = boost::python;

namespace expose_force {

// Plain functions give Boost.Python one address with concrete argument and return types. The
// operand is const and the result comes back by value, so the Python Force that the method is
// called on stays as it was.
Force se3Action(const Force& f, const SE3& M) { return f.se3Action(M); }
Force se3ActionInverse(const Force& f, const SE3& M) { return f.se3ActionInverse(M); }
// The argument is the base type MotionDense<Motion>, not Motion, so a Python Motion reaches it
// through a conversion to that base; exposeMotionClass registers the matching upcast.
double dot(const Force& f, const MotionDense<Motion>& m) { return f.dot(m); }

// Applied through class_::def, which calls visit with the class being built. The members common to
// Force and Motion come from SpatialVectorMembers, so a change there shows in both Python classes.
struct ForceMembers : bp::def_visitor<ForceMembers> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    typedef SpatialVectorMembers<Force> Shared;
    // Each staticmethod call has to follow the def of the same name, because it wraps the
    // attribute that already exists on the class. Both scalar products are registered since f *
    // 2.0 resolves to __mul__ and 2.0 * f to __rmul__. The += and -= forms change the left
    // operand, while + and - give a new Force.
    cl.def(bp::init<>(bp::arg("self"), "Default constructor"))
        .def(bp::init<Eigen::Vector3d, Eigen::Vector3d>(
            (bp::arg("self"), bp::arg("linear"), bp::arg("angular")),
            "Initialize from linear and angular components of a Wrench vector (don't mix the order)."))
        .def(bp::init<Shared::Vector6>((bp::arg("self"), bp::arg("array")), "Init from a vector 6 [force,torque]"))
        .def(bp::init<const Force&>((bp::arg("self"), bp::arg("clone")), "Copy constructor"))
        .def(Shared::parts())
        .def("se3Action", &se3Action, (bp::arg("self"), bp::arg("M")),
             "Returns the result of the dual action of M on *this.")
        .def("se3ActionInverse", &se3ActionInverse, (bp::arg("self"), bp::arg("M")),
             "Returns the result of the dual action of the inverse of M on *this.")
        .def("setZero", &Force::setZero, bp::arg("self"), "Set the linear and angular components of *this to zero.")
        .def("setRandom", &Force::setRandom, bp::arg("self"),
             "Set the linear and angular components of *this to random values.")
        .def("dot", &dot, (bp::arg("self"), bp::arg("m")), "Dot product between *this and a Motion m.")
        .def(bp::self + bp::self)
        .def(bp::self += bp::self)
        .def(bp::self - bp::self)
        .def(bp::self -= bp::self)
        .def(-bp::self)
        .def(bp::self == bp::self)
        .def(bp::self != bp::self)
        .def(bp::self * double())
        .def(double() * bp::self)
        .def(bp::self / double())
        .def("isApprox", &Shared::isApprox, (bp::arg("self"), bp::arg("other"), bp::arg("prec") = 1e-12),
             "Returns true if *this is approximately equal to other, within the precision given by prec.")
        .def("isZero", &Shared::isZero, (bp::arg("self"), bp::arg("prec") = 1e-12),
             "Returns true if *this is approximately equal to the zero Force, within the precision given by prec.")
        .def("Random", &Force::Random, "Returns a random Force.")
        .staticmethod("Random")
        .def("Zero", &Force::Zero, "Returns a zero Force.")
        .staticmethod("Zero")
        .def(Shared::arrayProtocol())
        .def_pickle(SpatialVectorPickle<Force>());
  }
};

void exposeForceClass() {
  // These name the two base types of Force. Functions bound elsewhere with a base in their
  // signature, such as the Motion dot that takes ForceDense<Force>, rely on them to accept a
  // Python Force.
  registerUpcast<Force, ForceBase<Force>>();
  registerUpcast<Force, ForceDense<Force>>();
  // With no_init the class_ constructor registers no __init__ of its own; the constructors, the
  // default one included, come from ForceMembers.
  bp::class_<Force>("Force", "Force vectors, in se3* == F^6.\n\nSupported operations ...", bp::no_init)
      .def(ForceMembers())
      .def(defCast<Force>())
      .def(defCastConstructor<Force, Force>())
      .def(defCastConstructor<Force, Force>())
      .def(defCopyable<Force>())
      .def(defPrintable<Force>());
}

}  // namespace expose_force

void exposeForce() {
  using namespace expose_force;
  exposeForceClass();
  // The same C++ vector type is given to both calls, so the buffer functions apply to the class
  // registered as StdVec_Force. Change the two template arguments together.
  exposeStdVector<serialization::StdVecForce>("StdVec_Force", "");
  defBufferSerialization<serialization::StdVecForce>();
}

}  // namespace python
}  // namespace velkor
