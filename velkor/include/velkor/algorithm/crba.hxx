#pragma once
// Composite rigid-body algorithm. The forward pass places the joints; the backward pass, leaves first, forms
// each joint's force set F_i = Ycrb_i S_i, reads the rows M(i, subtree(i)) = S_i^T F, and carries the composite
// inertia and the force columns of the subtree into the parent's frame.

#include <stdexcept>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

template <typename Model, typename Data, typename CV>
struct CrbaLocalForwardStep {
  const Model& model;
  Data& data;
  const CV& q;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      const JointIndex i = jmodel.id();
      jmodel.calc(jdata, q);
      data.liMi[i] = model.jointPlacements[i] * jdata.M;
      data.Ycrb[i] = model.inertias[i];
    }
  }
};

template <typename Model, typename Data>
struct CrbaLocalBackwardStep {
  const Model& model;
  Data& data;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      typedef typename Data::Force Force;
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const int iv = jmodel.idx_v(), nv = jmodel.nv(), nsub = data.nvSubtree[i];
      auto& Fi = data.Fcrb[i];
      // The joint's own force columns: Ycrb S, in the kind's compact form.
      jointCols<NV>(Fi, iv, nv) = data.Ycrb[i] * jdata.S;
      // Its rows against the subtree: S^T F, column by column (no temporary of run-time size).
      for (int c = iv; c < iv + nsub; ++c)
        jointSegment<NV>(data.M.col(c), iv, nv) = jdata.S.transpose() * Force(Fi.col(c));
      const JointIndex parent = model.parents[i];
      if (parent == 0) return;
      data.Ycrb[parent] += data.liMi[i].act(data.Ycrb[i]);
      se3ActOnForceSet(data.liMi[i], Fi.middleCols(iv, nsub), data.Fcrb[parent].middleCols(iv, nsub));
    }
  }
};

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& crbaLocalConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  typedef ModelTpl<Scalar, Options, JointCollectionTpl> Model;
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not equal to model.nq.");
  internal::CrbaLocalForwardStep<Model, Data, ConfigVectorType> forward{model, data, q.derived()};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i)
    internal::visitJointPass(model.joints[i], data.joints[i], forward);
  internal::CrbaLocalBackwardStep<Model, Data> backward{model, data};
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
    internal::visitJointPass(model.joints[i], data.joints[i], backward);
  const Eigen::Index n = std::min(data.M.rows(), data.M.cols());
  data.M.diagonal().head(n) += model.armature.head(n);
  return data.M;
}

}  // namespace velkor
