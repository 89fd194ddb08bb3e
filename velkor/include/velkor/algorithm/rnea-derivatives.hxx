#pragma once
// Definitions of the RNEA derivatives declared in rnea-derivatives.hpp.

#include <algorithm>
#include <type_traits>

#include "velkor/algorithm/extras/mirror-triangle.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// Whether the joint holds a chain of bodies (its columns do not all turn about one body): Euler angles,
/// universal and composite joints.
template <typename S, int O, template <typename, int> class JC>
inline bool isBodyChain(const JointModelTpl<S, O, JC>& jmodel) {
  return boost::apply_visitor(
      [](const auto& j) {
        typedef std::decay_t<decltype(j)> JM;
        return std::is_same<JM, JointModelSphericalZYXTpl<S, O>>::value ||
               std::is_same<JM, JointModelUniversalTpl<S, O>>::value || IsCompositeJoint<JM>::value;
      },
      jmodel.toVariant());
}

/// Whether the joint's column t1 lies strictly before its column t2 in its chain of bodies (columns of one
/// body are not ordered), both counted from the joint's first column.
template <typename S, int O, template <typename, int> class JC>
inline bool chainPrecedes(const JointModelTpl<S, O, JC>& jmodel, const int t1, const int t2) {
  return boost::apply_visitor(
      [&](const auto& j) -> bool {
        typedef std::decay_t<decltype(j)> JM;
        if constexpr (std::is_same<JM, JointModelSphericalZYXTpl<S, O>>::value ||
                      std::is_same<JM, JointModelUniversalTpl<S, O>>::value) {
          return t1 < t2;
        } else if constexpr (IsCompositeJoint<JM>::value) {
          auto child = [&](int t) {
            std::size_t s = 0;
            while (s + 1 < j.joints.size() && j.m_idx_v[s + 1] - j.m_idx_v[0] <= t) ++s;
            return s;
          };
          const std::size_t s1 = child(t1), s2 = child(t2);
          if (s1 != s2) return s1 < s2;
          const int offset = j.m_idx_v[s1] - j.m_idx_v[0];
          return chainPrecedes<S, O, JC>(j.joints[s1], t1 - offset, t2 - offset);
        } else {
          return false;
        }
      },
      jmodel.toVariant());
}

/// An inertia (mass m, centre c, rotational inertia I_C about c: the six coefficients of its lower triangle, row
/// by row) in plain scalars, and the spatial products of a column's terms written coefficient by coefficient.
/// Built of fixed-size Eigen temporaries, the cross products went through single coefficients in memory that
/// the following vector operations read back whole, each read waiting on the stores before it.
template <typename S>
struct InertiaCoefficients {
  S m, c[3], I[6];
  template <int O>
  explicit VELKOR_ALWAYS_INLINE InertiaCoefficients(const InertiaTpl<S, O>& Y) : m(Y.mass()) {
    for (int k = 0; k < 3; ++k) c[k] = Y.lever()[k];
    for (int k = 0; k < 6; ++k) I[k] = Y.inertia().data()[k];
  }
  /// f = Y x for a motion x at the origin (linear part first): (m (v - c x w), I_C w + c x f_lin).
  VELKOR_ALWAYS_INLINE void apply(const S* x, S* f) const {
    const S w0 = x[3], w1 = x[4], w2 = x[5];
    const S l0 = m * (x[0] - (c[1] * w2 - c[2] * w1));
    const S l1 = m * (x[1] - (c[2] * w0 - c[0] * w2));
    const S l2 = m * (x[2] - (c[0] * w1 - c[1] * w0));
    f[0] = l0;
    f[1] = l1;
    f[2] = l2;
    f[3] = I[0] * w0 + I[1] * w1 + I[3] * w2 + (c[1] * l2 - c[2] * l1);
    f[4] = I[1] * w0 + I[2] * w1 + I[4] * w2 + (c[2] * l0 - c[0] * l2);
    f[5] = I[3] * w0 + I[4] * w1 + I[5] * w2 + (c[0] * l1 - c[1] * l0);
  }
};

/// r += a x* f for a motion a and a force f (6 coefficients each, linear part first): (a_w x f_l, a_v x f_l +
/// a_w x f_a).
template <typename S>
VELKOR_ALWAYS_INLINE void addMotionCrossForce(const S* a, const S* f, S* r) {
  r[0] += a[4] * f[2] - a[5] * f[1];
  r[1] += a[5] * f[0] - a[3] * f[2];
  r[2] += a[3] * f[1] - a[4] * f[0];
  r[3] += a[1] * f[2] - a[2] * f[1] + a[4] * f[5] - a[5] * f[4];
  r[4] += a[2] * f[0] - a[0] * f[2] + a[5] * f[3] - a[3] * f[5];
  r[5] += a[0] * f[1] - a[1] * f[0] + a[3] * f[4] - a[4] * f[3];
}

/// B of one body (world frame), written into B: with I its inertia about the world origin (mass m, centre c,
/// rotational inertia Ib about the origin), (v, w) its velocity and (hl, ha) = I (v, w) its momentum, 2 B
/// reduces to [[0, -2 [hl]], [0, Bw]], Bw = -m (c v^T + v c^T - 2 (v.c) E) + [w] Ib - Ib [w] - [ha]: it acts on
/// the angular part of a motion only.
template <typename S, typename M6>
VELKOR_ALWAYS_INLINE void bodyInertiaVariation(const InertiaCoefficients<S>& Y, const S* nu, const S* h, M6& B) {
  const S m = Y.m;
  const S* c = Y.c;
  const S* v = nu;
  const S* w = nu + 3;
  // Ib = I_C + m (|c|^2 E - c c^T), both triangles.
  const S cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
  S Ib[3][3];
  Ib[0][0] = Y.I[0] + m * (cc - c[0] * c[0]);
  Ib[1][1] = Y.I[2] + m * (cc - c[1] * c[1]);
  Ib[2][2] = Y.I[5] + m * (cc - c[2] * c[2]);
  Ib[1][0] = Ib[0][1] = Y.I[1] - m * c[1] * c[0];
  Ib[2][0] = Ib[0][2] = Y.I[3] - m * c[2] * c[0];
  Ib[2][1] = Ib[1][2] = Y.I[4] - m * c[2] * c[1];
  // [w] Ib - Ib [w] = P + P^T with P = [w] Ib, and -m (c v^T + v c^T) = Q + Q^T with Q = -m c v^T: both
  // symmetric parts come from one sum P + Q.
  S P[3][3];
  for (int k = 0; k < 3; ++k) {
    const S mv = m * v[k];
    P[0][k] = w[1] * Ib[2][k] - w[2] * Ib[1][k] - mv * c[0];
    P[1][k] = w[2] * Ib[0][k] - w[0] * Ib[2][k] - mv * c[1];
    P[2][k] = w[0] * Ib[1][k] - w[1] * Ib[0][k] - mv * c[2];
  }
  // B's bottom-right block: (P + P^T + 2 m (v.c) E - [ha]) / 2; its top-right one -[hl].
  const S half = S(0.5), d = m * (v[0] * c[0] + v[1] * c[1] + v[2] * c[2]);
  const S* ha = h + 3;
  B.template leftCols<3>().setZero();
  for (int r = 0; r < 3; ++r) B.coeffRef(r, 3 + r) = S(0);
  B.coeffRef(0, 4) = h[2];
  B.coeffRef(0, 5) = -h[1];
  B.coeffRef(1, 3) = -h[2];
  B.coeffRef(1, 5) = h[0];
  B.coeffRef(2, 3) = h[1];
  B.coeffRef(2, 4) = -h[0];
  for (int r = 0; r < 3; ++r) B.coeffRef(3 + r, 3 + r) = P[r][r] + d;
  B.coeffRef(3, 4) = half * (P[0][1] + P[1][0] + ha[2]);
  B.coeffRef(4, 3) = half * (P[1][0] + P[0][1] - ha[2]);
  B.coeffRef(3, 5) = half * (P[0][2] + P[2][0] - ha[1]);
  B.coeffRef(5, 3) = half * (P[2][0] + P[0][2] + ha[1]);
  B.coeffRef(4, 5) = half * (P[1][2] + P[2][1] + ha[0]);
  B.coeffRef(5, 4) = half * (P[2][1] + P[1][2] - ha[0]);
}

/// out[m] = J . T_m for m in [begin, end), T a 6 x n force set laid out by rows (row r at T + r n): a sum of six
/// rows, which the compiler vectorizes across the columns.
template <typename S>
VELKOR_ALWAYS_INLINE void rowTimesForceSet(const Eigen::Matrix<S, 6, 1>& J, const S* __restrict T, const int n,
                                           const int begin, const int end, S* __restrict out) {
  const S j0 = J[0], j1 = J[1], j2 = J[2], j3 = J[3], j4 = J[4], j5 = J[5];
  const S* __restrict t0 = T;
  const S* __restrict t1 = T + n;
  const S* __restrict t2 = T + 2 * n;
  const S* __restrict t3 = T + 3 * n;
  const S* __restrict t4 = T + 4 * n;
  const S* __restrict t5 = T + 5 * n;
  for (int m = begin; m < end; ++m)
    out[m] = j0 * t0[m] + j1 * t1[m] + j2 * t2[m] + j3 * t3[m] + j4 * t4[m] + j5 * t5[m];
}

/// The body of rneaDerivativeForces, compiled into its baseline and its AVX2 and FMA copies; without
/// `WithInertia` the joint-space inertia data.M is left as it was (the ABA derivatives take theirs from
/// the articulated-body recursion). With `InertiasKnown` the bodies' world inertias are already in data.oYcrb
/// (the inverse-inertia passes leave them there) and are not formed again from the placements.
template <bool WithInertia, bool InertiasKnown = false, typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
VELKOR_ALWAYS_INLINE void rneaDerivativeForcesPasses(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext,
    const bool withVelocity, const bool assemble) {
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  typedef typename Data::Inertia Inertia;
  typedef Eigen::Matrix<Scalar, 6, 1> Vector6;
  const JointIndex n = JointIndex(model.njoints);
  static_assert(Data::RowMatrixXs::IsRowMajor, "the rows of dtau_dq and dtau_dv are contiguous");
  // The force sets of the finished columns, also laid out by rows (6 x nv, row-major) in the articulated-body
  // scratch: of q, v and a.
  const int nvAll = int(model.nv);
  Scalar* const Tq = data.SDinv.data();
  Scalar* const Tv = data.UDinv.data();
  Scalar* const Ta = data.IS.data();

  data.oYcrb[0].setZero();
  data.of[0].setZero();
  data.oh[0].setZero();
  data.B[0].setZero();
  for (JointIndex i = 1; i < n; ++i) {
    if constexpr (InertiasKnown) {
      data.oinertias[i] = data.oYcrb[i];
    } else {
      const Inertia I = data.oMi[i].act(model.inertias[i]);
      data.oinertias[i] = I;
      data.oYcrb[i] = I;
    }
    // The body's terms in scalars, each stored once.
    const InertiaCoefficients<Scalar> Ic(data.oinertias[i]);
    const Scalar* v = data.ov[i].toVector().data();
    Scalar h[6], f[6];
    Ic.apply(v, h);
    Ic.apply(data.oa_gf[i].toVector().data(), f);
    addMotionCrossForce(v, h, f);
    Scalar* oh = data.oh[i].toVector().data();
    Scalar* of = data.of[i].toVector().data();
    for (int r = 0; r < 6; ++r) {
      oh[r] = h[r];
      of[r] = f[r];
    }
    if (fext) data.of[i] -= data.oMi[i].act((*fext)[i]);
    if (withVelocity)
      bodyInertiaVariation(Ic, v, h, data.B[i]);
    else
      data.B[i].setZero();
  }

  for (JointIndex j = n - 1; j > 0; --j) {
    const int col = model.idx_vs[j], nvj = model.nvs[j];
    const Inertia Y = data.oYcrb[j];
    const InertiaCoefficients<Scalar> Yc(Y);
    // 2 B of the subtree acts on the angular part of a motion: its right three columns, b[r][k] = 2 B(r, 3 + k).
    Scalar b[6][3];
    for (int r = 0; r < 6; ++r)
      for (int k = 0; k < 3; ++k) b[r][k] = Scalar(2) * data.B[j].coeff(r, 3 + k);
    const Vector6 F = data.of[j].toVector();
    for (int m = col; m < col + nvj; ++m) {
      const Scalar* Jm = &data.J.coeffRef(0, m);
      Scalar* dFq = &data.dFdq.coeffRef(0, m);
      Scalar* dFv = &data.dFdv.coeffRef(0, m);
      Scalar* dFa = &data.dFda.coeffRef(0, m);
      data.tau[m] = data.J.col(m).dot(F);
      // The subtree inertia on the three motions J, dAdq - g x J and dAdv, each term in scalars until stored.
      Scalar fa[6], fq[6], fv[6];
      Yc.apply(Jm, fa);
      Yc.apply(dFq, fq);
      addMotionCrossForce(Jm, F.data(), fq);
      if (withVelocity) {
        const Scalar* dV = &data.dVdq.coeffRef(0, m);
        Yc.apply(&data.dAdv.coeffRef(0, m), fv);
        for (int r = 0; r < 6; ++r) {
          fq[r] += b[r][0] * dV[3] + b[r][1] * dV[4] + b[r][2] * dV[5];
          fv[r] += b[r][0] * Jm[3] + b[r][1] * Jm[4] + b[r][2] * Jm[5];
        }
      } else {
        for (int r = 0; r < 6; ++r) fv[r] = Scalar(0);
      }
      for (int r = 0; r < 6; ++r) {
        dFa[r] = fa[r];
        dFq[r] = fq[r];
        dFv[r] = fv[r];
      }
      if (assemble)
        for (int r = 0; r < 6; ++r) {
          Tq[r * nvAll + m] = fq[r];
          Tv[r * nvAll + m] = fv[r];
          if (WithInertia) Ta[r * nvAll + m] = fa[r];
        }
    }
    if (assemble) {
      // Rows of j against the columns of its subtree (contiguous from its own): J_k . dF_m, from the force sets
      // laid out by rows, so that a row of the result is a sum of six rows. The columns of other branches stay
      // zero: the rows are cleared outside the subtree's columns here (the rows are contiguous), and the
      // ancestors' columns written below. The inertia is written by columns (its lower triangle, contiguous)
      // and mirrored at the end.
      const int end = col + data.nvSubtree[j], nv = nvAll;
      for (int k = col; k < col + nvj; ++k) {
        const Vector6 Jk = data.J.col(k);
        Scalar* rq = &data.dtau_dq.coeffRef(k, 0);
        std::fill_n(rq, col, Scalar(0));
        std::fill_n(rq + end, nv - end, Scalar(0));
        rowTimesForceSet(Jk, Tq, nv, col, end, rq);
        if (withVelocity) {
          Scalar* rv = &data.dtau_dv.coeffRef(k, 0);
          std::fill_n(rv, col, Scalar(0));
          std::fill_n(rv + end, nv - end, Scalar(0));
          rowTimesForceSet(Jk, Tv, nv, col, end, rv);
          if (WithInertia) {
            Scalar* mk = &data.M.coeffRef(0, k);
            std::fill_n(mk + end, nv - end, Scalar(0));
            rowTimesForceSet(Jk, Ta, nv, col, end, mk);
          }
        }
      }
      // Within j, a column m that does not lie before k in j's chain of bodies moves J_k as well: the part
      // J_k . (J_m x* F) of J_k . dFdq_m cancels then. It is zero for k = m (J_k . (J_k x* F) = -(J_k x J_k) . F),
      // so a joint of one column has none.
      if (nvj > 1) {
        const bool chain = isBodyChain(model.joints[j]);
        for (int m = col; m < col + nvj; ++m) {
          const Vector6 JmF = motionCrossForce(Vector6(data.J.col(m)), F);
          for (int k = col; k < col + nvj; ++k)
            if (k != m && (!chain || !chainPrecedes(model.joints[j], k - col, m - col)))
              data.dtau_dq(k, m) -= data.J.col(k).dot(JmF);
        }
      }
      // Rows of j against the columns of the joints above it, through the subtree sums of j.
      // In scalars too: P was just stored coefficient by coefficient.
      for (int k = col; k < col + nvj; ++k) {
        const Scalar* P = &data.dFda.coeffRef(0, k);
        const Scalar* Jk = &data.J.coeffRef(0, k);
        Scalar R[3];
        for (int c = 0; c < 3; ++c)
          R[c] = b[0][c] * Jk[0] + b[1][c] * Jk[1] + b[2][c] * Jk[2] + b[3][c] * Jk[3] + b[4][c] * Jk[4] +
                 b[5][c] * Jk[5];
        auto dot6 = [P](const Scalar* x) VELKOR_INLINE_ATTRIBUTE {
          return P[0] * x[0] + P[1] * x[1] + P[2] * x[2] + P[3] * x[3] + P[4] * x[4] + P[5] * x[5];
        };
        for (int m = data.parents_fromRow[col]; m >= 0; m = data.parents_fromRow[m]) {
          Scalar dq = dot6(&data.dFdq.coeffRef(0, m));
          if (withVelocity) {
            const Scalar* dV = &data.dVdq.coeffRef(0, m);
            const Scalar* Jm = &data.J.coeffRef(0, m);
            dq += R[0] * dV[3] + R[1] * dV[4] + R[2] * dV[5];
            data.dtau_dv(k, m) = dot6(&data.dAdv.coeffRef(0, m)) + R[0] * Jm[3] + R[1] * Jm[4] + R[2] * Jm[5];
          }
          data.dtau_dq(k, m) = dq;
        }
      }
    }
    const JointIndex parent = model.parents[j];
    data.oYcrb[parent] += Y;
    data.of[parent] += data.of[j];
    if (withVelocity) data.B[parent].template rightCols<3>() += data.B[j].template rightCols<3>();
  }
  if (WithInertia && assemble && withVelocity) {
    data.M.diagonal() += model.armature;
    // The upper triangle from the lower one (M is column-major: its columns are the rows of that call).
    mirrorIntoLower(data.M.data(), nvAll);
  }
}

/// rneaDerivativeForcesPasses in the widest copy of the passes that the processor runs.
template <bool WithInertia, bool InertiasKnown, typename Scalar, int Options,
          template <typename, int> class JointCollectionTpl>
inline void rneaDerivativeForcesInWidestCopy(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext,
    const bool withVelocity, const bool assemble) {
  typedef ModelTpl<Scalar, Options, JointCollectionTpl> Model;
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  runWidestPasses([&](auto wide) {
    enum { W = decltype(wide)::value };
    WideCopy<W, void(const Model&, Data&, const ForceVector*, bool, bool)>::template run<
        &rneaDerivativeForcesPasses<WithInertia, InertiasKnown, Scalar, Options, JointCollectionTpl>>(
        model, data, fext, withVelocity, assemble);
  });
}

/// The forces and dtau/dq, dtau/dv at (v, a) without the joint-space inertia: the ABA derivatives' passes,
/// after the inverse-inertia passes (the bodies' world inertias in data.oYcrb).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void rneaDerivativeForcesWithoutInertia(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext) {
  rneaDerivativeForcesInWidestCopy<false, true>(model, data, fext, true, true);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void rneaDerivativeForces(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext,
                          const bool withVelocity, const bool assemble) {
  rneaDerivativeForcesInWidestCopy<true, false>(model, data, fext, withVelocity, assemble);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void rneaDerivativeState(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                         DataTpl<Scalar, Options, JointCollectionTpl>& data,
                         const typename DerivativeOutputs<Scalar, Options>::ConstVector& q,
                         const typename DerivativeOutputs<Scalar, Options>::ConstVector& v,
                         const typename DerivativeOutputs<Scalar, Options>::ConstVector& a,
                         const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext,
                         const bool assemble) {
  calcJointsFirstOrder(model, data, q, v);
  kinematicDerivativePass(model, data, v, &a, false, true);
  rneaDerivativeForces(model, data, fext, true, assemble);
}

/// The gravity and static-torque derivatives: the passes at v = a = 0.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void staticTorqueDerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext) {
  typedef typename DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  data.workVector.setZero();
  const ConstVector qr(q.derived()), zero(data.workVector);
  calcJointsFirstOrder(model, data, qr, zero);
  kinematicDerivativePass(model, data, zero, &zero, false, true);
  rneaDerivativeForces(model, data, fext, false, true);
}

}  // namespace internal

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename ReturnMatrixType>
void computeGeneralizedGravityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                          const Eigen::MatrixBase<ConfigVectorType>& q,
                                          const Eigen::MatrixBase<ReturnMatrixType>& gravity_partial_dq) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  internal::checkDerivativeWorkspace(model, data);
  internal::checkSquareOutput(gravity_partial_dq, model.nv);
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  internal::staticTorqueDerivatives(model, data, q, static_cast<const ForceVector*>(nullptr));
  internal::deliver(data.dtau_dq, gravity_partial_dq);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename ReturnMatrixType>
void computeStaticTorqueDerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>& fext,
    const Eigen::MatrixBase<ReturnMatrixType>& static_torque_partial_dq) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  internal::checkExternalForces(model, fext);
  internal::checkDerivativeWorkspace(model, data);
  internal::checkSquareOutput(static_torque_partial_dq, model.nv);
  internal::staticTorqueDerivatives(model, data, q, &fext);
  internal::deliver(data.dtau_dq, static_torque_partial_dq);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename MatrixType1, typename MatrixType2,
          typename MatrixType3>
void computeRNEADerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            DataTpl<Scalar, Options, JointCollectionTpl>& data,
                            const Eigen::MatrixBase<ConfigVectorType>& q,
                            const Eigen::MatrixBase<TangentVectorType1>& v,
                            const Eigen::MatrixBase<TangentVectorType2>& a,
                            const Eigen::MatrixBase<MatrixType1>& rnea_partial_dq,
                            const Eigen::MatrixBase<MatrixType2>& rnea_partial_dv,
                            const Eigen::MatrixBase<MatrixType3>& rnea_partial_da) {
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "The acceleration vector is not of right size");
  internal::checkDerivativeWorkspace(model, data);
  internal::checkSquareOutput(rnea_partial_dq, model.nv);
  internal::checkSquareOutput(rnea_partial_dv, model.nv);
  internal::checkSquareOutput(rnea_partial_da, model.nv);
  internal::rneaDerivativeState(model, data, ConstVector(q.derived()), ConstVector(v.derived()),
                                ConstVector(a.derived()), static_cast<const ForceVector*>(nullptr), true);
  internal::deliver(data.dtau_dq, rnea_partial_dq);
  internal::deliver(data.dtau_dv, rnea_partial_dv);
  internal::deliver(data.M, rnea_partial_da);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename MatrixType1, typename MatrixType2,
          typename MatrixType3>
void computeRNEADerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>& fext,
    const Eigen::MatrixBase<MatrixType1>& rnea_partial_dq, const Eigen::MatrixBase<MatrixType2>& rnea_partial_dv,
    const Eigen::MatrixBase<MatrixType3>& rnea_partial_da) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "The acceleration vector is not of right size");
  internal::checkExternalForces(model, fext);
  internal::checkDerivativeWorkspace(model, data);
  internal::checkSquareOutput(rnea_partial_dq, model.nv);
  internal::checkSquareOutput(rnea_partial_dv, model.nv);
  internal::checkSquareOutput(rnea_partial_da, model.nv);
  internal::rneaDerivativeState(model, data, ConstVector(q.derived()), ConstVector(v.derived()),
                                ConstVector(a.derived()), &fext, true);
  internal::deliver(data.dtau_dq, rnea_partial_dq);
  internal::deliver(data.dtau_dv, rnea_partial_dv);
  internal::deliver(data.M, rnea_partial_da);
}

}  // namespace impl
}  // namespace velkor
