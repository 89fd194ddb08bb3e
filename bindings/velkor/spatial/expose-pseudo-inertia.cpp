// PseudoInertia: the pseudo-inertia form (mass, h, sigma) of a body's inertia and its conversions.
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "velkor/spatial/pseudo-inertia.hpp"
#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

namespace bp = boost::python;

namespace expose_pseudo_inertia {

double getMass(const PseudoInertia& P) { return P.mass; }
// Changes the mass and keeps h. Since h is mass times center of mass, this moves the center: with
// h = (2, 0, 0), going from mass 2 to mass 4 moves it from (1, 0, 0) to (0.5, 0, 0). Setting the
// mass of an Inertia keeps the lever instead.
void setMass(PseudoInertia& P, double mass) { P.mass = mass; }
// h and sigma read as copies: writing into the array leaves the pseudo-inertia as it was.
Eigen::Vector3d getH(const PseudoInertia& P) { return P.h; }
// Expects the first moment, not the center of mass itself: a body of mass 2 centered at (1, 0, 0)
// has h = (2, 0, 0).
void setH(PseudoInertia& P, const Eigen::Vector3d& h) { P.h = h; }
Eigen::Matrix3d getSigma(const PseudoInertia& P) { return P.sigma; }
// Stores the matrix as given. Sigma is the second moment of the mass distribution, not the
// rotational inertia, so a matrix read from Inertia.inertia does not belong here.
void setSigma(PseudoInertia& P, const Eigen::Matrix3d& sigma) { P.sigma = sigma; }

// Puts sigma in the upper left 3x3 block, h in the last column and last row, and the mass in the
// lower right corner.
Eigen::Matrix4d toMatrix(const PseudoInertia& P) { return P.toMatrix(); }
// Lets NumPy pass dtype and copy; neither is used, and the result equals that of toMatrix.
Eigen::Matrix4d arrayWithOptions(const PseudoInertia& P, bp::object /*dtype*/, bp::object /*copy*/) {
  return P.toMatrix();
}
Eigen::VectorXd toDynamicParameters(const PseudoInertia& P) { return P.toDynamicParameters(); }
// The rotational inertia about the origin is trace(sigma) times the identity minus sigma. With
// sigma the identity and h zero, that is 3 - 1 = 2 on the diagonal. Inertia then holds the value
// about the center of mass, so h matters as soon as it is not zero.
Inertia toInertia(const PseudoInertia& P) { return P.toInertia(); }
// The vector carries the rotational inertia in its last six entries, not sigma, so this is a
// conversion and not a plain copy of fields.
PseudoInertia fromDynamicParameters(const Eigen::VectorXd& params) {
  return PseudoInertia::FromDynamicParameters(params);
}
// Inverse of toMatrix, reading the same block layout.
PseudoInertia fromMatrix(const Eigen::Matrix4d& M) { return PseudoInertia::FromMatrix(M); }
PseudoInertia fromInertia(const Inertia& I) { return PseudoInertia::FromInertia(I); }

struct PseudoInertiaPickle : bp::pickle_suite {
  // The order has to match the three-argument constructor registered in PseudoInertiaMembers,
  // because loading passes this tuple to __init__. The copies into plain Eigen types detach the
  // tuple from P.
  static bp::tuple getinitargs(const PseudoInertia& P) {
    return bp::make_tuple(P.mass, Eigen::Vector3d(P.h), Eigen::Matrix3d(P.sigma));
  }
};

struct PseudoInertiaMembers : bp::def_visitor<PseudoInertiaMembers> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    // No default constructor is registered in this visitor, so a PseudoInertia starts from its
    // three parts, from another object or from one of the static From functions. Each staticmethod
    // call follows its def, as it wraps the attribute already present.
    cl.def(bp::init<double, Eigen::Vector3d, Eigen::Matrix3d>(
               (bp::arg("self"), bp::arg("mass"), bp::arg("h"), bp::arg("sigma")),
               "Initialize from mass, vector part of the pseudo inertia and matrix part of the pseudo inertia."))
        .def(bp::init<const PseudoInertia&>((bp::arg("self"), bp::arg("clone")), "Copy constructor"))
        .add_property("mass", &getMass, &setMass, "Mass of the Pseudo Inertia.")
        .add_property("h", &getH, &setH, "Vector part of the Pseudo Inertia.")
        .add_property("sigma", &getSigma, &setSigma, "Matrix part of the Pseudo Inertia.")
        .def("toMatrix", &toMatrix, bp::arg("self"), "Returns the pseudo inertia as a 4x4 matrix.")
        .def("toDynamicParameters", &toDynamicParameters, bp::arg("self"),
             "Returns the dynamic parameters representation.")
        .def("toInertia", &toInertia, bp::arg("self"), "Returns the inertia representation.")
        .def("FromDynamicParameters", &fromDynamicParameters, bp::arg("dynamic_parameters"),
             "Builds a pseudo inertia matrix from a vector of dynamic parameters.\nThe parameters are given as "
             "dynamic_parameters = [m, h_x, h_y, h_z, I_{xx}, I_{xy}, I_{yy}, I_{xz}, I_{yz}, I_{zz}]^T.")
        .staticmethod("FromDynamicParameters")
        .def("FromMatrix", &fromMatrix, bp::arg("pseudo_inertia_matrix"), "Returns the Pseudo Inertia from a 4x4 matrix.")
        .staticmethod("FromMatrix")
        .def("FromInertia", &fromInertia, bp::arg("inertia"), "Returns the Pseudo Inertia from an Inertia object.")
        .staticmethod("FromInertia")
        .def("__array__", &toMatrix)
        .def("__array__", &arrayWithOptions,
             (bp::arg("self"), bp::arg("dtype") = bp::object(), bp::arg("copy") = bp::object()))
        .def_pickle(PseudoInertiaPickle());
  }
};

}  // namespace expose_pseudo_inertia

// Called by exposeInertia after the Inertia class; toInertia and FromInertia need that class's
// converters when Python calls them.
void exposePseudoInertiaClass() {
  using namespace expose_pseudo_inertia;
  // no_init leaves the constructors to the visitors applied below.
  bp::class_<PseudoInertia>("PseudoInertia",
                            "This class represents a pseudo inertia matrix and it is defined by its mass, vector part, "
                            "and 3x3 matrix part.\n\nSupported operations ...",
                            bp::no_init)
      .def(PseudoInertiaMembers())
      .def(defCopyable<PseudoInertia>())
      .def(defPrintable<PseudoInertia>())
      .def(defCast<PseudoInertia>())
      .def(defCastConstructor<PseudoInertia, PseudoInertia>())
      .def(defCastConstructor<PseudoInertia, PseudoInertia>());
}

}  // namespace python
}  // namespace velkor
