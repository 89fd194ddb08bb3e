#pragma once
// Articulated-body algorithm in three passes over the joints. Pass 1 (root outwards): placements, velocities,
// velocity-product accelerations and bias forces. Pass 2 (leaves inwards): each joint projects its articulated
// inertia Y on its subspace (U = Y S, D = S^T U + armature) and hands Y - U D^-1 U^T and the completed bias
// force to its parent. Pass 3 (root outwards): ddq_i = D^-1 (u_i - U^T a_parent), the body accelerations
// and the force across each joint, IA a + pA from the articulated inertia and bias force of pass 2. Gravity
// enters as an acceleration -g of the root.
//
// Two conventions: LOCAL keeps every body quantity in its own joint frame and carries inertias and forces to
// the parent through liMi; WORLD keeps them in the world frame, where the carry is a plain sum.
//
// The spatial arithmetic of the passes is written out on scalars (extras/articulated-body.hpp) and forced
// inline into the per-kind steps; for the kinds of fixed size the per-joint products below are plain loops
// with compile-time bounds. Each kind's step is reached through one visit of the joint variant per joint and
// pass.

#include <cmath>
#include <stdexcept>
#include <string>

#include <Eigen/Cholesky>

#include "velkor/algorithm/extras/articulated-body.hpp"
#include "velkor/algorithm/extras/joint-inertia-pivots.hpp"
#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/algorithm/extras/placement-views.hpp"
#include "velkor/algorithm/extras/wide-kernels.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/macros.hpp"

// The spatial helpers below are small and called once per joint and pass: inline them into the per-kind
// steps whatever the size of the caller.
#define VELKOR_ABA_INLINE VELKOR_ALWAYS_INLINE
namespace velkor {
namespace internal {

// --- spatial arithmetic on plain blocks ---------------------------------------------------------------------

/// X m for a motion m: (R v + p x R w, R w).
template <typename S, int O>
VELKOR_ABA_INLINE void abaMotionAct(const SE3Tpl<S, O>& X, const MotionTpl<S, O>& m, MotionTpl<S, O>& out) {
  ab::motionAct(X, m, out);
}
/// out += X f for a force f: (R f, R n + p x R f).
template <typename S, int O>
VELKOR_ABA_INLINE void abaForceActAdd(const SE3Tpl<S, O>& X, const ForceTpl<S, O>& f, ForceTpl<S, O>& out) {
  ab::forceActAdd(X, f, out);
}
/// a x b of two motions.
template <typename S, int O>
VELKOR_ABA_INLINE void abaCrossMotion(const MotionTpl<S, O>& a, const MotionTpl<S, O>& b, MotionTpl<S, O>& out) {
  ab::crossMotion(a, b, out);
}
/// out += v x* f, a motion acting on a force.
template <typename S, int O>
VELKOR_ABA_INLINE void abaCrossForceAdd(const MotionTpl<S, O>& v, const ForceTpl<S, O>& f, ForceTpl<S, O>& out) {
  ab::crossForceAdd(v, f, out);
}
/// out = I m for an inertia (mass, lever c, rotational inertia about c): (F, I w + c x F), F = m (v - c x w).
template <typename S, int O>
VELKOR_ABA_INLINE void abaInertiaTimes(const InertiaTpl<S, O>& Y, const MotionTpl<S, O>& m, ForceTpl<S, O>& out) {
  ab::inertiaTimes(Y, m, out);
}
/// The 6x6 matrix of an inertia, exactly symmetric.
template <typename S, int O>
VELKOR_ABA_INLINE void abaInertiaMatrix(const InertiaTpl<S, O>& Y, Eigen::Matrix<S, 6, 6, O>& out) {
  ab::inertiaMatrix(Y, out);
}
/// A joint's compact motion as a plain motion.
template <typename S, int O, typename M>
VELKOR_ABA_INLINE MotionTpl<S, O> abaPlainMotion(const M& m) {
  if constexpr (std::is_same<M, MotionTpl<S, O>>::value)
    return m;
  else if constexpr (std::is_same<M, MotionZeroTpl<S, O>>::value)
    return MotionTpl<S, O>::Zero();
  else
    return m.plain();
}

/// An articulated inertia carried from a joint's frame into its parent's through X = (R, t): X* Y X^-1, added
/// to Z exactly symmetric.
template <typename S, int O>
VELKOR_ABA_INLINE void se3ActOnArticulatedInertiaAdd(const SE3Tpl<S, O>& X, const Eigen::Matrix<S, 6, 6, O>& Y,
                                                     Eigen::Matrix<S, 6, 6, O>& Z) {
  ab::se3ActOnArticulatedInertiaAdd(X, Y, Z);
}

/// liMi = Jp M for a joint's placement Jp in its parent and the joint's own placement M: for a rotation about a
/// coordinate axis two columns of Jp's rotation turn.
template <typename S, int O, typename JD>
VELKOR_ABA_INLINE void abaJointPlacement(const SE3Tpl<S, O>& Jp, const JD& jdata, SE3Tpl<S, O>& liMi) {
  motion_ops::composeJointPlacement(Jp, jdata.M, liMi);
}
/// The same from the view picked for the joint: the axis view writes its elementary rotation and translation.
template <typename S, int K, int O, typename JD>
VELKOR_ABA_INLINE void abaJointPlacement(const placement::Axis<S, K>& X, const SE3Tpl<S, O>&, const JD&,
                                         SE3Tpl<S, O>& liMi) {
  motion_ops::writeAxisPlacement(X, liMi);
}
template <typename S, int O, typename JD>
VELKOR_ABA_INLINE void abaJointPlacement(const placement::Dense<S, O>&, const SE3Tpl<S, O>& Jp, const JD& jdata,
                                         SE3Tpl<S, O>& liMi) {
  abaJointPlacement(Jp, jdata, liMi);
}

/// The world-frame step shared by the articulated-body and inverse-inertia passes, once joint i's calc has
/// run: liMi, oMi and the joint's motion subspace in the world frame (its columns of data.J). Returns oMi.
template <int NV, typename Model, typename Data, typename JM, typename JD>
VELKOR_ABA_INLINE const typename Data::SE3& abaWorldPlacementAndSubspace(const Model& model, Data& data,
                                                                         const JM& jmodel, const JD& jdata) {
  typedef typename Data::SE3 SE3;
  const JointIndex i = jmodel.id();
  const JointIndex parent = model.parents[i];
  const int iv = jmodel.idx_v(), nv = jmodel.nv();
  SE3& liMi = data.liMi[i];
  SE3& oMi = data.oMi[i];
  // Two columns of the parent's rotation turn for oMi when the joint's placement is a pure translation.
  if (parent > 0) {
    withJointPlacementView(jdata, model.jointPlacements[i], liMi, [&](const auto& X) {
      abaJointPlacement(X, model.jointPlacements[i], jdata, liMi);  // the dense view reads liMi
      X.composeAfter(data.oMi[parent], oMi);
    });
  } else {
    abaJointPlacement(model.jointPlacements[i], jdata, liMi);
    oMi = liMi;
  }
  auto Jcols = jointCols<NV>(data.J, iv, nv);
  typedef typename JointTransformOf<JD>::type Transform;
  if constexpr (IsRevoluteTransform<Transform>::value) {
    // A rotation about the coordinate axis K: the column is (p x r, r) with r column K of oMi's rotation,
    // written from scalars (the product of the generic action goes through a temporary that is read back as
    // pairs right after being stored one coefficient at a time).
    enum { K = IsRevoluteTransform<Transform>::Axis };
    typedef typename Data::Scalar S;
    const auto& R = oMi.rotation();
    const S* p = oMi.translation().data();
    const S r0 = R.coeff(0, K), r1 = R.coeff(1, K), r2 = R.coeff(2, K);
    ab::store6(&data.J.coeffRef(0, iv), p[1] * r2 - p[2] * r1, p[2] * r0 - p[0] * r2, p[0] * r1 - p[1] * r0, r0, r1,
               r2);
  } else if constexpr (NV == Eigen::Dynamic) {
    Jcols.template bottomRows<3>().noalias() = oMi.rotation() * jdata.S.matrix().template bottomRows<3>();
    Jcols.template topRows<3>().noalias() = oMi.rotation() * jdata.S.matrix().template topRows<3>();
    for (int k = 0; k < nv; ++k)
      Jcols.col(k).template head<3>() +=
          oMi.translation().cross(Eigen::Matrix<typename Data::Scalar, 3, 1>(Jcols.col(k).template tail<3>()));
  } else {
    Jcols = jdata.S.se3Action(oMi);
  }
  return oMi;
}

/// Dinv = D^-1 for a joint's projected inertia D (symmetric positive definite for a body with mass or an
/// armature). One division for a single coordinate; Gauss-Jordan elimination written out with fixed bounds for
/// other fixed sizes; for a composite, Eigen's factorisation and two triangular solves (D is then destroyed; at
/// most six coordinates factorise in the 6x6 scratch `work`). `ok` is cleared, and nothing else done about it,
/// when a pivot is not positive and finite (for a composite: the factorisation fails or D^-1 has such a
/// diagonal entry); the caller refuses the pass.
template <int NV, typename MD, typename MDinv, typename S, int O>
VELKOR_ABA_INLINE void abaInvertJointInertia(MD& D, MDinv& Dinv, Eigen::Matrix<S, 6, 6, O>& work, bool& ok) {
  if constexpr (NV == 1) {
    Dinv(0, 0) = S(1) / D(0, 0);
    notePivotInverse(ok, Dinv(0, 0));
  } else if constexpr (NV != Eigen::Dynamic) {
    // Gauss-Jordan elimination in place, without pivoting (stable for a symmetric positive definite D), on
    // rows held as pairs for an even size; every loop has a compile-time bound. The upper triangle of the
    // result is written to both triangles, so that Dinv is exactly symmetric.
    typedef math::PairOf<S> P;
    enum { NP = (NV + 1) / 2 };
    P a[NV][NP];
    for (int r = 0; r < NV; ++r)
      for (int j = 0; j < NP; ++j)
        a[r][j] = math::makePair(D(r, 2 * j), 2 * j + 1 < NV ? D(r, 2 * j + 1) : S(0));
    auto at = [&](int r, int c) -> S { return a[r][c / 2][c % 2]; };
    for (int k = 0; k < NV; ++k) {
      const S p = S(1) / at(k, k);
      notePivotInverse(ok, p);
      // Row k becomes row k / pivot, its pivot entry 1 / pivot.
      const P pp = math::makePair(p, p);
      for (int j = 0; j < NP; ++j) a[k][j] = a[k][j] * pp;
      a[k][k / 2] = k % 2 ? math::makePair(a[k][k / 2][0], p) : math::makePair(p, a[k][k / 2][1]);
      for (int r = 0; r < NV; ++r) {
        if (r == k) continue;
        const S f = at(r, k);
        // Row r loses f times the new row k; its entry in column k becomes -f / pivot.
        const P ff = math::makePair(f, f);
        P rk = a[r][k / 2];
        rk = k % 2 ? math::makePair(rk[0], S(0)) : math::makePair(S(0), rk[1]);
        a[r][k / 2] = rk;
        for (int j = 0; j < NP; ++j) a[r][j] = a[r][j] - ff * a[k][j];
      }
    }
    for (int r = 0; r < NV; ++r)
      for (int c = r; c < NV; ++c) {
        const S x = at(r, c);
        Dinv(r, c) = x;
        Dinv(c, r) = x;
      }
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
      ok = ok && llt.info() == Eigen::Success;
    } else {
      Eigen::LLT<Eigen::Ref<typename std::decay<MD>::type>> llt(D);
      llt.solveInPlace(Dinv);
      ok = ok && llt.info() == Eigen::Success;
    }
    // NaN passes the factorisation's test of its pivots.
    for (Eigen::Index k = 0; k < n; ++k) notePivotInverse(ok, Dinv.coeff(k, k));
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

/// The end of a joint's step in the backward pass, once U and D^-1 are known: UDinv = U D^-1 and, below the
/// root, the articulated inertia and the bias force the joint hands to its parent (in its own frame):
/// Y - U D^-1 U^T and f + (Y - U D^-1 U^T) a + U D^-1 u. Written out for the fixed sizes.
template <int NV, typename JD, typename M6, typename F, typename Seg, typename Mo>
VELKOR_ABA_INLINE void abaReduceAndHandOver(JD& jdata, M6& Y, F& f, const Seg& uj, const Mo& a, JointIndex parent) {
  if constexpr (NV == Eigen::Dynamic) {
    jdata.UDinv.noalias() = jdata.U * jdata.Dinv;
    if (parent == 0) return;
    Y.noalias() -= jdata.UDinv * jdata.U.transpose();
    f.toVector().noalias() += Y * a.toVector();
    f.toVector().noalias() += jdata.UDinv * uj;
  } else {
    ab::times6N<NV>(jdata.U, jdata.Dinv, jdata.UDinv);
    if (parent == 0) return;
    ab::subtractOuter<NV>(Y, jdata.UDinv, jdata.U);
    auto* fv = ab::components(f);
    ab::matVecAdd(Y, ab::components(a), fv);
    for (int k = 0; k < NV; ++k)
      for (int r = 0; r < 6; ++r) fv[r] += jdata.UDinv.coeff(r, k) * uj.coeff(k);
  }
}

/// ddq = D^-1 u - (U D^-1)^T a for a joint, a the acceleration its parent gives it (in the frame of the step).
template <int NV, typename JD, typename SegU, typename Mo, typename SegA>
VELKOR_ABA_INLINE void abaJointAcceleration(const JD& jdata, const SegU& u, const Mo& a, SegA&& ddq) {
  if constexpr (NV == Eigen::Dynamic) {
    ddq.noalias() = jdata.Dinv * u;
    ddq.noalias() -= jdata.UDinv.transpose() * a.toVector();
  } else {
    typedef typename std::decay_t<decltype(jdata.Dinv)>::Scalar S;
    const ab::SixPairs<S> av = ab::loadSix(ab::components(a));
    for (int r = 0; r < NV; ++r) {
      S x = S(0);
      for (int k = 0; k < NV; ++k) x += jdata.Dinv.coeff(r, k) * u.coeff(k);
      ddq.coeffRef(r) = x - ab::dotSix(ab::columnSix(jdata.UDinv, r), av);
    }
  }
}

/// For a joint whose world motion subspace is the 6 x NV columns Sw (its columns of data.J) and the articulated
/// inertia Y: U = Y Sw, StU = Sw^T U + armature and Dinv = StU^-1 (StU is kept); `ok` cleared for a pivot that
/// is not positive and finite (abaInvertJointInertia).
template <int NV, typename Model, typename Data, typename JD, typename MS, typename M6>
VELKOR_ABA_INLINE void abaWorldJointInertia(const Model& model, Data& data, JD& jdata, const MS& Sw, const M6& Y,
                                            int iv, int nv, bool& ok) {
  typedef typename Data::Scalar S;
  if constexpr (NV == Eigen::Dynamic) {
    jdata.U.noalias() = Y * Sw;
    jdata.StU.noalias() = Sw.transpose() * jdata.U;
  } else {
    // Column c of U is Y's columns weighted by column c of Sw, six rows as three pairs.
    ab::SixPairs<S> u[NV], sw[NV];
    for (int c = 0; c < NV; ++c) {
      sw[c] = ab::columnSix(Sw, c);
      u[c] = {};
      for (int k = 0; k < 6; ++k) ab::addScaledSix(u[c], ab::columnSix(Y, k), Sw.coeff(k, c));
      for (int r = 0; r < 6; ++r) jdata.U.coeffRef(r, c) = u[c].p[r / 2][r % 2];
    }
    for (int c = 0; c < NV; ++c)
      for (int r = 0; r < NV; ++r) jdata.StU.coeffRef(r, c) = ab::dotSix(sw[r], u[c]);
  }
  jdata.StU.diagonal() += jointSegment<NV>(model.armature, iv, nv);
  if constexpr (NV == Eigen::Dynamic) {
    abaInvertJointInertia<NV>(jdata.StU, jdata.Dinv, data.work6x6_0, ok);
    // The factorisation above worked on a copy for n <= 6; keep StU = S^T U + armature in any case.
    if (nv > 6) {
      jdata.StU.noalias() = Sw.transpose() * jdata.U;
      jdata.StU.diagonal() += model.armature.segment(iv, nv);
    }
  } else {
    typename AbaJointMatrices<JD>::MatrixD D = jdata.StU;
    abaInvertJointInertia<NV>(D, jdata.Dinv, data.work6x6_0, ok);
  }
}

// --- local convention ---------------------------------------------------------------------------------------

template <typename Model, typename Data, typename CV, typename TV, typename ForceVector>
struct AbaLocalPass1Step {
  const Model& model;
  Data& data;
  const CV& q;
  const TV& v;
  const ForceVector* fext;

  template <typename JM, typename JD>
  VELKOR_ABA_INLINE void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      typedef typename Data::Motion Motion;
      typedef typename Data::SE3 SE3;
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      jmodel.calc(jdata, q, v);
      SE3& liMi = data.liMi[i];
      withJointPlacementView(jdata, model.jointPlacements[i], liMi, [&](const auto& X) {
        // The dense view reads liMi, written first.
        abaJointPlacement(X, model.jointPlacements[i], jdata, liMi);
        // Gravity in the body's frame, R^T g, carried from the parent's: pass 3 adds it to the body's
        // acceleration with the gravity field to give the acceleration without it. Kept in data.a[i] meanwhile.
        {
          typedef typename Data::Scalar S;
          S g[3];
          X.rotT(parent > 0 ? data.a[parent].toVector().data() : model.gravity.toVector().data(), g);
          S* ai = data.a[i].toVector().data();
          math::storePair(ai, g[0], g[1]);
          ai[2] = g[2];
        }
        Motion& vi = data.v[i];
        Motion& ci = data.a_gf[i];
        typedef std::decay_t<decltype(jdata.v)> JointVelocity;
        if constexpr (IsRevoluteMotion<JointVelocity>::value) {
          // About axis k: v_J = w e_k (angular) and the bias is zero; v_i x v_J touches two entries per half.
          enum { k = IsRevoluteMotion<JointVelocity>::Axis, k1 = (k + 1) % 3, k2 = (k + 2) % 3 };
          typedef typename Data::Scalar S;
          const S w = jdata.v.angularRate();
          S x[6] = {S(0), S(0), S(0), S(0), S(0), S(0)};
          if (parent > 0) placement::motionActInv(X, data.v[parent].toVector().data(), x);
          x[3 + k] += w;
          S c[6] = {S(0), S(0), S(0), S(0), S(0), S(0)};
          c[k1] = x[k2] * w;
          c[k2] = -x[k1] * w;
          c[3 + k1] = x[3 + k2] * w;
          c[3 + k2] = -x[3 + k1] * w;
          ab::store6(vi.toVector().data(), x[0], x[1], x[2], x[3], x[4], x[5]);
          ab::store6(ci.toVector().data(), c[0], c[1], c[2], c[3], c[4], c[5]);
        } else {
          const Motion vJ = abaPlainMotion<typename Data::Scalar, Data::Options>(jdata.v);
          vi = vJ;
          if (parent > 0) placement::motionActInv<true>(X, data.v[parent], vi);
          abaCrossMotion(vi, vJ, ci);
          addMotion(ci, jdata.c);
        }
      });
      const auto& Y = model.inertias[i];
      const Motion& vi = data.v[i];
      abaInertiaMatrix(Y, data.Yaba[i]);
      abaInertiaTimes(Y, vi, data.h[i]);
      ab::crossForceAdd<typename Data::Scalar, false>(ab::components(vi), ab::components(data.h[i]),
                                                      ab::components(data.f[i]));
      if (fext) {
        const auto* fe = (*fext)[i].toVector().data();
        ab::add6(data.f[i].toVector().data(), -fe[0], -fe[1], -fe[2], -fe[3], -fe[4], -fe[5]);
      }
    }
  }
};

template <typename Model, typename Data, int Wide = kBaselinePasses>
struct AbaLocalPass2Step {
  const Model& model;
  Data& data;
  /// Cleared by a joint whose projected inertia has a pivot that is not positive and finite.
  mutable bool pivotsPositive = true;

  /// The step of a joint rotating about a coordinate axis, whose subspace is the unit column c: U is column c
  /// of Y and D a scalar.
  template <int c, typename JD>
  VELKOR_ABA_INLINE void reduceAxisRotation(JD& jdata, JointIndex i, JointIndex parent, int iv) const {
    typedef typename Data::Scalar S;
    auto& Y = data.Yaba[i];
    S* fv = data.f[i].toVector().data();
    S U[6], UD[6];
    for (int r = 0; r < 6; ++r) U[r] = Y.coeff(r, c);
    const S Dinv = S(1) / (U[c] + model.armature.coeff(iv));
    notePivotInverse(pivotsPositive, Dinv);
    const S u = data.u.coeff(iv) - fv[c];
    data.u.coeffRef(iv) = u;
    jdata.Dinv.coeffRef(0, 0) = Dinv;
    for (int r = 0; r < 6; ++r) {
      UD[r] = U[r] * Dinv;
      jdata.U.coeffRef(r, 0) = U[r];
      jdata.UDinv.coeffRef(r, 0) = UD[r];
    }
    if (parent == 0) return;
    const S* a = data.a_gf[i].toVector().data();
#if VELKOR_WIDE_PASSES
    if constexpr (Wide && std::is_same<S, double>::value) {
      withJointPlacementView(jdata, model.jointPlacements[i], data.liMi[i], [&](const auto& X) {
        enum { K = c - 3 };
        double* Z = data.Yaba[parent].data();
        auto reduce = [&](const auto& act) VELKOR_INLINE_ATTRIBUTE {
          wideCall<Wide, &wide::axisReduceAndTransport<K, std::decay_t<decltype(act)>>>(Y.data(), fv, a, Dinv, u,
                                                                                        act, Z);
        };
        if constexpr (IsAxisView<std::decay_t<decltype(X)>>::value) {
          if (X.t[0] == S(0) && X.t[1] == S(0) && X.t[2] == S(0))
            reduce(wide::AxisRowAction<K, false>{X.c, X.s, X.t});
          else
            reduce(wide::AxisRowAction<K, true>{X.c, X.s, X.t});
        } else {
          static_assert(!std::decay_t<decltype(X.R)>::IsRowMajor, "the kernel reads the rotation by columns");
          reduce(wide::DenseRowAction{X.R.data(), X.t});
        }
        placement::forceActAdd(X, data.f[i], data.f[parent]);
      });
      return;
    }
#endif
    // Y - U D^-1 U^T and the bias force f + (Y - U D^-1 U^T) a + U D^-1 u handed to the parent.
    // Two rows at a time. Y is exactly symmetric, so its k-th column is the k-th run of six coefficients in
    // either storage order.
    typedef math::PairOf<S> P;
    const P ud[3] = {math::makePair(UD[0], UD[1]), math::makePair(UD[2], UD[3]), math::makePair(UD[4], UD[5])};
    const P uu = math::makePair(u, u);
    P fa[3];
    for (int j = 0; j < 3; ++j) fa[j] = math::loadPair(fv + 2 * j) + ud[j] * uu;
    S* y = Y.data();
    for (int k = 0; k < 6; ++k) {
      const P uk = math::makePair(U[k], U[k]), ak = math::makePair(a[k], a[k]);
      for (int j = 0; j < 3; ++j) {
        const P yk = math::loadPair(y + 6 * k + 2 * j) - ud[j] * uk;
        math::storePair(y + 6 * k + 2 * j, yk);
        // a is the velocity product of a rotation about the joint's own axis: zero about and along it.
        if (k != c && k != c - 3) fa[j] += yk * ak;
      }
    }
    for (int j = 0; j < 3; ++j) math::storePair(fv + 2 * j, fa[j]);
    withJointPlacementView(jdata, model.jointPlacements[i], data.liMi[i], [&](const auto& X) {
      placement::inertiaTransportAdd(X, Y, data.Yaba[parent]);
      placement::forceActAdd(X, data.f[i], data.f[parent]);
    });
  }

  template <typename JM, typename JD>
  VELKOR_ABA_INLINE void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      typedef typename AbaJointMatrices<JD>::MatrixD MatrixD;
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv();
      typedef typename JointTransformOf<JD>::type JointTransform;
      if constexpr (IsRevoluteTransform<JointTransform>::value) {
        reduceAxisRotation<IsRevoluteTransform<JointTransform>::Axis + 3>(jdata, i, parent, iv);
        return;
      }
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
        abaInvertJointInertia<NV>(jdata.StU, jdata.Dinv, data.work6x6_0, pivotsPositive);
        // The factorisation above worked on a copy for n <= 6; keep StU = S^T U + armature in any case.
        if (nv > 6) {
          jdata.StU.noalias() = jdata.S.matrix().transpose() * jdata.U;
          jdata.StU.diagonal() += model.armature.segment(iv, nv);
        }
      } else {
        MatrixD D = jdata.S.transpose() * jdata.U;
        D.diagonal() += jointSegment<NV>(model.armature, iv, nv);
        if constexpr (NV > 1) jdata.StU = D;
        abaInvertJointInertia<NV>(D, jdata.Dinv, data.work6x6_0, pivotsPositive);
      }
      abaReduceAndHandOver<NV>(jdata, Y, f, uj, data.a_gf[i], parent);
      if (parent == 0) return;
      withJointPlacementView(jdata, model.jointPlacements[i], data.liMi[i], [&](const auto& X) {
        placement::inertiaTransportAdd(X, Y, data.Yaba[parent]);
        placement::forceActAdd(X, f, data.f[parent]);
      });
    }
  }
};

template <typename Model, typename Data>
struct AbaLocalPass3Step {
  const Model& model;
  Data& data;

  template <typename JM, typename JD>
  VELKOR_ABA_INLINE void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv();
      typedef typename Data::Scalar S;
      // The parent's acceleration in this joint's frame, then the body's: ai = X^-1 a_parent + c + S ddq.
      typename Data::Motion xa, ai;
      withJointPlacementView(jdata, model.jointPlacements[i], data.liMi[i],
                             [&](const auto& X) { placement::motionActInv<false>(X, data.a_gf[parent], xa); });
      ai = xa;
      addMotion(ai, data.a_gf[i]);
      auto ddq = jointSegment<NV>(data.ddq, iv, nv);
      abaJointAcceleration<NV>(jdata, jointSegment<NV>(data.u, iv, nv), ai, ddq);
      if constexpr (NV == Eigen::Dynamic)
        ai.toVector().noalias() += jdata.S.matrix() * ddq;
      else
        addMotion(ai, jdata.S * ddq);
      const S* x = ai.toVector().data();
      ab::store6(data.a_gf[i].toVector().data(), x[0], x[1], x[2], x[3], x[4], x[5]);
      {
        // Pass 1 left gravity in this body's frame in a[i].
        S* a = data.a[i].toVector().data();
        ab::store6(a, x[0] + a[0], x[1] + a[1], x[2] + a[2], x[3], x[4], x[5]);
      }
      // The force across the joint from the articulated inertia: f_i = IA_i a_i + pA_i. Below the root pass 2
      // left the reduced pair Ia = IA - U D^-1 U^T and pa = pA + Ia c + U D^-1 u, for which f_i = Ia X^-1
      // a_parent + pa; at the root it left IA and pA themselves. The universe receives its children's forces.
      S* f = data.f[i].toVector().data();
      ab::matVecAdd(data.Yaba[i], (parent > 0 ? xa : ai).toVector().data(), f);
      if (parent == 0)
        withJointPlacementView(jdata, model.jointPlacements[i], data.liMi[i],
                               [&](const auto& X) { placement::forceActAdd(X, data.f[i], data.f[0]); });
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
  AbaLocalPass3Step<Model, Data> pass3{model, data};
  // In three copies (the AVX-512 one some 8 % faster than the AVX2 one on the sample humanoid).
  runWidestPasses<kAvx512Passes>([&](auto wide) {
    enum { W = decltype(wide)::value };
    AbaLocalPass2Step<Model, Data, W> pass2{model, data};
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass<W>(model.joints[i], data.joints[i], pass1);
    for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
      visitJointPass<W>(model.joints[i], data.joints[i], pass2);
    if (!pass2.pivotsPositive) refuseJointInertia<true>(model, data);
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass<W>(model.joints[i], data.joints[i], pass3);
  });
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
  void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      typedef typename Data::Motion Motion;
      typedef typename Data::SE3 SE3;
      typedef typename Data::Force Force;
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      jmodel.calc(jdata, q, v);
      const SE3& oMi = abaWorldPlacementAndSubspace<NV>(model, data, jmodel, jdata);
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
      ab::actInertiaAndMatrix(oMi, model.inertias[i], data.oYcrb[i], data.oYaba[i]);
      data.oinertias[i] = data.oYcrb[i];
      abaInertiaTimes(data.oYcrb[i], ovi, data.oh[i]);
      Force& ofi = data.of[i];
      ab::crossForceAdd<typename Data::Scalar, false>(ab::components(ovi), ab::components(data.oh[i]),
                                                      ab::components(ofi));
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
  /// Cleared by a joint whose projected inertia has a pivot that is not positive and finite.
  mutable bool pivotsPositive = true;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv();
      abaShapeJointBlocks(jdata, nv);
      const auto Sw = jointCols<NV>(data.J, iv, nv);
      auto& Y = data.oYaba[i];
      auto& f = data.of[i];
      auto uj = jointSegment<NV>(data.u, iv, nv);
      uj.noalias() -= Sw.transpose() * f.toVector();
      abaWorldJointInertia<NV>(model, data, jdata, Sw, Y, iv, nv, pivotsPositive);
      abaReduceAndHandOver<NV>(jdata, Y, f, uj, data.oa_gf[i], parent);
      if (parent == 0) return;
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
  void operator()(const JM& jmodel, JD& jdata) const {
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
      abaJointAcceleration<NV>(jdata, jointSegment<NV>(data.u, iv, nv), ai, ddq);
      if constexpr (NV == Eigen::Dynamic) {
        ai.toVector().noalias() += Sw * ddq;
      } else {
        for (int c = 0; c < NV; ++c)
          for (int r = 0; r < 6; ++r) ai.toVector().coeffRef(r) += Sw.coeff(r, c) * ddq.coeff(c);
      }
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
  if (!pass2.pivotsPositive) refuseJointInertia<false>(model, data);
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
  const Eigen::LLT<typename DataTpl<S, O, JC>::MatrixXs> llt(data.M);
  bool ok = llt.info() == Eigen::Success;
  for (int k = 0; k < model.nv; ++k) notePivotInverse(ok, S(1) / llt.matrixLLT().coeff(k, k));
  if (!ok) refuseInertiaMatrix(data.M);
  data.ddq = llt.solve(data.u);
  const VectorXs ddq = data.ddq;
  if (fext)
    rnea(model, data, qs, vs, ddq, forces);
  else
    rnea(model, data, qs, vs, ddq);
  return data.ddq;
}

/// The entry points' body once their vectors are views: the argument check, then the passes of the convention
/// (fext null for none), or the mimic joints' path.
template <bool Local, typename S, int O, template <typename, int> class JC, typename Q, typename V, typename T,
          typename ForceVector>
inline const typename DataTpl<S, O, JC>::VectorXs& abaEntry(const ModelTpl<S, O, JC>& model, DataTpl<S, O, JC>& data,
                                                           const Q& q, const V& v, const T& tau,
                                                           const ForceVector* fext) {
  const std::size_t nfext = fext ? fext->size() : 0;
  abaCheckArguments(model, q.size(), v.size(), tau.size(), fext ? &nfext : nullptr, Local);
  if (!model.mimicking_joints.empty()) return abaWithMimicJoints(model, data, q, v, tau, fext);
  if constexpr (Local)
    return abaLocalPasses(model, data, q, v, tau, fext);
  else
    return abaWorldPasses(model, data, q, v, tau, fext);
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaLocalConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType1, TangentVectorType2>) {
    return abaLocalConvention(model, data, internal::vectorView(q), internal::vectorView(v), internal::vectorView(tau));
  } else {
    typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
    return internal::abaEntry<true>(model, data, q.derived(), v.derived(), tau.derived(),
                                       static_cast<const ForceVector*>(nullptr));
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaLocalConventionWithExternalForces(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType1, TangentVectorType2>) {
    return abaLocalConventionWithExternalForces(model, data, internal::vectorView(q), internal::vectorView(v),
                                                internal::vectorView(tau), fext);
  } else {
    return internal::abaEntry<true>(model, data, q.derived(), v.derived(), tau.derived(), &fext);
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaWorldConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType1, TangentVectorType2>) {
    return abaWorldConvention(model, data, internal::vectorView(q), internal::vectorView(v), internal::vectorView(tau));
  } else {
    typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
    return internal::abaEntry<false>(model, data, q.derived(), v.derived(), tau.derived(),
                                       static_cast<const ForceVector*>(nullptr));
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaWorldConventionWithExternalForces(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType1, TangentVectorType2>) {
    return abaWorldConventionWithExternalForces(model, data, internal::vectorView(q), internal::vectorView(v),
                                                internal::vectorView(tau), fext);
  } else {
    return internal::abaEntry<false>(model, data, q.derived(), v.derived(), tau.derived(), &fext);
  }
}

}  // namespace velkor
