/*
 * Turns the RNEA derivative state in data into derivatives of the centroidal momentum and of its
 * rate. computeCentroidalDynamicsDerivatives checks sizes, fills that state and passes on to
 * getCentroidalDynamicsDerivatives, which can also run alone on a state left earlier. There a
 * sweep from the leaves forms the momentum derivatives and corrects the gravity moments about the
 * world origin. The columns are then shifted to the centre of mass, with an extra term in the q
 * derivatives because that point moves with q.
 */
#pragma once
// Definitions of the centroidal derivatives declared in centroidal-derivatives.hpp.

#include "velkor/macros.hpp"

namespace velkor {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getCentroidalDynamicsDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                      DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                      typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dh_dq,
                                      typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_dq,
                                      typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_dv,
                                      typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_da) {
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 6, 1> Vector6;
  typedef typename DataTpl<Scalar, Options, JointCollectionTpl>::Motion Motion;
  typedef typename DataTpl<Scalar, Options, JointCollectionTpl>::Inertia Inertia;
  const int nv = model.nv;
  VELKOR_CHECK_ARGUMENT_SIZE(dhdot_dq.cols(), nv, "dhdot_dq.cols() is different from model.nv");
  VELKOR_CHECK_ARGUMENT_SIZE(dhdot_dv.cols(), nv, "dhdot_dv.cols() is different from model.nv");
  VELKOR_CHECK_ARGUMENT_SIZE(dhdot_da.cols(), nv, "dhdot_da.cols() is different from model.nv");
  // Checked here because shiftForceSetToPoint would refuse a wrong dh_dq only after data and
  // dhdot_dq had been written.
  VELKOR_CHECK_ARGUMENT_SIZE(nv, dh_dq.cols(), "Fin and Fout do not have the same number of columns");
  internal::checkDerivativeWorkspace(model, data);

  // The entries at 0 are sums built below; without the reset a second call would add to the first
  // one's totals.
  data.oh[0].setZero();
  data.of[0].setZero();
  data.oYcrb[0].setZero();
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) data.oh[i] = data.oinertias[i] * data.ov[i];
  // The gravity correction goes into the output, so data.dFdq stays intact for another call.
  dhdot_dq = data.dFdq;
  const Vector3 g = model.gravity.linear();
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i) {
    const JointIndex parent = model.parents[i];
    const Scalar mi = data.oYcrb[i].mass();
    const Vector3& ci = data.oYcrb[i].lever();
    const int col = model.joints[i].idx_v(), nvi = model.joints[i].nv();
    // The RNEA forces hold the gravity wrench of the subtree, whose moment turns with its centre of mass.
    for (int j = col; j < col + nvi; ++j) {
      // u is the velocity of the subtree's centre for a unit speed of column j. Example: u = (1,
      // 0, 0), mi = 2 and g = (0, 0, -9.81) add the moment (0, 19.62, 0).
      const Vector3 u = data.J.col(j).template head<3>() +
                        Vector3(data.J.col(j).template tail<3>()).cross(ci);
      dhdot_dq.col(j).template tail<3>() += u.cross(mi * g);
    }
    data.oh[parent] += data.oh[i];
    // of and oYcrb already hold subtree totals, so only joints attached to 0 are summed; adding
    // deeper ones would count bodies twice.
    if (parent == 0) {
      data.of[0] += data.of[i];
      data.oYcrb[0] += data.oYcrb[i];
    }
    for (int j = col; j < col + nvi; ++j) {
      const Vector6 Jj = data.J.col(j);
      // The first term turns the subtree's momentum with the joint, and the second adds the change
      // of its velocity. Bodies outside the subtree do not depend on this joint, so the column
      // holds for the whole model.
      data.dHdq.col(j) = internal::motionCrossForce(Jj, data.oh[i].toVector()) +
                         (data.oYcrb[i] * Motion(Vector6(data.dVdq.col(j)))).toVector();
    }
  }
  const Vector3 c = data.oYcrb[0].lever();
  const Scalar m = data.oYcrb[0].mass();
  data.com[0] = c;
  data.mass[0] = m;
  // Cancels gravity in the total force, and needs the finished oYcrb[0]. Example: at rest with
  // mass 2, (0, 0, 19.62) plus (0, 0, -19.62) leaves a zero rate.
  data.of[0] += data.oYcrb[0] * model.gravity;
  data.hg.linear() = data.oh[0].linear();
  data.hg.angular() = data.oh[0].angular() - c.cross(data.oh[0].linear());
  data.dhg.linear() = data.of[0].linear();
  data.dhg.angular() = data.of[0].angular() - c.cross(data.of[0].linear());
  // The lever is zero because the reference point is now the centre of mass itself.
  data.Ig = Inertia(m, Vector3::Zero(), data.oYcrb[0].inertia());

  // The move to the centre of mass c depends on q: dc/dq_k = dFda_k.linear / m. Without mass every momentum
  // and force is zero, and so is this term.
  internal::shiftForceSetToPoint<Scalar, Options>(data.dHdq, c, dh_dq);
  internal::shiftForceSetToPoint<Scalar, Options>(dhdot_dq, c, dhdot_dq);
  if (m > Scalar(0)) {
    for (int k = 0; k < nv; ++k) {
      const Vector3 dc = data.dFda.col(k).template head<3>() / m;
      // From the derivative of -c x h, the part -dc x h equals h x dc, hence the order of the
      // factors.
      dh_dq.col(k).template tail<3>() += data.hg.linear().cross(dc);
      // dhg.linear has gravity already removed, matching the corrected moments.
      dhdot_dq.col(k).template tail<3>() += data.dhg.linear().cross(dc);
    }
  }
  // c does not depend on v or a, so the shift alone is enough for these two matrices.
  internal::shiftForceSetToPoint<Scalar, Options>(data.dFdv, c, dhdot_dv);
  // Ag refers to data.Ag, so the shift below fills data.Ag directly.
  typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x Ag(data.Ag);
  internal::shiftForceSetToPoint<Scalar, Options>(data.dFda, c, Ag);
  dhdot_da = data.Ag;
}

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void computeCentroidalDynamicsDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                          const Eigen::MatrixBase<ConfigVectorType>& q,
                                          const Eigen::MatrixBase<TangentVectorType1>& v,
                                          const Eigen::MatrixBase<TangentVectorType2>& a,
                                          typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dh_dq,
                                          typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_dq,
                                          typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_dv,
                                          typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_da) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "The acceleration vector is not of right size");
  internal::checkDerivativeWorkspace(model, data);
  // Output sizes are checked before the RNEA pass, so a wrong one is refused before that work
  // starts.
  for (const auto* out : {&dh_dq, &dhdot_dq, &dhdot_dv, &dhdot_da})
    VELKOR_CHECK_ARGUMENT_SIZE(out->cols(), model.nv, "The output matrix does not have model.nv columns");
  internal::rneaDerivativeState(model, data, ConstVector(q.derived()), ConstVector(v.derived()),
                                ConstVector(a.derived()), static_cast<const ForceVector*>(nullptr), false);
  // Reads the state that the call above has just written, so the order is fixed.
  getCentroidalDynamicsDerivatives(model, data, dh_dq, dhdot_dq, dhdot_dv, dhdot_da);
}

}  // namespace impl
}  // namespace velkor
