#pragma once
// The main dynamic quantities at (q, v) in one forward and one backward sweep over the tree.

#include <Eigen/Core>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

namespace impl {

/// Fills, at (q, v): data.M (joint-space inertia, armature included: the blocks on and above the diagonal;
/// the strictly lower part is left as it was), data.nle (C(q, v) v + g(q)), data.g (gravity torques), data.J
/// (world joint Jacobians), data.com / data.mass (every subtree; entry 0 the whole model), data.vcom[0],
/// data.Jcom, data.Ag, data.Ig and data.hg (centroidal quantities), data.kinetic_energy and
/// data.potential_energy; also the placements, body velocities (data.v, data.ov), body momenta (data.h,
/// data.oh), joint forces (data.f, data.of, the latter summed over each subtree) and composite inertias
/// (data.oYcrb). Mimic joints add into the coordinates of the joints they follow.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
void computeAllTerms(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                     DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                     const Eigen::MatrixBase<TangentVectorType>& v);

}  // namespace impl

using impl::computeAllTerms;

}  // namespace velkor

#include "velkor/algorithm/compute-all-terms.hxx"

namespace velkor {
extern template void impl::computeAllTerms(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                           const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void impl::computeAllTerms(const Model&, Data&,
                                           const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&,
                                           const Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>>&);
}  // namespace velkor
