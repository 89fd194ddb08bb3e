#pragma once
// Three passes. With F the 6 x nv force set of the subtree being finished (Fcrb[0] as scratch), U_i = Yaba_i S_i,
// D_i = S_i^T U_i + armature and P_i the rows of joint i:
//   backward: Minv(i, i) = D_i^-1; Minv(i, subtree \ i) = -D_i^-1 S_i^T F; F += U_i Minv(i, subtree); the
//             reduced inertia Yaba_i - U_i D_i^-1 U_i^T goes to the parent;
//   forward:  Minv(i, i..) -= D_i^-1 U_i^T A_parent, with A_i = S_i Minv(i, i..) + A_parent (Fcrb[i]) the
//             accelerations produced in body i by unit torques on the later coordinates.
// Everything is in the world frame, so nothing is transformed between a joint and its parent.

#include <algorithm>
#include <stdexcept>

#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/macros.hpp"

// The steps are forced inline into the per-kind calls of the passes (one of which is compiled for AVX2 and FMA).

namespace velkor {
namespace internal {

/// The forward step once the joint's calc has run (JointCalcStep, or an earlier algorithm for the variant
/// without a configuration).
template <typename Model, typename Data>
struct MinverseForwardStep {
  const Model& model;
  Data& data;

  template <typename JM, typename JD>
  VELKOR_ALWAYS_INLINE void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      typedef typename Data::SE3 SE3;
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const SE3& oMi = abaWorldPlacementAndSubspace<NV>(model, data, jmodel, jdata);
      ab::actInertiaAndMatrix(oMi, model.inertias[i], data.oYcrb[i], data.oYaba[i]);
    }
  }
};

/// With `ArticulatedKnown`, a backward step of the articulated-body recursion has just run for the joint (U,
/// D^-1, U D^-1 in its data, the reduced inertia handed to the parent): only the rows of Minv and the force set
/// are formed here.
template <typename Model, typename Data, bool ArticulatedKnown = false>
struct MinverseBackwardStep {
  const Model& model;
  Data& data;
  /// Cleared by a joint whose projected inertia has a pivot that is not positive and finite (left alone with
  /// `ArticulatedKnown`: the articulated-body step tests its own).
  mutable bool pivotsPositive = true;

  template <typename JM, typename JD>
  VELKOR_ALWAYS_INLINE void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv(), nsub = data.nvSubtree[i];
      abaShapeJointBlocks(jdata, nv);
      const auto Jc = jointCols<NV>(data.J, iv, nv);
      auto& Y = data.oYaba[i];
      auto& F = data.Fcrb[0];
      if constexpr (!ArticulatedKnown) {
        abaWorldJointInertia<NV>(model, data, jdata, Jc, Y, iv, nv, pivotsPositive);
        if constexpr (NV == Eigen::Dynamic)
          jdata.UDinv.noalias() = jdata.U * jdata.Dinv;
        else
          ab::times6N<NV>(jdata.U, jdata.Dinv, jdata.UDinv);
      }

      auto rows = [&]() {
        if constexpr (NV == Eigen::Dynamic)
          return data.Minv.middleRows(iv, nv);
        else
          return data.Minv.template middleRows<NV>(iv);
      }();
      if constexpr (NV == Eigen::Dynamic)
        rows.middleCols(iv, nv) = jdata.Dinv;
      else
        rows.template middleCols<NV>(iv) = jdata.Dinv;
      if constexpr (NV == Eigen::Dynamic) {
        if (nsub > nv) {
          auto SDinv = jointCols<NV>(data.SDinv, iv, nv);
          SDinv.noalias() = Jc * jdata.Dinv;
          rows.middleCols(iv + nv, nsub - nv).noalias() = -SDinv.transpose() * F.middleCols(iv + nv, nsub - nv);
          if (parent == 0) return;
          F.middleCols(iv, nsub).noalias() += jdata.U * rows.middleCols(iv, nsub);
        } else {
          F.middleCols(iv, nsub).noalias() = jdata.U * rows.middleCols(iv, nsub);
        }
        if (parent == 0 || ArticulatedKnown) return;
        Y.noalias() -= jdata.UDinv * jdata.U.transpose();
        data.oYaba[parent] += Y;
      } else {
        typedef typename Data::Scalar S;
        // Six rows as three pairs: the columns of F, U and S D^-1 are runs of six coefficients.
        ab::SixPairs<S> uc[NV];
        for (int k = 0; k < NV; ++k) uc[k] = ab::columnSix(jdata.U, k);
        if (nsub > nv) {
          auto SDinv = jointCols<NV>(data.SDinv, iv, nv);
          ab::times6N<NV>(Jc, jdata.Dinv, SDinv);
          ab::SixPairs<S> sd[NV];
          for (int k = 0; k < NV; ++k) sd[k] = ab::columnSix(SDinv, k);
          // Column by column of the subtree: Minv(i, subtree \ i) = -(S D^-1)^T F, then (below the root)
          // F += U Minv(i, subtree), the diagonal block's columns included. Two columns at a time where
          // possible: the dot products share one horizontal sum, the rows' entries (adjacent in the row-major
          // Minv) are written as a pair.
          typedef math::PairOf<S> P;
          static_assert(std::decay_t<decltype(data.Minv)>::IsRowMajor, "a row's entries are adjacent");
          const bool carry = parent > 0;
          if (carry)
            for (int c = iv; c < iv + nv; ++c) {
              S* Fp = &F.coeffRef(0, c);
              ab::SixPairs<S> Fc = ab::loadSix(Fp);
              for (int k = 0; k < NV; ++k) ab::addScaledSix(Fc, uc[k], rows.coeff(k, c));
              ab::storeSix(Fp, Fc);
            }
          int c = iv + nv;
          for (; c + 1 < iv + nsub; c += 2) {
            S* Fp = &F.coeffRef(0, c);
            ab::SixPairs<S> Fa = ab::loadSix(Fp), Fb = ab::loadSix(Fp + 6);
            P m[NV];
            for (int k = 0; k < NV; ++k) {
              m[k] = -ab::dotSixTwice(sd[k], Fa, Fb);
              math::storePair(&rows.coeffRef(k, c), m[k]);
            }
            if (!carry) continue;
            for (int k = 0; k < NV; ++k) {
              ab::addScaledSix(Fa, uc[k], m[k][0]);
              ab::addScaledSix(Fb, uc[k], m[k][1]);
            }
            ab::storeSix(Fp, Fa);
            ab::storeSix(Fp + 6, Fb);
          }
          if (c < iv + nsub) {
            S* Fp = &F.coeffRef(0, c);
            ab::SixPairs<S> Fc = ab::loadSix(Fp);
            S m[NV];
            for (int k = 0; k < NV; ++k) rows.coeffRef(k, c) = m[k] = -ab::dotSix(sd[k], Fc);
            if (carry) {
              for (int k = 0; k < NV; ++k) ab::addScaledSix(Fc, uc[k], m[k]);
              ab::storeSix(Fp, Fc);
            }
          }
        } else {
          for (int c = iv; c < iv + nsub; ++c) {
            ab::SixPairs<S> Fc = {};
            for (int k = 0; k < NV; ++k) ab::addScaledSix(Fc, uc[k], rows.coeff(k, c));
            ab::storeSix(&F.coeffRef(0, c), Fc);
          }
        }
        if (parent == 0 || ArticulatedKnown) return;
        ab::subtractOuterAndAdd<NV>(Y, jdata.UDinv, jdata.U, data.oYaba[parent]);
      }
    }
  }
};

template <typename Model, typename Data>
struct MinverseFinalStep {
  const Model& model;
  Data& data;

  template <typename JM, typename JD>
  VELKOR_ALWAYS_INLINE void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv(), rest = model.nv - iv;
      if (rest <= 0) return;
      auto rows = [&]() {
        if constexpr (NV == Eigen::Dynamic)
          return data.Minv.middleRows(iv, nv).middleCols(iv, rest);
        else
          return data.Minv.template middleRows<NV>(iv).middleCols(iv, rest);
      }();
      const auto Jc = jointCols<NV>(data.J, iv, nv);
      // The backward pass wrote the rows' first nsub columns (the subtree's); the others start from zero here.
      const int nsub = std::min(data.nvSubtree[i], rest);
      if constexpr (NV != Eigen::Dynamic) {
        // Column by column of the rows: m -= (U D^-1)^T A_parent, then A_i = S m + A_parent, six rows as three
        // pairs.
        typedef typename Data::Scalar S;
        S* Fi = &data.Fcrb[i].coeffRef(0, iv);
        ab::SixPairs<S> sc[NV];
        for (int k = 0; k < NV; ++k) sc[k] = ab::columnSix(Jc, k);
        if (parent == 0) {
          int c = 0;
          for (; c < nsub; ++c, Fi += 6) {
            ab::SixPairs<S> x = {};
            for (int k = 0; k < NV; ++k) ab::addScaledSix(x, sc[k], rows.coeff(k, c));
            ab::storeSix(Fi, x);
          }
          for (; c < rest; ++c, Fi += 6) {
            for (int k = 0; k < NV; ++k) rows.coeffRef(k, c) = S(0);
            ab::storeSix(Fi, ab::SixPairs<S>{});
          }
          return;
        }
        const S* Fp = &data.Fcrb[parent].coeffRef(0, iv);
        ab::SixPairs<S> ud[NV];
        for (int k = 0; k < NV; ++k) ud[k] = ab::columnSix(jdata.UDinv, k);
        auto column = [&](const int c, const bool written) VELKOR_INLINE_ATTRIBUTE {
          ab::SixPairs<S> x = ab::loadSix(Fp);
          S m[NV];
          for (int k = 0; k < NV; ++k) {
            const S d = ab::dotSix(ud[k], x);
            m[k] = written ? rows.coeff(k, c) - d : -d;
            rows.coeffRef(k, c) = m[k];
          }
          for (int k = 0; k < NV; ++k) ab::addScaledSix(x, sc[k], m[k]);
          ab::storeSix(Fi, x);
        };
        // Two columns at a time: the two dot products share one horizontal sum and the rows' entries, adjacent
        // in the row-major Minv, are read and written as a pair.
        typedef math::PairOf<S> P;
        static_assert(std::decay_t<decltype(data.Minv)>::IsRowMajor, "a row's entries are adjacent");
        auto columnPair = [&](const int c, const bool written) VELKOR_INLINE_ATTRIBUTE {
          ab::SixPairs<S> xa = ab::loadSix(Fp), xb = ab::loadSix(Fp + 6);
          P m[NV];
          for (int k = 0; k < NV; ++k) {
            const P d = ab::dotSixTwice(ud[k], xa, xb);
            S* r = &rows.coeffRef(k, c);
            m[k] = written ? math::loadPair(r) - d : -d;
            math::storePair(r, m[k]);
          }
          for (int k = 0; k < NV; ++k) {
            ab::addScaledSix(xa, sc[k], m[k][0]);
            ab::addScaledSix(xb, sc[k], m[k][1]);
          }
          ab::storeSix(Fi, xa);
          ab::storeSix(Fi + 6, xb);
        };
        int c = 0;
        for (; c + 1 < nsub; c += 2, Fi += 12, Fp += 12) columnPair(c, true);
        if (c < nsub) column(c++, true), Fi += 6, Fp += 6;
        for (; c + 1 < rest; c += 2, Fi += 12, Fp += 12) columnPair(c, false);
        if (c < rest) column(c, false);
      } else {
        rows.rightCols(rest - nsub).setZero();
        auto Fi = data.Fcrb[i].middleCols(iv, rest);
        if (parent > 0) {
          const auto Fp = data.Fcrb[parent].middleCols(iv, rest);
          rows.noalias() -= jdata.UDinv.transpose() * Fp;
          Fi.noalias() = Jc * rows;
          Fi += Fp;
        } else {
          Fi.noalias() = Jc * rows;
        }
      }
    }
  }
};

template <bool WithConfiguration, typename S, int O, template <typename, int> class JC, typename CV>
inline const typename DataTpl<S, O, JC>::RowMatrixXs& minversePasses(const ModelTpl<S, O, JC>& model,
                                                                     DataTpl<S, O, JC>& data, const CV* q) {
  typedef ModelTpl<S, O, JC> Model;
  typedef DataTpl<S, O, JC> Data;
  if (!model.mimicking_joints.empty())
    throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
  MinverseForwardStep<Model, Data> forward{model, data};
  MinverseBackwardStep<Model, Data> backward{model, data};
  MinverseFinalStep<Model, Data> last{model, data};
  runWidestPasses([&](auto wide) {
    enum { W = decltype(wide)::value };
    if constexpr (WithConfiguration) calcJointsAhead<W>(model, data, *q);
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i)
      visitJointPass<W>(model.joints[i], data.joints[i], forward);
    data.Fcrb[0].setZero();
    for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
      visitJointPass<W>(model.joints[i], data.joints[i], backward);
    if (!backward.pivotsPositive) refuseJointInertia<false>(model, data);
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass<W>(model.joints[i], data.joints[i], last);
  });
  return data.Minv;
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::RowMatrixXs& computeMinverse(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The joint configuration vector is not of right size");
  const auto& qv = internal::vectorView(q);
  return internal::minversePasses<true>(model, data, &qv);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::RowMatrixXs& computeMinverse(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options> VectorXs;
  return internal::minversePasses<false>(model, data, static_cast<const VectorXs*>(nullptr));
}

}  // namespace velkor
