#pragma once
// Coriolis matrix: a forward pass places every joint in the world, forms its Jacobian columns J = oMi S and
// their time variation dJ = ov x J + oMi dS/dt, and the per-body inertia and inertia variation B; a backward
// pass sums them over each subtree; the projection then reads, for every pair of columns (a of joint ja, b of
// joint jb) on one branch, C(a, b) = J_a^T (Y dJ_b + B J_b) with Y, B the composites of the deeper of the two
// joints' subtrees.

#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

// --- time derivative of the motion subspaces, in the joint's child frame ---------------------------------------

/// Any kind, through the joint variant (the output is taken as a view, so that nested composites do not nest
/// the block types).
template <typename S, int O, template <typename, int> class JC>
inline void motionSubspaceRate(const JointModelTpl<S, O, JC>& jmodel, const JointDataTpl<S, O, JC>& jdata,
                               Eigen::Ref<Eigen::Matrix<S, 6, Eigen::Dynamic, O>> out);

/// The kinds whose subspace is constant in the child frame (their bias acceleration is zero).
template <typename JM, typename JD, typename Out>
inline void motionSubspaceRate(const JM&, const JD&, Out&& out) {
  out.setZero();
}

/// S = (0; A(q)) over the ZYX angle rates: the derivative of A along the rates.
template <typename S, int O, typename Out>
inline void motionSubspaceRate(const JointModelSphericalZYXTpl<S, O>&, const JointDataSphericalZYXTpl<S, O>& jd,
                               Out&& out) {
  using std::cos;
  using std::sin;
  const S s1 = sin(jd.joint_q[1]), c1 = cos(jd.joint_q[1]), s2 = sin(jd.joint_q[2]), c2 = cos(jd.joint_q[2]);
  const S w1 = jd.joint_v[1], w2 = jd.joint_v[2];
  out.setZero();
  out(3, 0) = -c1 * w1;
  out(4, 0) = -s1 * s2 * w1 + c1 * c2 * w2;
  out(5, 0) = -s1 * c2 * w1 - c1 * s2 * w2;
  out(4, 1) = -s2 * w2;
  out(5, 1) = -c2 * w2;
}

/// S = (0; [R2^T axis1, axis2]): only the first column turns, with the second angle.
template <typename S, int O, typename Out>
inline void motionSubspaceRate(const JointModelUniversalTpl<S, O>& jm, const JointDataUniversalTpl<S, O>& jd,
                               Out&& out) {
  using std::cos;
  using std::sin;
  const S s2 = sin(jd.joint_q[1]), c2 = cos(jd.joint_q[1]);
  const S w2 = jd.joint_v[1];
  out.setZero();
  out.col(0).template tail<3>() =
      w2 * (s2 * (jm.axis2.dot(jm.axis1) * jm.axis2 - jm.axis1) + c2 * jm.axis1.cross(jm.axis2));
}

/// A mimic joint: scaling times the rate of the wrapped kind (evaluated at the scaled rates).
template <typename S, int O, template <typename, int> class JC, typename Out>
inline void motionSubspaceRate(const JointModelMimicTpl<S, O, JC>& jm, const JointDataMimicTpl<S, O, JC>& jd,
                               Out&& out) {
  motionSubspaceRate(jm.jmodel, jd.jdata, Eigen::Ref<Eigen::Matrix<S, 6, Eigen::Dynamic, O>>(out));
  out *= jm.scaling();
}

/// A composite: the columns of child k live in the last child's frame, which moves relative to child k with
/// u_k = sum over the later children of their columns times their rates; a column fixed in child k's frame
/// therefore changes as -u_k x column, plus the child's own rate carried into the last frame.
template <typename S, int O, template <typename, int> class JC, typename Out>
inline void motionSubspaceRate(const JointModelCompositeTpl<S, O, JC>& jm, const JointDataCompositeTpl<S, O, JC>& jd,
                               Out&& out) {
  typedef MotionTpl<S, O> Motion;
  typedef Eigen::Matrix<S, 6, 1, O> Vector6;
  const std::size_t n = jm.joints.size();
  Motion u = Motion::Zero();
  for (std::size_t k = n; k-- > 0;) {
    const int col = jm.m_idx_v[k] - jm.m_idx_v[0], nvk = jm.m_nvs[k];
    Eigen::Ref<Eigen::Matrix<S, 6, Eigen::Dynamic, O>> block(out.middleCols(col, nvk));
    motionSubspaceRate(jm.joints[k], jd.joints[k], block);
    for (int c = 0; c < nvk; ++c) {
      const Motion Sc(Vector6(jd.S.matrix().col(col + c)));
      Motion r(Vector6(block.col(c)));
      if (k + 1 < n) r = jd.iMlast[k + 1].actInv(r);
      r -= u.cross(Sc);
      block.col(c) = r.toVector();
    }
    for (int c = 0; c < nvk; ++c) u += Motion(Vector6(jd.S.matrix().col(col + c) * jd.joint_v[col + c]));
  }
}

template <typename S, int O, template <typename, int> class JC>
inline void motionSubspaceRate(const JointModelTpl<S, O, JC>& jmodel, const JointDataTpl<S, O, JC>& jdata,
                               Eigen::Ref<Eigen::Matrix<S, 6, Eigen::Dynamic, O>> out) {
  JointDataTpl<S, O, JC>& jd = const_cast<JointDataTpl<S, O, JC>&>(jdata);
  auto step = [&](const auto& jm, const auto& concrete) { motionSubspaceRate(jm, concrete, out); };
  visitJointPass(jmodel, jd, step);
}

/// B = (v x* I - I v x + (I v) x-bar) / 2, the Christoffel-consistent variation of a body inertia I moving with
/// velocity v (all in one frame): B v = v x* I v and B - dI/dt / 2 is skew-symmetric.
template <typename S, int O, typename M6>
inline void christoffelInertiaVariation(const InertiaTpl<S, O>& I, const MotionTpl<S, O>& v, M6& B) {
  typedef Eigen::Matrix<S, 6, 6, O> Matrix6;
  Matrix6 tmp;
  I.vxi(v, B);
  I.ivx(v, tmp);
  B -= tmp;
  const ForceTpl<S, O> h = I * v;
  const auto hl = skew(h.linear());
  B.template topRightCorner<3, 3>() -= hl;
  B.template bottomLeftCorner<3, 3>() -= hl;
  B.template bottomRightCorner<3, 3>() -= skew(h.angular());
  B *= S(0.5);
}

/// Forward pass of the Coriolis matrix for joint i.
template <typename Model, typename Data, typename CV, typename TV>
struct CoriolisForwardStep {
  const Model& model;
  Data& data;
  const CV& q;
  const TV& v;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    typedef typename Data::Motion Motion;
    typedef Eigen::Matrix<typename Data::Scalar, 6, 1, Data::Options> Vector6;
    jmodel.calc(jdata, q, v);
    const JointIndex i = jmodel.id();
    const JointIndex parent = model.parents[i];
    data.liMi[i] = model.jointPlacements[i] * placementOf(jdata);
    if (parent > 0)
      data.oMi[i] = data.oMi[parent] * data.liMi[i];
    else
      data.oMi[i] = data.liMi[i];
    const auto& oMi = data.oMi[i];
    data.ov[i] = data.ov[parent] + oMi.act(velocityOf(jdata));
    const auto& Sd = jdata.S.matrix();
    const int e = jmodel.idx_vExtended(), ne = jmodel.nvExtended();
    auto J = data.J.middleCols(e, ne);
    auto dJ = data.dJ.middleCols(e, ne);
    motionSubspaceRate(jmodel, jdata, dJ);
    for (int c = 0; c < ne; ++c) {
      J.col(c) = oMi.act(Motion(Vector6(Sd.col(c)))).toVector();
      dJ.col(c) = (oMi.act(Motion(Vector6(dJ.col(c)))) + data.ov[i].cross(Motion(Vector6(J.col(c))))).toVector();
    }
    data.oinertias[i] = oMi.act(model.inertias[i]);
    data.oYcrb[i] = data.oinertias[i];
    christoffelInertiaVariation(data.oinertias[i], data.ov[i], data.B[i]);
  }
};

template <typename S, int O, template <typename, int> class JC>
inline void checkCoriolisData(const ModelTpl<S, O, JC>& model, const DataTpl<S, O, JC>& data) {
  const std::size_t n = std::size_t(model.njoints);
  if (data.joints.size() != n || data.liMi.size() != n || data.oMi.size() != n || data.ov.size() != n ||
      data.oinertias.size() != n || data.oYcrb.size() != n || data.B.size() != n ||
      data.J.cols() != model.nvExtended || data.dJ.cols() != model.nvExtended || data.C.rows() != model.nv ||
      data.C.cols() != model.nv ||
      data.idx_vExtended_to_idx_v_fromRow.size() != std::size_t(model.nvExtended) ||
      model.idx_vExtendeds.size() != n || model.nvExtendeds.size() != n)
    throw std::invalid_argument("The data is not a workspace of this model (its sizes differ from the model's).");
}

/// C from J, dJ and the subtree composites oYcrb, B.
template <typename S, int O, template <typename, int> class JC>
inline void coriolisProjection(const ModelTpl<S, O, JC>& model, DataTpl<S, O, JC>& data) {
  typedef MotionTpl<S, O> Motion;
  typedef Eigen::Matrix<S, 6, 1, O> Vector6;
  const auto& toV = data.idx_vExtended_to_idx_v_fromRow;
  data.C.setZero();
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    const auto& Y = data.oYcrb[i];
    const auto& Bi = data.B[i];
    const int ei = model.idx_vExtendeds[i], nei = model.nvExtendeds[i];
    auto force = [&](int b) -> Vector6 {
      Vector6 f = (Y * Motion(Vector6(data.dJ.col(b)))).toVector();
      f.noalias() += Bi * data.J.col(b);
      return f;
    };
    // Columns of joint i against the rows of joint i and of its ancestors.
    for (int b = ei; b < ei + nei; ++b) {
      const Vector6 f = force(b);
      for (JointIndex j = i; j > 0; j = model.parents[j]) {
        const int ej = model.idx_vExtendeds[j], nej = model.nvExtendeds[j];
        for (int a = ej; a < ej + nej; ++a) data.C(toV[a], toV[b]) += data.J.col(a).dot(f);
      }
    }
    // Columns of the strict ancestors against the rows of joint i.
    for (JointIndex j = model.parents[i]; j > 0; j = model.parents[j]) {
      const int ej = model.idx_vExtendeds[j], nej = model.nvExtendeds[j];
      for (int b = ej; b < ej + nej; ++b) {
        const Vector6 f = force(b);
        for (int a = ei; a < ei + nei; ++a) data.C(toV[a], toV[b]) += data.J.col(a).dot(f);
      }
    }
  }
}

}  // namespace internal

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& computeCoriolisMatrix(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v) {
  typedef ModelTpl<Scalar, Options, JointCollectionTpl> Model;
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType>) {
    return computeCoriolisMatrix(model, data, internal::vectorView(q), internal::vectorView(v));
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
    internal::checkCoriolisData(model, data);
    data.ov[0].setZero();
    data.oYcrb[0].setZero();
    data.B[0].setZero();
    internal::CoriolisForwardStep<Model, Data, ConfigVectorType, TangentVectorType> forward{model, data, q.derived(),
                                                                                            v.derived()};
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i)
      internal::visitJointPass(model.joints[i], data.joints[i], forward);
    for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i) {
      const JointIndex parent = model.parents[i];
      data.oYcrb[parent] += data.oYcrb[i];
      data.B[parent] += data.B[i];
    }
    internal::coriolisProjection(model, data);
    return data.C;
  }
}

}  // namespace impl

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& getCoriolisMatrix(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  internal::checkCoriolisData(model, data);
  bool massive = false;
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) massive = massive || model.inertias[i].mass() > 0;
  if (massive && !(data.oYcrb[0].mass() > 0))
    throw std::invalid_argument(
        "The data holds no state to build the Coriolis matrix from: call computeCoriolisMatrix (or a derivative "
        "algorithm that leaves the same state) first.");
  internal::coriolisProjection(model, data);
  return data.C;
}

}  // namespace velkor
