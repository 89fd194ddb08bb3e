// LieGroup members of the difference family, interpolation, sampling, distances and normalisation. Results
// are new arrays sized by the group; the library checks the sizes of the arguments and the argument
// position. In the dDifference forms with a matrix and an integer, the integer's value is not read: standing
// after the matrix it asks for Jin * J, before it for J * Jin.
#include "bindings/velkor/lie-groups/lie-group-members.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {

typedef CartesianProductOperationVariant LieGroup;
typedef Eigen::VectorXd VectorXd;
typedef Eigen::MatrixXd MatrixXd;

VectorXd difference(const LieGroup& lg, const VectorXd& q0, const VectorXd& q1) {
  VectorXd res(lg.nv());
  lg.difference(q0, q1, res);
  return res;
}

MatrixXd dDifference(const LieGroup& lg, const VectorXd& q0, const VectorXd& q1, const ArgumentPosition arg) {
  MatrixXd J(lg.nv(), lg.nv());
  lg.dDifference(q0, q1, J, arg);
  return J;
}

/// Jin J.
MatrixXd dDifferenceOnTheRight(const LieGroup& lg, const VectorXd& q0, const VectorXd& q1, const ArgumentPosition arg,
                               const MatrixXd& Jin, int) {
  MatrixXd Jout(Jin.rows(), Jin.cols());
  lg.dDifference(q0, q1, Jin, Jout, false, arg, ASSIGN);
  return Jout;
}

/// J Jin.
MatrixXd dDifferenceOnTheLeft(const LieGroup& lg, const VectorXd& q0, const VectorXd& q1, const ArgumentPosition arg,
                              int, const MatrixXd& Jin) {
  MatrixXd Jout(Jin.rows(), Jin.cols());
  lg.dDifference(q0, q1, Jin, Jout, true, arg, ASSIGN);
  return Jout;
}

VectorXd interpolate(const LieGroup& lg, const VectorXd& q0, const VectorXd& q1, const double u) {
  VectorXd res(lg.nq());
  lg.interpolate(q0, q1, u, res);
  return res;
}

VectorXd random(const LieGroup& lg) { return lg.random(); }

VectorXd randomConfiguration(const LieGroup& lg, const VectorXd& lower, const VectorXd& upper) {
  return lg.randomConfiguration(lower, upper);
}

double distance(const LieGroup& lg, const VectorXd& q0, const VectorXd& q1) { return lg.distance(q0, q1); }

double squaredDistance(const LieGroup& lg, const VectorXd& q0, const VectorXd& q1) {
  return lg.squaredDistance(q0, q1);
}

/// Rewrites the caller's array in place.
void normalize(const LieGroup& lg, Eigen::Ref<VectorXd> q) { lg.normalize(q); }

}  // namespace

void defLieGroupDifferenceMembers(LieGroupClass& cl) {
  cl.def("difference", &difference)
      .def("dDifference", &dDifference)
      .def("dDifference", &dDifferenceOnTheRight)
      .def("dDifference", &dDifferenceOnTheLeft)
      .def("interpolate", &interpolate)
      .def("random", &random)
      .def("randomConfiguration", &randomConfiguration)
      .def("distance", &distance)
      .def("squaredDistance", &squaredDistance)
      .def("normalize", &normalize);
}

}  // namespace python
}  // namespace velkor
