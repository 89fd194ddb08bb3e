// LieGroup members of the integration family: results are new arrays sized by the group; the library checks
// the sizes of the arguments and the argument position. In the forms with a matrix and an integer, the
// integer's value is not read: standing after the matrix it asks for Jin * J, before it for J * Jin.
#include "bindings/velkor/lie-groups/lie-group-members.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {

typedef CartesianProductOperationVariant LieGroup;
typedef Eigen::VectorXd VectorXd;
typedef Eigen::MatrixXd MatrixXd;

VectorXd integrate(const LieGroup& lg, const VectorXd& q, const VectorXd& v) {
  VectorXd res(lg.nq());
  lg.integrate(q, v, res);
  return res;
}

MatrixXd dIntegrate(const LieGroup& lg, const VectorXd& q, const VectorXd& v, const ArgumentPosition arg) {
  MatrixXd J(lg.nv(), lg.nv());
  lg.dIntegrate(q, v, J, arg, ASSIGN);
  return J;
}

template <ArgumentPosition arg>
MatrixXd dIntegrateAt(const LieGroup& lg, const VectorXd& q, const VectorXd& v) {
  return dIntegrate(lg, q, v, arg);
}

/// Jin J.
template <ArgumentPosition arg>
MatrixXd dIntegrateOnTheRight(const LieGroup& lg, const VectorXd& q, const VectorXd& v, const MatrixXd& Jin, int) {
  MatrixXd Jout(Jin.rows(), Jin.cols());
  lg.applyIntegrationJacobian(q, v, Jin, Jout, false, arg, ASSIGN);
  return Jout;
}

/// J Jin.
template <ArgumentPosition arg>
MatrixXd dIntegrateOnTheLeft(const LieGroup& lg, const VectorXd& q, const VectorXd& v, int, const MatrixXd& Jin) {
  MatrixXd Jout(Jin.rows(), Jin.cols());
  lg.applyIntegrationJacobian(q, v, Jin, Jout, true, arg, ASSIGN);
  return Jout;
}

MatrixXd dIntegrateTransport(const LieGroup& lg, const VectorXd& q, const VectorXd& v, const MatrixXd& Jin,
                             const ArgumentPosition arg) {
  MatrixXd Jout(lg.nv(), Jin.cols());
  lg.dIntegrateTransport(q, v, Jin, Jout, arg);
  return Jout;
}

}  // namespace

void defLieGroupIntegrationMembers(LieGroupClass& cl) {
  cl.def("integrate", &integrate)
      .def("dIntegrate", &dIntegrate)
      .def("dIntegrate_dq", &dIntegrateAt<ARG0>)
      .def("dIntegrate_dq", &dIntegrateOnTheRight<ARG0>)
      .def("dIntegrate_dq", &dIntegrateOnTheLeft<ARG0>)
      .def("dIntegrate_dv", &dIntegrateAt<ARG1>)
      .def("dIntegrate_dv", &dIntegrateOnTheRight<ARG1>)
      .def("dIntegrate_dv", &dIntegrateOnTheLeft<ARG1>)
      .def("dIntegrateTransport", &dIntegrateTransport);
}

}  // namespace python
}  // namespace velkor
