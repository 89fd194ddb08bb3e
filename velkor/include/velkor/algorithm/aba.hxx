#pragma once
// Articulated-body algorithm in three passes over the joints. Pass 1 (root outwards): placements, velocities,
// velocity-product accelerations and bias forces. Pass 2 (leaves inwards): each joint projects its articulated
// inertia Y on its subspace (U = Y S, D = S^T U + armature) and hands Y - U D^-1 U^T and the completed bias
// force to its parent. Pass 3 (root outwards): ddq_i = D^-1 (u_i - U^T a_parent) and the body accelerations.
// Gravity enters as an acceleration -g of the root.
//
// Two conventions: LOCAL keeps every body quantity in its own joint frame and carries inertias and forces to
// the parent through liMi; WORLD keeps them in the world frame, where the carry is a plain sum.
//
// The spatial arithmetic of the passes is written out here on fixed-size blocks so that it inlines into the
// per-kind steps; each kind's step is reached through one visit of the joint variant per joint and pass.

#include <stdexcept>
#include <string>

#include <Eigen/Cholesky>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/macros.hpp"

#if defined(__GNUC__)
// The per-kind steps inline everything they call (the spatial arithmetic and the fixed-size products): the
// translation unit instantiates every kind in every pass, and past the compiler's growth limits even the
// smallest block operations would otherwise stay calls.
#define VELKOR_ABA_STEP __attribute__((flatten))
#else
#define VELKOR_ABA_STEP
#endif

namespace velkor {
namespace internal {

// --- spatial arithmetic on plain blocks ---------------------------------------------------------------------

/// X^-1 m for a motion m: (R^T (v - p x w), R^T w).
template <typename S, int O>
inline void abaMotionActInv(const SE3Tpl<S, O>& X, const MotionTpl<S, O>& m, MotionTpl<S, O>& out) {
  const Eigen::Matrix<S, 3, 1, O> lin = m.linear() - X.translation().cross(m.angular());
  out.linear().noalias() = X.rotation().transpose() * lin;
  out.angular().noalias() = X.rotation().transpose() * m.angular();
}
/// out += X^-1 m.
template <typename S, int O>
inline void abaMotionActInvAdd(const SE3Tpl<S, O>& X, const MotionTpl<S, O>& m, MotionTpl<S, O>& out) {
  const Eigen::Matrix<S, 3, 1, O> lin = m.linear() - X.translation().cross(m.angular());
  out.linear().noalias() += X.rotation().transpose() * lin;
  out.angular().noalias() += X.rotation().transpose() * m.angular();
}
/// X m for a motion m: (R v + p x R w, R w).
template <typename S, int O>
inline void abaMotionAct(const SE3Tpl<S, O>& X, const MotionTpl<S, O>& m, MotionTpl<S, O>& out) {
  out.angular().noalias() = X.rotation() * m.angular();
  out.linear().noalias() = X.rotation() * m.linear();
  out.linear() += X.translation().cross(out.angular());
}
/// out += X f for a force f: (R f, R n + p x R f).
template <typename S, int O>
inline void abaForceActAdd(const SE3Tpl<S, O>& X, const ForceTpl<S, O>& f, ForceTpl<S, O>& out) {
  const Eigen::Matrix<S, 3, 1, O> lin = X.rotation() * f.linear();
  out.linear() += lin;
  out.angular().noalias() += X.rotation() * f.angular();
  out.angular() += X.translation().cross(lin);
}
/// a x b of two motions.
template <typename S, int O>
inline void abaCrossMotion(const MotionTpl<S, O>& a, const MotionTpl<S, O>& b, MotionTpl<S, O>& out) {
  out.linear() = a.angular().cross(b.linear()) + a.linear().cross(b.angular());
  out.angular() = a.angular().cross(b.angular());
}
/// out += v x* f, a motion acting on a force.
template <typename S, int O>
inline void abaCrossForceAdd(const MotionTpl<S, O>& v, const ForceTpl<S, O>& f, ForceTpl<S, O>& out) {
  out.linear() += v.angular().cross(f.linear());
  out.angular() += v.angular().cross(f.angular()) + v.linear().cross(f.linear());
}
/// out = I m for an inertia (mass, lever c, rotational inertia about c): (F, I w + c x F), F = m (v - c x w).
template <typename S, int O>
inline void abaInertiaTimes(const InertiaTpl<S, O>& Y, const MotionTpl<S, O>& m, ForceTpl<S, O>& out) {
  const auto& c = Y.lever();
  out.linear() = Y.mass() * (m.linear() - c.cross(m.angular()));
  const auto& I = Y.inertia().data();  // xx, xy, yy, xz, yz, zz
  const auto& w = m.angular();
  out.angular() << I[0] * w[0] + I[1] * w[1] + I[3] * w[2], I[1] * w[0] + I[2] * w[1] + I[4] * w[2],
      I[3] * w[0] + I[4] * w[1] + I[5] * w[2];
  out.angular() += c.cross(out.linear());
}
/// The 6x6 matrix of an inertia, exactly symmetric.
template <typename S, int O>
inline void abaInertiaMatrix(const InertiaTpl<S, O>& Y, Eigen::Matrix<S, 6, 6, O>& out) {
  const S m = Y.mass();
  const auto& c = Y.lever();
  const auto& I = Y.inertia().data();
  const S mcx = m * c[0], mcy = m * c[1], mcz = m * c[2];
  out.template topLeftCorner<3, 3>().setZero();
  out.template topLeftCorner<3, 3>().diagonal().setConstant(m);
  // m [c]x (bottom left) and its transpose -m [c]x (top right).
  out(3, 0) = S(0), out(3, 1) = -mcz, out(3, 2) = mcy;
  out(4, 0) = mcz, out(4, 1) = S(0), out(4, 2) = -mcx;
  out(5, 0) = -mcy, out(5, 1) = mcx, out(5, 2) = S(0);
  out.template topRightCorner<3, 3>() = out.template bottomLeftCorner<3, 3>().transpose();
  // I - m [c]x [c]x.
  out(3, 3) = I[0] + mcy * c[1] + mcz * c[2];
  out(4, 4) = I[2] + mcx * c[0] + mcz * c[2];
  out(5, 5) = I[5] + mcx * c[0] + mcy * c[1];
  out(3, 4) = out(4, 3) = I[1] - mcx * c[1];
  out(3, 5) = out(5, 3) = I[3] - mcx * c[2];
  out(4, 5) = out(5, 4) = I[4] - mcy * c[2];
}
/// out = a b of two placements.
template <typename S, int O>
inline void abaCompose(const SE3Tpl<S, O>& a, const SE3Tpl<S, O>& b, SE3Tpl<S, O>& out) {
  out.rotation().noalias() = a.rotation() * b.rotation();
  out.translation().noalias() = a.rotation() * b.translation();
  out.translation() += a.translation();
}
/// A joint's compact motion as a plain motion.
template <typename S, int O, typename M>
inline MotionTpl<S, O> abaPlainMotion(const M& m) {
  if constexpr (std::is_same<M, MotionTpl<S, O>>::value)
    return m;
  else if constexpr (std::is_same<M, MotionZeroTpl<S, O>>::value)
    return MotionTpl<S, O>::Zero();
  else
    return m.plain();
}

/// An articulated inertia carried from a joint's frame into its parent's through X = (R, t): X* Y X^-1, read
/// from the top-left, top-right and bottom-right blocks of Y, so that the result is exactly symmetric in its
/// off-diagonal blocks.
template <typename S, int O, typename M6>
inline void se3ActOnArticulatedInertiaAdd(const SE3Tpl<S, O>& X, const M6& Y, Eigen::Matrix<S, 6, 6, O>& Z) {
  typedef Eigen::Matrix<S, 3, 3, O> Matrix3;
  const Matrix3& R = X.rotation();
  const auto& t = X.translation();
  Matrix3 tx;
  tx << S(0), -t[2], t[1], t[2], S(0), -t[0], -t[1], t[0], S(0);
  Matrix3 tmp;
  tmp.noalias() = R * Y.template topLeftCorner<3, 3>();
  Matrix3 A1;
  A1.noalias() = tmp * R.transpose();
  tmp.noalias() = R * Y.template topRightCorner<3, 3>();
  Matrix3 B1;
  B1.noalias() = tmp * R.transpose();
  tmp.noalias() = R * Y.template bottomRightCorner<3, 3>();
  Matrix3 D1;
  D1.noalias() = tmp * R.transpose();
  D1.noalias() -= B1.transpose() * tx;
  Matrix3 C1 = B1.transpose();
  C1.noalias() += tx * A1;
  D1.noalias() += tx * C1.transpose();
  Z.template topLeftCorner<3, 3>() += A1;
  Z.template bottomLeftCorner<3, 3>() += C1;
  Z.template topRightCorner<3, 3>() += C1.transpose();
  Z.template bottomRightCorner<3, 3>() += D1;
}

/// Dinv = D^-1 for a joint's projected inertia D (symmetric positive definite for a body with mass or an
/// armature). One division for a single coordinate; otherwise a Cholesky factorisation of D and two triangular
/// solves. D is destroyed. A composite of at most six coordinates factorises in the 6x6 scratch `work`.
template <int NV, typename MD, typename MDinv, typename S, int O>
inline void abaInvertJointInertia(MD& D, MDinv& Dinv, Eigen::Matrix<S, 6, 6, O>& work) {
  if constexpr (NV == 1) {
    Dinv(0, 0) = S(1) / D(0, 0);
  } else if constexpr (NV != Eigen::Dynamic) {
    Dinv.setIdentity();
    Eigen::LLT<Eigen::Ref<MD>> llt(D);
    llt.solveInPlace(Dinv);
  } else {
    const Eigen::Index n = D.rows();
    Dinv.setIdentity(n, n);
    if (n == 0) return;
    if (n <= 6) {
      auto block = work.topLeftCorner(n, n);
      block = D;
      typedef Eigen::Matrix<S, Eigen::Dynamic, Eigen::Dynamic, O> MatrixXs;
      Eigen::Ref<MatrixXs, 0, Eigen::OuterStride<>> ref(block);
      Eigen::LLT<Eigen::Ref<MatrixXs, 0, Eigen::OuterStride<>>> llt(ref);
      llt.solveInPlace(Dinv);
    } else {
      Eigen::LLT<Eigen::Ref<typename std::decay<MD>::type>> llt(D);
      llt.solveInPlace(Dinv);
    }
  }
}

/// Makes a composite's articulated-body blocks the shape of its subspace (a composite data made for another
/// composite) so that the products below stay within bounds; a no-op when the shapes already match.
template <typename JD>
inline void abaShapeJointBlocks(JD& jdata, int nv) {
  if constexpr (JointDataNV<JD>::value == Eigen::Dynamic) {
    if (jdata.U.cols() != nv) jdata.U.resize(6, nv);
    if (jdata.UDinv.cols() != nv) jdata.UDinv.resize(6, nv);
    if (jdata.Dinv.rows() != nv || jdata.Dinv.cols() != nv) jdata.Dinv.resize(nv, nv);
    if (jdata.StU.rows() != nv || jdata.StU.cols() != nv) jdata.StU.resize(nv, nv);
  }
}

template <typename JD>
struct AbaJointMatrices {
  enum { NV = JointDataNV<JD>::value };
  typedef std::decay_t<decltype(std::declval<JD>().Dinv)> MatrixD;
};

// --- local convention ---------------------------------------------------------------------------------------

template <typename Model, typename Data, typename CV, typename TV, typename ForceVector>
struct AbaLocalPass1Step {
  const Model& model;
  Data& data;
  const CV& q;
  const TV& v;
  const ForceVector* fext;

  template <typename JM, typename JD>
  VELKOR_ABA_STEP void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      typedef typename Data::Motion Motion;
      typedef typename Data::SE3 SE3;
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      jmodel.calc(jdata, q, v);
      const SE3 Mj = jdata.M;
      SE3& liMi = data.liMi[i];
      abaCompose(model.jointPlacements[i], Mj, liMi);
      // The world placement too, so that the accelerations without gravity below use this configuration.
      if (parent > 0)
        abaCompose(data.oMi[parent], liMi, data.oMi[i]);
      else
        data.oMi[i] = liMi;
      const Motion vJ = abaPlainMotion<typename Data::Scalar, Data::Options>(jdata.v);
      Motion& vi = data.v[i];
      vi = vJ;
      if (parent > 0) abaMotionActInvAdd(liMi, data.v[parent], vi);
      abaCrossMotion(vi, vJ, data.a_gf[i]);
      addMotion(data.a_gf[i], jdata.c);
      const auto& Y = model.inertias[i];
      abaInertiaMatrix(Y, data.Yaba[i]);
      abaInertiaTimes(Y, vi, data.h[i]);
      data.f[i].setZero();
      abaCrossForceAdd(vi, data.h[i], data.f[i]);
      if (fext) data.f[i] -= (*fext)[i];
    }
  }
};

template <typename Model, typename Data>
struct AbaLocalPass2Step {
  const Model& model;
  Data& data;

  template <typename JM, typename JD>
  VELKOR_ABA_STEP void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      typedef typename AbaJointMatrices<JD>::MatrixD MatrixD;
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv();
      abaShapeJointBlocks(jdata, nv);
      auto& Y = data.Yaba[i];
      auto& f = data.f[i];
      auto uj = jointSegment<NV>(data.u, iv, nv);
      if constexpr (NV == Eigen::Dynamic) {
        uj.noalias() -= jdata.S.matrix().transpose() * f.toVector();
        jdata.U.noalias() = Y * jdata.S.matrix();
      } else {
        uj.noalias() -= jdata.S.transpose() * f;
        jdata.U.noalias() = Y * jdata.S;
      }
      if constexpr (NV == Eigen::Dynamic) {
        jdata.StU.noalias() = jdata.S.matrix().transpose() * jdata.U;
        jdata.StU.diagonal() += model.armature.segment(iv, nv);
        abaInvertJointInertia<NV>(jdata.StU, jdata.Dinv, data.work6x6_0);
        // The factorisation above worked on a copy for n <= 6; keep StU = S^T U + armature in any case.
        if (nv > 6) {
          jdata.StU.noalias() = jdata.S.matrix().transpose() * jdata.U;
          jdata.StU.diagonal() += model.armature.segment(iv, nv);
        }
      } else {
        MatrixD D = jdata.S.transpose() * jdata.U;
        D.diagonal() += jointSegment<NV>(model.armature, iv, nv);
        if constexpr (NV > 1) jdata.StU = D;
        abaInvertJointInertia<NV>(D, jdata.Dinv, data.work6x6_0);
      }
      jdata.UDinv.noalias() = jdata.U * jdata.Dinv;
      if (parent == 0) return;

      Y.noalias() -= jdata.UDinv * jdata.U.transpose();
      f.toVector().noalias() += Y * data.a_gf[i].toVector();
      f.toVector().noalias() += jdata.UDinv * uj;
      se3ActOnArticulatedInertiaAdd(data.liMi[i], Y, data.Yaba[parent]);
      abaForceActAdd(data.liMi[i], f, data.f[parent]);
    }
  }
};

template <typename Model, typename Data>
struct AbaLocalPass3Step {
  const Model& model;
  Data& data;

  template <typename JM, typename JD>
  VELKOR_ABA_STEP void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv();
      auto& ai = data.a_gf[i];
      abaMotionActInvAdd(data.liMi[i], data.a_gf[parent], ai);
      auto ddq = jointSegment<NV>(data.ddq, iv, nv);
      ddq.noalias() = jdata.Dinv * jointSegment<NV>(data.u, iv, nv);
      ddq.noalias() -= jdata.UDinv.transpose() * ai.toVector();
      if constexpr (NV == Eigen::Dynamic)
        ai.toVector().noalias() += jdata.S.matrix() * ddq;
      else
        addMotion(ai, jdata.S * ddq);
      data.a[i] = ai;
      data.a[i].linear().noalias() += data.oMi[i].rotation().transpose() * model.gravity.linear();
      abaInertiaTimes(model.inertias[i], ai, data.f[i]);
      abaCrossForceAdd(data.v[i], data.h[i], data.f[i]);
    }
  }
};

template <typename S, int O, template <typename, int> class JC, typename CV, typename TV, typename TT,
          typename ForceVector>
inline const typename DataTpl<S, O, JC>::VectorXs& abaLocalPasses(const ModelTpl<S, O, JC>& model,
                                                                  DataTpl<S, O, JC>& data, const CV& q, const TV& v,
                                                                  const TT& tau, const ForceVector* fext) {
  typedef ModelTpl<S, O, JC> Model;
  typedef DataTpl<S, O, JC> Data;
  data.v[0].setZero();
  data.a_gf[0] = -model.gravity;
  data.f[0].setZero();
  data.u = tau;

  AbaLocalPass1Step<Model, Data, CV, TV, ForceVector> pass1{model, data, q, v, fext};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass(model.joints[i], data.joints[i], pass1);
  AbaLocalPass2Step<Model, Data> pass2{model, data};
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
    visitJointPass(model.joints[i], data.joints[i], pass2);
  AbaLocalPass3Step<Model, Data> pass3{model, data};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass(model.joints[i], data.joints[i], pass3);
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
    abaForceActAdd(data.liMi[i], data.f[i], data.f[model.parents[i]]);
  return data.ddq;
}

// --- world convention ---------------------------------------------------------------------------------------

template <typename Model, typename Data, typename CV, typename TV, typename ForceVector>
struct AbaWorldPass1Step {
  const Model& model;
  Data& data;
  const CV& q;
  const TV& v;
  const ForceVector* fext;

  template <typename JM, typename JD>
  VELKOR_ABA_STEP void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      typedef typename Data::Motion Motion;
      typedef typename Data::SE3 SE3;
      typedef typename Data::Force Force;
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv();
      jmodel.calc(jdata, q, v);
      const SE3 Mj = jdata.M;
      abaCompose(model.jointPlacements[i], Mj, data.liMi[i]);
      SE3& oMi = data.oMi[i];
      if (parent > 0)
        abaCompose(data.oMi[parent], data.liMi[i], oMi);
      else
        oMi = data.liMi[i];
      auto Jcols = jointCols<NV>(data.J, iv, nv);
      if constexpr (NV == Eigen::Dynamic) {
        Jcols.template bottomRows<3>().noalias() = oMi.rotation() * jdata.S.matrix().template bottomRows<3>();
        Jcols.template topRows<3>().noalias() = oMi.rotation() * jdata.S.matrix().template topRows<3>();
        for (int k = 0; k < nv; ++k)
          Jcols.col(k).template head<3>() +=
              oMi.translation().cross(Eigen::Matrix<typename Data::Scalar, 3, 1>(Jcols.col(k).template tail<3>()));
      } else {
        Jcols = jdata.S.se3Action(oMi);
      }
      Motion& ovi = data.ov[i];
      abaMotionAct(oMi, abaPlainMotion<typename Data::Scalar, Data::Options>(jdata.v), ovi);
      if (parent > 0) ovi += data.ov[parent];
      Motion& oa = data.oa_gf[i];
      if constexpr (std::is_same<std::decay_t<decltype(jdata.c)>, MotionZeroTpl<typename Data::Scalar, Data::Options>>::value)
        oa.setZero();
      else
        abaMotionAct(oMi, abaPlainMotion<typename Data::Scalar, Data::Options>(jdata.c), oa);
      if (parent > 0) {
        Motion cross;
        abaCrossMotion(data.ov[parent], ovi, cross);
        oa += cross;
      }
      data.oYcrb[i] = oMi.act(model.inertias[i]);
      data.oinertias[i] = data.oYcrb[i];
      abaInertiaMatrix(data.oYcrb[i], data.oYaba[i]);
      abaInertiaTimes(data.oYcrb[i], ovi, data.oh[i]);
      Force& ofi = data.of[i];
      ofi.setZero();
      abaCrossForceAdd(ovi, data.oh[i], ofi);
      if (fext) {
        Force moved = Force::Zero();
        abaForceActAdd(oMi, (*fext)[i], moved);
        ofi -= moved;
      }
    }
  }
};

template <typename Model, typename Data>
struct AbaWorldPass2Step {
  const Model& model;
  Data& data;

  template <typename JM, typename JD>
  VELKOR_ABA_STEP void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      typedef typename AbaJointMatrices<JD>::MatrixD MatrixD;
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv();
      abaShapeJointBlocks(jdata, nv);
      const auto Sw = jointCols<NV>(data.J, iv, nv);
      auto& Y = data.oYaba[i];
      auto& f = data.of[i];
      auto uj = jointSegment<NV>(data.u, iv, nv);
      uj.noalias() -= Sw.transpose() * f.toVector();
      jdata.U.noalias() = Y * Sw;
      jdata.StU.noalias() = Sw.transpose() * jdata.U;
      jdata.StU.diagonal() += jointSegment<NV>(model.armature, iv, nv);
      if constexpr (NV == Eigen::Dynamic) {
        abaInvertJointInertia<NV>(jdata.StU, jdata.Dinv, data.work6x6_0);
        if (nv > 6) {
          jdata.StU.noalias() = Sw.transpose() * jdata.U;
          jdata.StU.diagonal() += model.armature.segment(iv, nv);
        }
      } else {
        MatrixD D = jdata.StU;
        abaInvertJointInertia<NV>(D, jdata.Dinv, data.work6x6_0);
      }
      jdata.UDinv.noalias() = jdata.U * jdata.Dinv;
      if (parent == 0) return;

      Y.noalias() -= jdata.UDinv * jdata.U.transpose();
      f.toVector().noalias() += Y * data.oa_gf[i].toVector();
      f.toVector().noalias() += jdata.UDinv * uj;
      data.oYaba[parent] += Y;
      data.of[parent] += f;
    }
  }
};

template <typename Model, typename Data>
struct AbaWorldPass3Step {
  const Model& model;
  Data& data;

  template <typename JM, typename JD>
  VELKOR_ABA_STEP void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv();
      const auto Sw = jointCols<NV>(data.J, iv, nv);
      auto& ai = data.oa_gf[i];
      ai += data.oa_gf[parent];
      auto ddq = jointSegment<NV>(data.ddq, iv, nv);
      ddq.noalias() = jdata.Dinv * jointSegment<NV>(data.u, iv, nv);
      ddq.noalias() -= jdata.UDinv.transpose() * ai.toVector();
      ai.toVector().noalias() += Sw * ddq;
      data.oa[i] = ai + model.gravity;
      abaInertiaTimes(data.oinertias[i], ai, data.of[i]);
      abaCrossForceAdd(data.ov[i], data.oh[i], data.of[i]);
    }
  }
};

template <typename S, int O, template <typename, int> class JC, typename CV, typename TV, typename TT,
          typename ForceVector>
inline const typename DataTpl<S, O, JC>::VectorXs& abaWorldPasses(const ModelTpl<S, O, JC>& model,
                                                                  DataTpl<S, O, JC>& data, const CV& q, const TV& v,
                                                                  const TT& tau, const ForceVector* fext) {
  typedef ModelTpl<S, O, JC> Model;
  typedef DataTpl<S, O, JC> Data;
  data.oa_gf[0] = -model.gravity;
  data.of[0].setZero();
  data.u = tau;

  AbaWorldPass1Step<Model, Data, CV, TV, ForceVector> pass1{model, data, q, v, fext};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass(model.joints[i], data.joints[i], pass1);
  AbaWorldPass2Step<Model, Data> pass2{model, data};
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
    visitJointPass(model.joints[i], data.joints[i], pass2);
  AbaWorldPass3Step<Model, Data> pass3{model, data};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass(model.joints[i], data.joints[i], pass3);
  // Every body's force, in the world frame, completed with its subtree's: of[i] = oMi[i] f[i] of the local run.
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i) data.of[model.parents[i]] += data.of[i];
  return data.ddq;
}

/// The checks shared by every entry, in order: sizes of q, v, tau (framed message in the local convention,
/// the bare hint in the world one), then the external forces (one per joint at least). Nothing is written
/// before they pass.
template <typename S, int O, template <typename, int> class JC>
inline void abaCheckArguments(const ModelTpl<S, O, JC>& model, Eigen::Index nq, Eigen::Index nv, Eigen::Index ntau,
                              const std::size_t* nfext, bool framed) {
  const struct {
    Eigen::Index size, expected;
    const char* hint;
  } checks[] = {{nq, model.nq, "The joint configuration vector is not of right size"},
                {nv, model.nv, "The joint velocity vector is not of right size"},
                {ntau, model.nv, "The joint torque vector is not of right size"}};
  for (const auto& c : checks) {
    if (c.size == c.expected) continue;
    if (framed) throw std::invalid_argument(argumentSizeMessage(c.expected, c.size, c.hint));
    throw std::invalid_argument(c.hint);
  }
  if (nfext && *nfext < std::size_t(model.njoints)) {
    const char* hint = "The external force vector must hold one force per joint";
    if (framed) throw std::invalid_argument(argumentSizeMessage(model.njoints, *nfext, hint));
    throw std::invalid_argument(hint);
  }
}

/// Forward dynamics of a model with mimic joints. A mimic joint ties its coordinates to the joint it mimics,
/// which couples branches of the tree: the recursion above cannot reduce such a system exactly. The reduced
/// joint-space inertia is formed column by column from inverse dynamics (M e_k = rnea(q, 0, e_k) - g(q), left
/// in data.M) and M ddq = tau - nle is solved by Cholesky; a last inverse-dynamics pass at the accelerations
/// found leaves the body velocities, accelerations and forces of this motion in the local-frame members.
/// This path allocates; models without mimic joints never take it.
template <typename S, int O, template <typename, int> class JC, typename CV, typename TV, typename TT,
          typename ForceVector>
inline const typename DataTpl<S, O, JC>::VectorXs& abaWithMimicJoints(const ModelTpl<S, O, JC>& model,
                                                                      DataTpl<S, O, JC>& data, const CV& q,
                                                                      const TV& v, const TT& tau,
                                                                      const ForceVector* fext) {
  typedef typename DataTpl<S, O, JC>::VectorXs VectorXs;
  const VectorXs qs = q, vs = v, taus = tau;
  const VectorXs zero = VectorXs::Zero(model.nv);
  VectorXs e = zero;
  const VectorXs gravity = rnea(model, data, qs, zero, zero);
  for (int k = 0; k < model.nv; ++k) {
    e[k] = S(1);
    data.M.col(k) = rnea(model, data, qs, zero, e) - gravity;
    e[k] = S(0);
  }
  ForceVector forces;
  if (fext) forces.assign(fext->begin(), fext->begin() + model.njoints);
  const VectorXs nle = fext ? VectorXs(rnea(model, data, qs, vs, zero, forces)) : VectorXs(rnea(model, data, qs, vs, zero));
  data.u = taus - nle;
  data.ddq = data.M.llt().solve(data.u);
  const VectorXs ddq = data.ddq;
  if (fext)
    rnea(model, data, qs, vs, ddq, forces);
  else
    rnea(model, data, qs, vs, ddq);
  return data.ddq;
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaLocalConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau) {
  internal::abaCheckArguments(model, q.size(), v.size(), tau.size(), nullptr, true);
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  if (!model.mimicking_joints.empty())
    return internal::abaWithMimicJoints(model, data, q.derived(), v.derived(), tau.derived(),
                                        static_cast<const ForceVector*>(nullptr));
  return internal::abaLocalPasses(model, data, q.derived(), v.derived(), tau.derived(),
                                  static_cast<const ForceVector*>(nullptr));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaLocalConventionWithExternalForces(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext) {
  const std::size_t nfext = fext.size();
  internal::abaCheckArguments(model, q.size(), v.size(), tau.size(), &nfext, true);
  if (!model.mimicking_joints.empty())
    return internal::abaWithMimicJoints(model, data, q.derived(), v.derived(), tau.derived(), &fext);
  return internal::abaLocalPasses(model, data, q.derived(), v.derived(), tau.derived(), &fext);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaWorldConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau) {
  internal::abaCheckArguments(model, q.size(), v.size(), tau.size(), nullptr, false);
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  if (!model.mimicking_joints.empty())
    return internal::abaWithMimicJoints(model, data, q.derived(), v.derived(), tau.derived(),
                                        static_cast<const ForceVector*>(nullptr));
  return internal::abaWorldPasses(model, data, q.derived(), v.derived(), tau.derived(),
                                  static_cast<const ForceVector*>(nullptr));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaWorldConventionWithExternalForces(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext) {
  const std::size_t nfext = fext.size();
  internal::abaCheckArguments(model, q.size(), v.size(), tau.size(), &nfext, false);
  if (!model.mimicking_joints.empty())
    return internal::abaWithMimicJoints(model, data, q.derived(), v.derived(), tau.derived(), &fext);
  return internal::abaWorldPasses(model, data, q.derived(), v.derived(), tau.derived(), &fext);
}

}  // namespace velkor
