// Inertia: spatial inertias with their constructions from shapes and parameters; then the classes that
// exposeInertia registers beside it (PseudoInertia, and the log-Cholesky parameters and the vector of
// inertias, see the end of exposeInertia).
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/common/member-views.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "velkor/spatial/extras/rotational-inertia-checks.hpp"
#include "velkor/spatial/se3.hpp"
#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

namespace bp = boost::python;

namespace expose_inertia {

typedef Inertia::Matrix6 Matrix6;

// Constructor behind the three-argument Python __init__. It returns a raw pointer whose ownership
// make_constructor hands to the Python instance. The rotational matrix is tested before anything
// is allocated, so a refused matrix leaves nothing to free. Mass and lever are passed on as given.
Inertia* makeChecked(double mass, const Eigen::Vector3d& lever, const Eigen::Matrix3d& inertia) {
  const RotationalInertiaStatus status = checkRotationalInertia(inertia);
  // The status that refuses the matrix also selects the exception text, so a new status value
  // needs a message in rotationalInertiaMessage.
  if (status != RotationalInertiaStatus::Valid) throw vexil::Exception(rotationalInertiaMessage(status));
  return new Inertia(mass, lever, inertia);
}

double getMass(const Inertia& I) { return I.mass(); }
// Writes the mass and leaves lever and rotational part alone. As the rotational part is taken
// about the center of mass, it keeps its meaning when the mass changes.
void setMass(Inertia& I, double mass) { I.mass() = mass; }
// A back_reference pairs the C++ reference with the Python object that holds it. memberToNumpy
// thus receives the owner together with the member; a plain Inertia& would lose the link to that
// owner.
bp::object getLever(bp::back_reference<Inertia&> self) {
  return memberToNumpy<Eigen::Vector3d>(self, self.get().lever(), true);
}
void setLever(Inertia& I, const Eigen::Vector3d& lever) { I.lever() = lever; }
// Expands the symmetric storage into a full 3x3 matrix returned by value. Writing into the
// resulting array does not reach the inertia; assign a whole matrix to the property instead, which
// goes through setInertia.
Eigen::Matrix3d getInertia(const Inertia& I) { return I.inertia().matrix(); }
// Tests symmetry alone, which is less than makeChecked asks for: diag(-1, 1, 1) is symmetric and
// is stored here, while the constructor refuses a negative diagonal. The test comes before the
// assignment, so a refused matrix leaves the inertia unchanged.
void setInertia(Inertia& I, const Eigen::Matrix3d& M) {
  if (!isSymmetricWithin(M)) throw vexil::Exception(rotationalInertiaMessage(RotationalInertiaStatus::NotSymmetric));
  // Symmetric storage holds one value for each mirrored pair. Where the two entries of a pair
  // differ within the tolerance, this helper settles what is stored.
  I.inertia() = symmetric3FromSetterMatrix(M);
}

// Builds the full 6x6 matrix anew at each call. It serves the matrix method, the np property and
// __array__, so those three agree.
Matrix6 matrix(const Inertia& I) { return I.matrix(); }
Matrix6 inverse(const Inertia& I) { return I.inverse(); }
// NumPy may pass dtype and copy to __array__, and this signature lets such calls match. Both
// arguments are unused, and the result is the same matrix that the plain overload gives.
Matrix6 arrayWithOptions(const Inertia& I, bp::object /*dtype*/, bp::object /*copy*/) { return I.matrix(); }
Inertia se3Action(const Inertia& I, const SE3& M) { return I.se3Action(M); }
Inertia se3ActionInverse(const Inertia& I, const SE3& M) { return I.se3ActionInverse(M); }
Force vxiv(const Inertia& I, const Motion& v) { return I.vxiv(v); }
double vtiv(const Inertia& I, const Motion& v) { return I.vtiv(v); }
Matrix6 vxi(const Inertia& I, const Motion& v) { return I.vxi(v); }
Matrix6 ivx(const Inertia& I, const Motion& v) { return I.ivx(v); }
Matrix6 variation(const Inertia& I, const Motion& v) { return I.variation(v); }
bool isApprox(const Inertia& I, const Inertia& other, double prec) { return I.isApprox(other, prec); }
bool isZero(const Inertia& I, double prec) { return I.isZero(prec); }

// The rotational entries are about the frame origin, not the center of mass. For mass 2, lever (1,
// 0, 0) and a central inertia equal to the identity, mS^T(c)S(c) is diag(0, 2, 2), so the vector
// is [2, 2, 0, 0, 1, 0, 3, 0, 0, 3].
Eigen::VectorXd toDynamicParameters(const Inertia& I) { return I.toDynamicParameters(); }
// Expects the ten values in the order that toDynamicParameters gives, with the rotational entries
// again about the frame origin. This path does not pass through makeChecked.
Inertia fromDynamicParameters(const Eigen::VectorXd& params) { return Inertia::FromDynamicParameters(params); }

/// Pickling. `__getinitargs__` gives (mass, lever, rotational inertia as a 3x3 array), the arguments of the
/// checked constructor; `__reduce__` carries the raw values instead, so that every inertia that can be
/// pickled loads back, also one that the checked constructor would refuse (a negative diagonal set through
/// `setRandom` or the setter, non-finite values). Pickles made of the constructor's arguments load too.
struct InertiaPickle : bp::pickle_suite {
  static bp::tuple getinitargs(const Inertia& I) {
    // The explicit Eigen types turn references and expressions into plain matrices, for which a
    // to-Python conversion is looked up by exact type.
    return bp::make_tuple(I.mass(), Eigen::Vector3d(I.lever()), Eigen::Matrix3d(I.inertia().matrix()));
  }
};
// Returns (class, (), state). On loading, Python calls the class without arguments and then
// __setstate__ with the state, so the default constructor in InertiaMembers has to stay
// registered.
bp::tuple reduce(bp::object self) {
  const Inertia& I = bp::extract<const Inertia&>(self)();
  // Taking the type from the instance keeps a Python subclass a subclass after loading; such a
  // subclass must also be callable without arguments. Py_TYPE gives a borrowed reference, so
  // bp::borrowed adds the count that the handle later releases.
  bp::object cls(bp::handle<>(bp::borrowed(reinterpret_cast<PyObject*>(Py_TYPE(self.ptr())))));
  // Stores the six packed values instead of a 3x3 matrix, so that loading needs neither a symmetry
  // test nor a conversion that could alter them.
  bp::tuple state = bp::make_tuple(I.mass(), Eigen::Vector3d(I.lever()), Symmetric3::Vector6(I.inertia().data()));
  // An instance without __dict__ yields None here. None and an empty dict both leave the state at
  // three items; one extra Python attribute makes it four, with the dict last.
  bp::object dict = bp::getattr(self, "__dict__", bp::object());
  if (!dict.is_none() && bp::len(dict) > 0) state = bp::make_tuple(state[0], state[1], state[2], dict);
  return bp::make_tuple(cls, bp::tuple(), state);
}
// Counterpart of reduce: takes (mass, lever, six packed values) with an optional dict of Python
// attributes.
void setstate(bp::object self, bp::tuple state) {
  const Py_ssize_t n = bp::len(state);
  if (n != 3 && n != 4) {
    PyErr_SetString(PyExc_ValueError, "Pickle was not able to reconstruct the object from the loaded data.");
    // throw_error_already_set leaves by a C++ exception, so the code below runs with three or four
    // items only.
    bp::throw_error_already_set();
  }
  // Everything is converted before the instance changes.
  const double mass = bp::extract<double>(state[0]);
  const Eigen::Vector3d lever = bp::extract<Eigen::Vector3d>(state[1]);
  const Symmetric3::Vector6 data = bp::extract<Symmetric3::Vector6>(state[2]);
  // An old or plain three-item state gets an empty dict, which turns the update at the end into a
  // no-op. A fourth item that is not a dict raises here, before the instance is touched.
  const bp::dict attributes = n == 4 ? bp::extract<bp::dict>(state[3])() : bp::dict();
  // Needs a constructed C++ object inside self, which the call of the class with no arguments has
  // already made.
  Inertia& I = bp::extract<Inertia&>(self)();
  // Building from Symmetric3 goes around makeChecked on purpose of the rule above: the raw values
  // come back even where the checked constructor would refuse them.
  I = Inertia(mass, lever, Symmetric3(data));
  // Merges into the existing attributes: a name present in both takes the pickled value, and other
  // names stay.
  bp::extract<bp::dict>(self.attr("__dict__"))().update(attributes);
}

struct InertiaMembers : bp::def_visitor<InertiaMembers> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    // The checked constructor is a function, so it is registered under __init__ through
    // make_constructor instead of bp::init. Further down, __reduce__ is defined after def_pickle;
    // Boost.Python tries the latest overload first, so reduce handles pickling while
    // __getinitargs__ remains callable.
    cl.def("__init__",
           bp::make_constructor(&makeChecked, bp::default_call_policies(),
                                (bp::arg("mass"), bp::arg("lever"), bp::arg("inertia"))),
           "Initialize from mass, lever and 3d inertia.")
        .def(bp::init<>(bp::arg("self"), "Default constructor."))
        .def(bp::init<const Inertia&>((bp::arg("self"), bp::arg("clone")), "Copy constructor"))
        .add_property("mass", &getMass, &setMass, "Mass of the Spatial Inertia.")
        .add_property("lever", bp::make_function(&getLever), &setLever,
                      "Center of mass location of the Spatial Inertia. It corresponds to the location of the center "
                      "of mass regarding to the frame where the Spatial Inertia is expressed.")
        .add_property("inertia", &getInertia, &setInertia,
                      "Rotational part of the Spatial Inertia, i.e. a symmetric matrix representing the rotational "
                      "inertia around the center of mass.")
        .def("matrix", &matrix, bp::arg("self"))
        .def("inverse", &inverse, bp::arg("self"))
        .def("se3Action", &se3Action, (bp::arg("self"), bp::arg("M")),
             "Returns the result of the action of M on *this.")
        .def("se3ActionInverse", &se3ActionInverse, (bp::arg("self"), bp::arg("M")),
             "Returns the result of the action of the inverse of M on *this.")
        .def("setIdentity", &Inertia::setIdentity, bp::arg("self"), "Set *this to be the Identity inertia.")
        .def("setZero", &Inertia::setZero, bp::arg("self"), "Set all the components of *this to zero.")
        .def("setRandom", &Inertia::setRandom, bp::arg("self"), "Set all the components of *this to random values.")
        .def(bp::self + bp::self)
        .def(bp::self += bp::self)
        .def(bp::self - bp::self)
        .def(bp::self -= bp::self)
        .def(bp::self * bp::other<Motion>())
        .add_property("np", &matrix)
        .def("vxiv", &vxiv, (bp::arg("self"), bp::arg("v")), "Returns the result of v x Iv.")
        .def("vtiv", &vtiv, (bp::arg("self"), bp::arg("v")), "Returns the result of v.T * Iv.")
        .def("vxi", &vxi, (bp::arg("self"), bp::arg("v")), "Returns the result of v x* I, a 6x6 matrix.")
        .def("ivx", &ivx, (bp::arg("self"), bp::arg("v")), "Returns the result of I vx, a 6x6 matrix.")
        .def("variation", &variation, (bp::arg("self"), bp::arg("v")), "Returns the time derivative of the inertia.")
        .def(bp::self == bp::self)
        .def(bp::self != bp::self)
        .def("isApprox", &isApprox, (bp::arg("self"), bp::arg("other"), bp::arg("prec") = 1e-12),
             "Returns true if *this is approximately equal to other, within the precision given by prec.")
        .def("isZero", &isZero, (bp::arg("self"), bp::arg("prec") = 1e-12),
             "Returns true if *this is approximately equal to the zero Inertia, within the precision given by prec.")
        .def("Identity", &Inertia::Identity, "Returns the identity Inertia.")
        .staticmethod("Identity")
        .def("Zero", &Inertia::Zero, "Returns the zero Inertia.")
        .staticmethod("Zero")
        .def("Random", &Inertia::Random, "Returns a random Inertia.")
        .staticmethod("Random")
        .def("toDynamicParameters", &toDynamicParameters, bp::arg("self"),
             "Returns the representation of the matrix as a vector of dynamic parameters.\nThe parameters are given "
             "as v = [m, mc_x, mc_y, mc_z, I_{xx}, I_{xy}, I_{yy}, I_{xz}, I_{yz}, I_{zz}]^T where I = I_C + "
             "mS^T(c)S(c) and I_C has its origin at the barycenter")
        .def("FromDynamicParameters", &fromDynamicParameters, bp::arg("dynamic_parameters"),
             "Builds and inertia matrix from a vector of dynamic parameters.\nThe parameters are given as "
             "dynamic_parameters = [m, mc_x, mc_y, mc_z, I_{xx}, I_{xy}, I_{yy}, I_{xz}, I_{yz}, I_{zz}]^T where I = "
             "I_C + mS^T(c)S(c) and I_C has its origin at the barycenter.")
        .staticmethod("FromDynamicParameters")
        .def("FromSphere", &Inertia::FromSphere, (bp::arg("mass"), bp::arg("radius")),
             "Returns the Inertia of a sphere defined by a given mass and radius.")
        .staticmethod("FromSphere")
        .def("FromEllipsoid", &Inertia::FromEllipsoid,
             (bp::arg("mass"), bp::arg("length_x"), bp::arg("length_y"), bp::arg("length_z")),
             "Returns the Inertia of an ellipsoid shape defined by a mass and given dimensions the semi-axis of "
             "values length_{x,y,z}.")
        .staticmethod("FromEllipsoid")
        .def("FromCylinder", &Inertia::FromCylinder, (bp::arg("mass"), bp::arg("radius"), bp::arg("length")),
             "Returns the Inertia of a cylinder defined by its mass, radius and length along the Z axis.")
        .staticmethod("FromCylinder")
        .def("FromBox", &Inertia::FromBox,
             (bp::arg("mass"), bp::arg("length_x"), bp::arg("length_y"), bp::arg("length_z")),
             "Returns the Inertia of a box shape with a mass and of dimension the semi axis of length_{x,y,z}.")
        .staticmethod("FromBox")
        .def("FromCapsule", &Inertia::FromCapsule, (bp::arg("mass"), bp::arg("radius"), bp::arg("height")),
             "Computes the Inertia of a capsule defined by its mass, radius and length along the Z axis. Assumes a "
             "uniform density.")
        .staticmethod("FromCapsule")
        .def("FromPseudoInertia", &Inertia::FromPseudoInertia, bp::arg("pseudo_inertia"),
             "Returns the Inertia created from a pseudo inertia object.")
        .staticmethod("FromPseudoInertia")
        .def("toPseudoInertia", &Inertia::toPseudoInertia, bp::arg("self"),
             "Returns the pseudo inertia representation of the inertia.")
        .def("FromLogCholeskyParameters", &Inertia::FromLogCholeskyParameters, bp::arg("log_cholesky_parameters"),
             "Returns the Inertia created from log Cholesky parameters.")
        .staticmethod("FromLogCholeskyParameters")
        .def("__array__", &matrix)
        .def("__array__", &arrayWithOptions,
             (bp::arg("self"), bp::arg("dtype") = bp::object(), bp::arg("copy") = bp::object()))
        .def_pickle(InertiaPickle())
        .def("__reduce__", &reduce)
        .def("__setstate__", &setstate, (bp::arg("self"), bp::arg("state")));
  }
};

void exposeInertiaClass() {
  // no_init keeps class_ from adding an __init__ by itself; InertiaMembers supplies the checked,
  // default and copy constructors.
  bp::class_<Inertia>("Inertia",
                      "This class represenses a sparse version of a Spatial Inertia and its is defined by its mass, its "
                      "center of mass location and the rotational inertia expressed around this center of "
                      "mass.\n\nSupported operations ...",
                      bp::no_init)
      .def(InertiaMembers())
      .def(defCast<Inertia>())
      .def(defCastConstructor<Inertia, Inertia>())
      .def(defCastConstructor<Inertia, Inertia>())
      .def(defCopyable<Inertia>())
      .def(defPrintable<Inertia>());
}

}  // namespace expose_inertia

// Methods of Inertia already mention PseudoInertia and LogCholeskyParameters, whose classes are
// registered after it. Boost.Python looks up the converters for arguments and results when a
// method is called, so what matters is that these calls have finished before Python uses the
// conversions.
void exposeInertia() {
  using namespace expose_inertia;
  exposeInertiaClass();
  exposePseudoInertiaClass();
  // Then the class LogCholeskyParameters, the vector class StdVec_Inertia and its buffer functions.
  exposeLogCholeskyParameters();
  exposeStdVecInertia();
}

}  // namespace python
}  // namespace velkor
