// computeAllTerms: the main dynamic quantities in one sweep, with the joint-space inertia completed below the
// diagonal.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/compute-all-terms.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_all_terms {

typedef Eigen::Ref<const Eigen::VectorXd> VectorView;

void computeAllTermsSymmetric(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v) {
  // The library checks the sizes before it writes anything, then overwrites the upper triangle of M (diagonal
  // included); mirroring it completes M. A refused call therefore leaves data.M as it was.
  impl::computeAllTerms(model, data, VectorView(q), VectorView(v));
  data.M.triangularView<Eigen::StrictlyLower>() = data.M.transpose();
}

}  // namespace expose_all_terms

void exposeAllTerms() {
  using namespace expose_all_terms;
  bp::def("computeAllTerms", &computeAllTermsSymmetric, checked_mimic_not_supported<>(),
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Compute all the terms M, non linear effects, center of mass quantities, centroidal quantities and "
          "Jacobians inin the same loop and store the results in data.\nThis algorithm is equivalent to calling:\n"
          "\t- forwardKinematics\n\t- crba\n\t- nonLinearEffects\n\t- computeJointJacobians\n\t- centerOfMass\n"
          "\t- jacobianCenterOfMass\n\t- ccrba\n\t- computeKineticEnergy\n\t- computePotentialEnergy\n\t- "
          "computeGeneralizedGravity\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to "
          "the model\n\tq: the joint configuration vector (size model.nq)\n\tv: the joint velocity vector (size "
          "model.nv)\n");
}

}  // namespace python
}  // namespace velkor
