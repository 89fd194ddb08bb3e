// Symmetric3: symmetric 3x3 matrices, their vector class and the buffer functions of that vector.
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/serialization/symmetric3.hpp"
#include "velkor/spatial/symmetric3.hpp"
#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

namespace bp = boost::python;

namespace expose_symmetric3 {

typedef Symmetric3::Vector6 Vector6;
// A non-const Ref refers to the caller's own memory, so assigning to it fills the array passed
// from Python. The outer stride is set at run time, which admits columns that are not adjacent to
// one another, while the entries within a column have to be contiguous.
typedef Eigen::Ref<Eigen::Matrix3d, 0, Eigen::OuterStride<>> Matrix3Out;
// Also an output reference; the default stride of a vector Ref requires contiguous entries.
typedef Eigen::Ref<Eigen::Vector3d> Vector3Out;

// Restores a matrix by passing its six stored coefficients to the constructor from a Vector6,
// which therefore has to stay registered. Nothing else is put in the pickle.
struct Symmetric3Pickle : bp::pickle_suite {
  static bp::tuple getinitargs(const Symmetric3& S) { return bp::make_tuple(Vector6(S.data())); }
};

Vector6 getData(const Symmetric3& S) { return S.data(); }  // a copy of the six coefficients
// Overwrites the coefficients in place. Since getData hands out a copy, S.data[0] = 5 has no
// effect on S: read the vector, change it, then assign it back to S.data, which ends up here.
void setData(Symmetric3& S, const Vector6& data) { S.data() = data; }
Eigen::Matrix3d matrix(const Symmetric3& S) { return S.matrix(); }
double vtiv(const Symmetric3& S, const Eigen::Vector3d& v) { return S.vtiv(v); }
Eigen::Matrix3d vxs(const Symmetric3& S, const Eigen::Vector3d& w) { return Symmetric3::vxs(w, S); }
Eigen::Matrix3d svx(const Symmetric3& S, const Eigen::Vector3d& w) { return Symmetric3::svx(w, S); }
void setDiagonal(Symmetric3& S, const Eigen::Vector3d& diag) { S.setDiagonal(diag); }
void fill(Symmetric3& S, double value) { S.fill(value); }
Eigen::Matrix<double, 3, 2> decomposeltI(const Symmetric3& S) { return S.decomposeltI(); }
// Leaves S as it is and returns a new matrix. With R a quarter turn about z and S = diag(1, 2, 3),
// R*S*R' is diag(2, 1, 3): the first two axes trade places.
Symmetric3 rotate(const Symmetric3& S, const Eigen::Matrix3d& R) { return S.rotate(R); }
bool isApprox(const Symmetric3& S, const Symmetric3& other, double prec) { return S.isApprox(other, prec); }
bool isZero(const Symmetric3& S, double prec) { return S.isZero(prec); }

// The inverse and the product are written into the given array and returned as well.
Eigen::Matrix3d inverse(const Symmetric3& S, Matrix3Out res) {
  // Computed in full in a local matrix before res is touched. The returned matrix is a separate
  // copy, so changing it later does not change res, which the caller has to allocate beforehand.
  const Eigen::Matrix3d inv = S.inverse();
  res = inv;
  return inv;
}
Eigen::Vector3d rhsMult(const Symmetric3& S, const Eigen::Vector3d& vin, Vector3Out vout) {
  // Starts uninitialised, as fixed-size Eigen vectors do, and is filled by rhsMult. Because vout
  // is written only once the product is complete, the result stays right even if vin and vout
  // share memory.
  Eigen::Vector3d out;
  Symmetric3::rhsMult(S, vin, out);
  vout = out;
  return out;
}

// A def_visitor lets the whole set of members be attached with a single def call: class_ passes
// itself to visit, which adds to it. The class declaration thus stays separate from the member
// list.
struct Symmetric3Members : bp::def_visitor<Symmetric3Members> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    // Overloads are tried from the last registered to the first, so a constructor call is tested
    // against the copy constructor, then six scalars, a 6-vector, a 3x3 matrix and no arguments.
    // The same holds for + and -, where the Matrix3d operand is tried before the Symmetric3 one. A
    // staticmethod call converts the function registered under that name, so it has to follow the
    // def.
    cl.def(bp::init<>(bp::arg("self"), "Default constructor."))
        .def(bp::init<Eigen::Matrix3d>((bp::arg("self"), bp::arg("I")),
                                       "Initialize from symmetrical matrix I of size 3x3."))
        .def(bp::init<Vector6>((bp::arg("self"), bp::arg("I")), "Initialize from vector I of size 6."))
        .def(bp::init<double, double, double, double, double, double>(
            (bp::arg("self"), bp::arg("a0"), bp::arg("a1"), bp::arg("a2"), bp::arg("a3"), bp::arg("a4"),
             bp::arg("a5")),
            "Initialize from 6 scalar values."))
        .def(bp::init<const Symmetric3&>((bp::arg("self"), bp::arg("other")), "Copy constructor."))
        .def("Zero", &Symmetric3::Zero, "Returns a zero 3x3 matrix.")
        .staticmethod("Zero")
        .def("setZero", &Symmetric3::setZero, bp::arg("self"), "Set all the components of *this to zero.")
        .def("Random", &Symmetric3::Random, "Returns a random symmetric 3x3 matrix.")
        .staticmethod("Random")
        .def("setRandom", &Symmetric3::setRandom, bp::arg("self"), "Set all the components of *this randomly.")
        .def("Identity", &Symmetric3::Identity, "Returns identity matrix.")
        .staticmethod("Identity")
        .def("setIdentity", &Symmetric3::setIdentity, bp::arg("self"), "Set the components of *this to identity.")
        .def(bp::self == bp::self)
        .def(bp::self != bp::self)
        .def("isApprox", &isApprox, (bp::arg("self"), bp::arg("other"), bp::arg("prec") = 1e-12),
             "Returns true if *this is approximately equal to other, within the precision given by prec.")
        .def("isZero", &isZero, (bp::arg("self"), bp::arg("prec") = 1e-12),
             "Returns true if *this is approximately equal to the zero matrix, within the precision given by prec.")
        .def("setDiagonal", &setDiagonal, (bp::arg("self"), bp::arg("diag")), "Set the diagonal elements of 3x3 matrix.")
        .def("inverse", &inverse, (bp::arg("self"), bp::arg("res")), "Invert the symmetrical 3x3 matrix.")
        .def("fill", &fill, (bp::arg("self"), bp::arg("value")))
        .add_property("data", &getData, &setData, "6D vector containing the data of the symmetric 3x3 matrix.")
        .def("matrix", &matrix, bp::arg("self"), "Returns a matrix representation of the data.")
        .def("vtiv", &vtiv, (bp::arg("self"), bp::arg("v")))
        .def("vxs", &vxs, (bp::arg("v"), bp::arg("S3")),
             "Performs the operation \f$ M = [v]_{\times} S_{3} \f$., Apply the cross product of v on each column of S "
             "and return result matrix M.")
        .staticmethod("vxs")
        .def("svx", &svx, (bp::arg("v"), bp::arg("S3")), "Performs the operation \f$ M = S_{3} [v]_{\times} \f$.")
        .staticmethod("svx")
        .def("rhsMult", &rhsMult, (bp::arg("SE3"), bp::arg("vin"), bp::arg("vout")))
        .staticmethod("rhsMult")
        .def(bp::self + bp::self)
        .def(bp::self += bp::self)
        .def(bp::self - bp::self)
        .def(bp::self -= bp::self)
        .def(bp::self *= double())
        .def(bp::self * bp::other<Eigen::Vector3d>())
        .def(bp::self - bp::other<Eigen::Matrix3d>())
        .def(bp::self + bp::other<Eigen::Matrix3d>())
        .def("decomposeltI", &decomposeltI, bp::arg("self"), "Computes L for a symmetric matrix S.")
        .def("rotate", &rotate, (bp::arg("self"), bp::arg("R")), "Computes R*S*R'")
        .def_pickle(Symmetric3Pickle());
  }
};

void exposeSymmetric3Class() {
  // no_init leaves the constructors to Symmetric3Members. Without that visitor the class could not
  // be instantiated from Python by calling it.
  bp::class_<Symmetric3>("Symmetric3", "This class represents symmetric 3x3 matrices.\n\nSupported operations ...",
                         bp::no_init)
      .def(Symmetric3Members())
      .def(defCast<Symmetric3>())
      .def(defCastConstructor<Symmetric3, Symmetric3>())
      .def(defCastConstructor<Symmetric3, Symmetric3>())
      .def(defCopyable<Symmetric3>())
      .def(defPrintable<Symmetric3>());
}

}  // namespace expose_symmetric3

// Calls for the target module to be the current Boost.Python scope, as the classes are placed
// there.
void exposeSymmetric3() {
  using namespace expose_symmetric3;
  // Registered ahead of the vector, so that the element type has its Python class before the
  // vector and its buffer functions refer to it.
  exposeSymmetric3Class();
  exposeStdVector<serialization::StdVecSymmetric3>("StdVec_Symmetric3", "");
  defBufferSerialization<serialization::StdVecSymmetric3>();
}

}  // namespace python
}  // namespace velkor
