// The Jacobians of one rigid constraint and of a list of them, from data.oMi and data.J as they stand.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/common/list-write-back.hpp"  // lists of constraint datas are written back
#include "velkor/algorithm/constraint-jacobian.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_constraint_jacobians {

// data is const: nothing is recomputed from a configuration, so the kinematics and joint Jacobians
// must be up to date before the call. cd is mutable and may be written.
Eigen::MatrixXd constraintJacobian(const Model& model, const Data& data, const RigidConstraintModel& cm,
                                   RigidConstraintData& cd) {
  // The callee fills a matrix that is already sized, one row per constraint dimension and one
  // column per velocity variable. Starting from zero means that entries it leaves untouched read
  // as 0 and not as uninitialised memory.
  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(cm.size(), model.nv);
  getConstraintJacobian(model, data, cm, cd, J);
  return J;
}

Eigen::MatrixXd constraintsJacobian(const Model& model, const Data& data, const RigidConstraintModelVector& cms,
                                    RigidConstraintDataVector& cds) {
  // The total height is needed before the matrix can be allocated. Constraints of sizes 6 and 3 on
  // a model with nv = 7 give a 9 x 7 matrix; an empty list gives 0 x 7.
  Eigen::Index rows = 0;
  for (const auto& cm : cms) rows += cm.size();
  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(rows, model.nv);
  getConstraintsJacobian(model, data, cms, cds, J);
  return J;
}

}  // namespace expose_constraint_jacobians

void exposeConstraintJacobians() {
  using namespace expose_constraint_jacobians;
  // One policy object is enough for both functions, as model and data are the first two arguments
  // of each.
  const checked_mimic_not_supported<> refused;
  bp::def("getConstraintJacobian", &constraintJacobian, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("contact_model"), bp::arg("contact_data")),
          "Computes the kinematic Jacobian associatied to a given constraint model.");
  bp::def("getConstraintsJacobian", &constraintsJacobian, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("contact_models"), bp::arg("contact_datas")),
          "Computes the kinematic Jacobian associatied to a given set of constraint models.");
}

}  // namespace python
}  // namespace velkor
