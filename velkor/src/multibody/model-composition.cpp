// Composition, reduction and mimic transformation of models for double scalars.
#include "velkor/multibody/model-composition.hpp"

namespace velkor {
template Model appendModel(const Model&, const Model&, FrameIndex, const SE3&);
template Model buildReducedModel(const Model&, const std::vector<JointIndex>&,
                                 const Eigen::MatrixBase<Eigen::VectorXd>&);
template JointIndex findCommonAncestor(const Model&, JointIndex, JointIndex, std::size_t&, std::size_t&);
template void transformJointIntoMimic(const Model&, const JointIndex&, const JointIndex&, const double&,
                                      const double&, Model&);
}  // namespace velkor
