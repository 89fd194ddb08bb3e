#pragma once
// Spatial arithmetic of the articulated-body recursions, written out on scalars. Each helper is a handful of
// multiply-adds on fixed-size storage; they are forced inline so that the per-kind steps of the recursions
// contain no calls, without asking the compiler to inline everything else those steps reach (which made the
// units slow to build). Motions and forces are stored linear part first; 6x6 matrices are read and written
// through coefficient access only.

#include <type_traits>

#include <Eigen/Core>

#include "velkor/math/pair.hpp"
#include "velkor/spatial/force.hpp"
#include "velkor/spatial/inertia.hpp"
#include "velkor/spatial/motion.hpp"
#include "velkor/spatial/se3.hpp"

#define VELKOR_AB_INLINE VELKOR_ALWAYS_INLINE

namespace velkor {
namespace internal {
namespace ab {

/// out = a x b on three-element arrays (out must not alias a or b).
template <typename S>
VELKOR_AB_INLINE void cross(const S* a, const S* b, S* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
/// out = R x.
template <typename M3, typename S>
VELKOR_AB_INLINE void rot(const M3& R, const S* x, S* out) {
  for (int r = 0; r < 3; ++r) out[r] = R.coeff(r, 0) * x[0] + R.coeff(r, 1) * x[1] + R.coeff(r, 2) * x[2];
}

/// o[0..5] = (x0, ..., x5), or += with Add. For double as three 16-byte stores: the passes read motions and
/// forces back a pair at a time, often right after they were written, and such a read waits for the cache
/// unless it is served by one store.
template <bool Add, typename S>
VELKOR_AB_INLINE void put6(S* o, S x0, S x1, S x2, S x3, S x4, S x5) {
  const S x[6] = {x0, x1, x2, x3, x4, x5};
  for (int k = 0; k < 6; k += 2) {
    if (Add)
      math::addPair(o + k, x[k], x[k + 1]);
    else
      math::storePair(o + k, x[k], x[k + 1]);
  }
}
template <typename S>
VELKOR_AB_INLINE void store6(S* o, S x0, S x1, S x2, S x3, S x4, S x5) {
  put6<false>(o, x0, x1, x2, x3, x4, x5);
}
template <typename S>
VELKOR_AB_INLINE void add6(S* o, S x0, S x1, S x2, S x3, S x4, S x5) {
  put6<true>(o, x0, x1, x2, x3, x4, x5);
}

/// Six coefficients as three pairs (rows 0-1, 2-3, 4-5 of a column of six).
template <typename S>
struct SixPairs {
  math::PairOf<S> p[3];
};
/// The six coefficients at x.
template <typename S>
VELKOR_AB_INLINE SixPairs<S> loadSix(const S* x) {
  return {{math::loadPair(x), math::loadPair(x + 2), math::loadPair(x + 4)}};
}
/// Column k of a 6-row matrix.
template <typename M>
VELKOR_AB_INLINE SixPairs<typename M::Scalar> columnSix(const M& m, int k) {
  return {{math::makePair(m.coeff(0, k), m.coeff(1, k)), math::makePair(m.coeff(2, k), m.coeff(3, k)),
           math::makePair(m.coeff(4, k), m.coeff(5, k))}};
}
template <typename S>
VELKOR_AB_INLINE void storeSix(S* x, const SixPairs<S>& v) {
  for (int j = 0; j < 3; ++j) math::storePair(x + 2 * j, v.p[j]);
}
/// u . x.
template <typename S>
VELKOR_AB_INLINE S dotSix(const SixPairs<S>& u, const SixPairs<S>& x) {
  const math::PairOf<S> s = u.p[0] * x.p[0] + u.p[1] * x.p[1] + u.p[2] * x.p[2];
  return s[0] + s[1];
}
/// (u . xa, u . xb) as one pair: the two horizontal sums take one addition.
template <typename S>
VELKOR_AB_INLINE math::PairOf<S> dotSixTwice(const SixPairs<S>& u, const SixPairs<S>& xa, const SixPairs<S>& xb) {
  const math::PairOf<S> sa = u.p[0] * xa.p[0] + u.p[1] * xa.p[1] + u.p[2] * xa.p[2];
  const math::PairOf<S> sb = u.p[0] * xb.p[0] + u.p[1] * xb.p[1] + u.p[2] * xb.p[2];
  return math::lanes<0>(sa, sb) + math::lanes<1>(sa, sb);
}
/// x += u m.
template <typename S>
VELKOR_AB_INLINE void addScaledSix(SixPairs<S>& x, const SixPairs<S>& u, const S& m) {
  const math::PairOf<S> mm = math::makePair(m, m);
  for (int j = 0; j < 3; ++j) x.p[j] += u.p[j] * mm;
}

/// The six components of a motion or a force (linear first).
template <typename V>
VELKOR_AB_INLINE auto* components(V& v) {
  return v.toVector().data();
}

/// out = X m for a motion m: (R v + p x R w, R w).
template <typename S, int O>
VELKOR_AB_INLINE void motionAct(const SE3Tpl<S, O>& X, const MotionTpl<S, O>& m, MotionTpl<S, O>& out) {
  const S* x = components(m);
  S ra[3], rl[3], pr[3];
  rot(X.rotation(), x + 3, ra);
  rot(X.rotation(), x, rl);
  cross(X.translation().data(), ra, pr);
  store6(components(out), rl[0] + pr[0], rl[1] + pr[1], rl[2] + pr[2], ra[0], ra[1], ra[2]);
}
/// out += X f for a force f: (R f, R n + p x R f).
template <typename S, int O>
VELKOR_AB_INLINE void forceActAdd(const SE3Tpl<S, O>& X, const ForceTpl<S, O>& f, ForceTpl<S, O>& out) {
  const S* x = components(f);
  S rl[3], ra[3], pr[3];
  rot(X.rotation(), x, rl);
  rot(X.rotation(), x + 3, ra);
  cross(X.translation().data(), rl, pr);
  add6(components(out), rl[0], rl[1], rl[2], ra[0] + pr[0], ra[1] + pr[1], ra[2] + pr[2]);
}
/// out = a x b of two motions.
template <typename S, int O>
VELKOR_AB_INLINE void crossMotion(const MotionTpl<S, O>& a, const MotionTpl<S, O>& b, MotionTpl<S, O>& out) {
  const S* x = components(a);
  const S* y = components(b);
  S t1[3], t2[3], t3[3];
  cross(x + 3, y, t1);
  cross(x, y + 3, t2);
  cross(x + 3, y + 3, t3);
  store6(components(out), t1[0] + t2[0], t1[1] + t2[1], t1[2] + t2[2], t3[0], t3[1], t3[2]);
}
/// out += v x* f (Add) or out = v x* f on the six components of a motion v and a force f (out must not alias
/// them).
template <typename S, bool Add = true>
VELKOR_AB_INLINE void crossForceAdd(const S* x, const S* y, S* out) {
  S t1[3], t2[3], t3[3];
  cross(x + 3, y, t1);
  cross(x + 3, y + 3, t2);
  cross(x, y, t3);
  put6<Add>(out, t1[0], t1[1], t1[2], t2[0] + t3[0], t2[1] + t3[1], t2[2] + t3[2]);
}
/// out += v x* f, a motion acting on a force.
template <typename S, int O>
VELKOR_AB_INLINE void crossForceAdd(const MotionTpl<S, O>& v, const ForceTpl<S, O>& f, ForceTpl<S, O>& out) {
  crossForceAdd(components(v), components(f), components(out));
}
/// out = I m on the six components of a motion, for an inertia (mass, lever c, rotational inertia about c):
/// (F, I w + c x F), F = m (v - c x w).
template <typename S, int O>
VELKOR_AB_INLINE void inertiaTimes(const InertiaTpl<S, O>& Y, const S* x, S* out) {
  const S* c = Y.lever().data();
  const S* I = Y.inertia().data().data();  // xx, xy, yy, xz, yz, zz
  const S* w = x + 3;
  const S mass = Y.mass();
  // Named scalars rather than arrays: the compiler then keeps them in registers instead of storing them one by
  // one and reading them back as pairs (a read that has to wait for both stores to reach the cache).
  const S F0 = mass * (x[0] - (c[1] * w[2] - c[2] * w[1]));
  const S F1 = mass * (x[1] - (c[2] * w[0] - c[0] * w[2]));
  const S F2 = mass * (x[2] - (c[0] * w[1] - c[1] * w[0]));
  store6(out, F0, F1, F2, I[0] * w[0] + I[1] * w[1] + I[3] * w[2] + (c[1] * F2 - c[2] * F1),
         I[1] * w[0] + I[2] * w[1] + I[4] * w[2] + (c[2] * F0 - c[0] * F2),
         I[3] * w[0] + I[4] * w[1] + I[5] * w[2] + (c[0] * F1 - c[1] * F0));
}
/// out = I m for an inertia and a motion.
template <typename S, int O>
VELKOR_AB_INLINE void inertiaTimes(const InertiaTpl<S, O>& Y, const MotionTpl<S, O>& m, ForceTpl<S, O>& out) {
  inertiaTimes(Y, components(m), components(out));
}
/// out = the 6x6 matrix of the inertia of mass m, centre of mass c and rotational inertia I about it (xx, xy,
/// yy, xz, yz, zz), exactly symmetric: (m 1, -m [c]x; m [c]x, I - m [c]x [c]x), written column by column.
template <typename S, int O>
VELKOR_AB_INLINE void storeInertiaMatrix(S m, S cx, S cy, S cz, S Ixx, S Ixy, S Iyy, S Ixz, S Iyz, S Izz,
                                         Eigen::Matrix<S, 6, 6, O>& out) {
  const S mcx = m * cx, mcy = m * cy, mcz = m * cz;
  const S z = S(0);
  S* o = out.data();  // symmetric: the same in either storage order
  store6(o, m, z, z, z, mcz, -mcy);
  store6(o + 6, z, m, z, -mcz, z, mcx);
  store6(o + 12, z, z, m, mcy, -mcx, z);
  const S B00 = Ixx + mcy * cy + mcz * cz, B11 = Iyy + mcx * cx + mcz * cz, B22 = Izz + mcx * cx + mcy * cy;
  const S B01 = Ixy - mcx * cy, B02 = Ixz - mcx * cz, B12 = Iyz - mcy * cz;
  store6(o + 18, z, -mcz, mcy, B00, B01, B02);
  store6(o + 24, mcz, z, -mcx, B01, B11, B12);
  store6(o + 30, -mcy, mcx, z, B02, B12, B22);
}
/// The 6x6 matrix of an inertia, exactly symmetric.
template <typename S, int O>
VELKOR_AB_INLINE void inertiaMatrix(const InertiaTpl<S, O>& Y, Eigen::Matrix<S, 6, 6, O>& out) {
  const S* c = Y.lever().data();
  const S* I = Y.inertia().data().data();
  storeInertiaMatrix(Y.mass(), c[0], c[1], c[2], I[0], I[1], I[2], I[3], I[4], I[5], out);
}
/// oY = M Y, the inertia Y carried by M = (R, p): (m, R c + p, R I_C R^T), and out = its 6x6 matrix, exactly
/// symmetric. Both are written from the same named scalars: reading the matrix back from oY would wait on oY's
/// stores. R I_C R^T as in Symmetric3Tpl::rotate (R's orthonormality relied upon).
template <typename S, int O>
VELKOR_AB_INLINE void actInertiaAndMatrix(const SE3Tpl<S, O>& M, const InertiaTpl<S, O>& Y, InertiaTpl<S, O>& oY,
                                          Eigen::Matrix<S, 6, 6, O>& out) {
  const auto& R = M.rotation();
  const S* p = M.translation().data();
  const S* cl = Y.lever().data();
  const S* d = Y.inertia().data().data();  // xx, xy, yy, xz, yz, zz
  const S m = Y.mass();
  const S R00 = R.coeff(0, 0), R01 = R.coeff(0, 1), R02 = R.coeff(0, 2);
  const S R10 = R.coeff(1, 0), R11 = R.coeff(1, 1), R12 = R.coeff(1, 2);
  const S R20 = R.coeff(2, 0), R21 = R.coeff(2, 1), R22 = R.coeff(2, 2);
  const S cx = p[0] + (R00 * cl[0] + R01 * cl[1] + R02 * cl[2]);
  const S cy = p[1] + (R10 * cl[0] + R11 * cl[1] + R12 * cl[2]);
  const S cz = p[2] + (R20 * cl[0] + R21 * cl[1] + R22 * cl[2]);
  // L = ((d0 - d5, d1, 2 d3) | (d1, d2 - d5, 2 d4)), Q = R(1:2, :) L.
  const S L00 = d[0] - d[5], L11 = d[2] - d[5], L20 = S(2) * d[3], L21 = S(2) * d[4];
  const S Q00 = R10 * L00 + R11 * d[1] + R12 * L20, Q01 = R10 * d[1] + R11 * L11 + R12 * L21;
  const S Q10 = R20 * L00 + R21 * d[1] + R22 * L20, Q11 = R20 * d[1] + R21 * L11 + R22 * L21;
  const S e2 = Q00 * R10 + Q01 * R11, e5 = Q10 * R20 + Q11 * R21;
  const S Ixy = Q00 * R00 + Q01 * R01 + (-R20 * d[4] + R21 * d[3]);
  const S Iyy = e2 + d[5];
  const S Ixz = Q10 * R00 + Q11 * R01 - (-R10 * d[4] + R11 * d[3]);
  const S Iyz = Q10 * R10 + Q11 * R11 + (-R00 * d[4] + R01 * d[3]);
  const S Izz = e5 + d[5];
  const S Ixx = L00 + L11 - e2 - e5 + d[5];
  oY.mass() = m;
  S* oc = oY.lever().data();
  oc[0] = cx, oc[1] = cy, oc[2] = cz;
  S* oi = oY.inertia().data().data();
  store6(oi, Ixx, Ixy, Iyy, Ixz, Iyz, Izz);
  storeInertiaMatrix(m, cx, cy, cz, Ixx, Ixy, Iyy, Ixz, Iyz, Izz, out);
}

/// Z += the articulated inertia whose blocks, already rotated into the parent's axes, are A' (symmetric), B'
/// and D' (symmetric), moved by the translation t: with T = [t]x, top-left A', top-right E = B' - A' T,
/// bottom-right D' + T E - B'^T T (= D' + T B' - B'^T T - T A' T), the bottom-left block being E^T. Z is
/// written exactly symmetric.
template <typename S, typename M6>
VELKOR_AB_INLINE void addMovedArticulatedInertia(const S (&A)[3][3], const S (&B)[3][3], const S (&D)[3][3],
                                                 const S* t, M6& Z) {
  S E[3][3], F[3][3];
  // E = B' - A' T, with (M T)(r, :) = (M(r,1) t2 - M(r,2) t1, M(r,2) t0 - M(r,0) t2, M(r,0) t1 - M(r,1) t0).
  for (int r = 0; r < 3; ++r) {
    E[r][0] = B[r][0] - (A[r][1] * t[2] - A[r][2] * t[1]);
    E[r][1] = B[r][1] - (A[r][2] * t[0] - A[r][0] * t[2]);
    E[r][2] = B[r][2] - (A[r][0] * t[1] - A[r][1] * t[0]);
  }
  S G[3][3];
  for (int c = 0; c < 3; ++c) {
    // (T M)(:, c) = t x M(:, c).
    G[0][c] = t[1] * E[2][c] - t[2] * E[1][c];
    G[1][c] = t[2] * E[0][c] - t[0] * E[2][c];
    G[2][c] = t[0] * E[1][c] - t[1] * E[0][c];
  }
  S H[3][3];  // B'^T T.
  for (int r = 0; r < 3; ++r) {
    H[r][0] = B[1][r] * t[2] - B[2][r] * t[1];
    H[r][1] = B[2][r] * t[0] - B[0][r] * t[2];
    H[r][2] = B[0][r] * t[1] - B[1][r] * t[0];
  }
  // Bottom-right D' + G - H (symmetric: its upper triangle mirrored).
  for (int r = 0; r < 3; ++r)
    for (int c = r; c < 3; ++c) F[r][c] = F[c][r] = D[r][c] + G[r][c] - H[r][c];
  // Z is symmetric and so is what is added: column c of the addition, stored a pair at a time, is the same in
  // either storage order. Columns 0-2: (A'(:, c) from its upper triangle; E(c, :)^T); columns 3-5: (E(:, c);
  // F(:, c)).
  S* z = Z.data();
  for (int c = 0; c < 3; ++c) {
    add6(z + 6 * c, A[0][c], c >= 1 ? A[1][c] : A[0][1], c >= 2 ? A[2][c] : A[c][2], E[c][0], E[c][1], E[c][2]);
    add6(z + 6 * (c + 3), E[0][c], E[1][c], E[2][c], F[0][c], F[1][c], F[2][c]);
  }
}

/// Z += X* Y X^-1 for a symmetric 6x6 Y = (A B; B^T D) expressed in a joint's frame and X = (R, t) the joint's
/// placement in its parent: with A' = R A R^T, B' = R B R^T, D' = R D R^T and T = [t]x,
///   top-left A', top-right B' - A' T, bottom-right D' + T B' - B'^T T - T A' T,
/// the bottom-left block being the transpose of the top-right one. Only Y's upper triangle is read and Z is
/// written symmetric.
template <typename S, int O, typename M6>
VELKOR_AB_INLINE void se3ActOnArticulatedInertiaAdd(const SE3Tpl<S, O>& X, const M6& Y, M6& Z) {
  const auto& R = X.rotation();
  const S* t = X.translation().data();
  // P = R A, Q = R B, V = R D (3x3 each), then A' = P R^T (symmetric), B' = Q R^T, D' = V R^T (symmetric).
  S P[3][3], Q[3][3], V[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      S p = S(0), q = S(0), v = S(0);
      for (int k = 0; k < 3; ++k) {
        const S rk = R.coeff(r, k);
        p += rk * (k <= c ? Y.coeff(k, c) : Y.coeff(c, k));
        q += rk * Y.coeff(k, c + 3);
        v += rk * (k <= c ? Y.coeff(k + 3, c + 3) : Y.coeff(c + 3, k + 3));
      }
      P[r][c] = p, Q[r][c] = q, V[r][c] = v;
    }
  S A[3][3], B[3][3], D[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      S b = S(0);
      for (int k = 0; k < 3; ++k) b += Q[r][k] * R.coeff(c, k);
      B[r][c] = b;
      if (c < r) continue;
      S a = S(0), d = S(0);
      for (int k = 0; k < 3; ++k) {
        a += P[r][k] * R.coeff(c, k);
        d += V[r][k] * R.coeff(c, k);
      }
      A[r][c] = A[c][r] = a;
      D[r][c] = D[c][r] = d;
    }
  addMovedArticulatedInertia(A, B, D, t, Z);
}

/// The six coefficients of column k of a column-major 6-row matrix as pairs, read or written in place.
template <typename M>
VELKOR_AB_INLINE auto* columnData(M& m, int k) {
  static_assert(!std::decay_t<M>::IsRowMajor, "columns of six coefficients are contiguous in column-major storage");
  return &m.coeffRef(0, k);
}

/// Y -= L R^T for 6 x N blocks L and R (the articulated inertia handed to the parent: L = U D^-1, R = U),
/// column by column of Y as pairs of rows.
template <int N, typename M6, typename ML, typename MR>
VELKOR_AB_INLINE void subtractOuter(M6& Y, const ML& L, const MR& Rm) {
  typedef typename M6::Scalar S;
  if constexpr (M6::IsRowMajor) {
    for (int c = 0; c < 6; ++c)
      for (int r = 0; r < 6; ++r) {
        S x = Y.coeff(r, c);
        for (int k = 0; k < N; ++k) x -= L.coeff(r, k) * Rm.coeff(c, k);
        Y.coeffRef(r, c) = x;
      }
  } else {
    SixPairs<S> l[N];
    for (int k = 0; k < N; ++k) l[k] = columnSix(L, k);
    for (int c = 0; c < 6; ++c) {
      S* y = columnData(Y, c);
      SixPairs<S> col = loadSix(y);
      for (int k = 0; k < N; ++k) addScaledSix(col, l[k], -Rm.coeff(c, k));
      storeSix(y, col);
    }
  }
}
/// Y -= L R^T, then Z += Y: the reduced articulated inertia handed to the parent, in one sweep of the columns.
template <int N, typename M6, typename ML, typename MR>
VELKOR_AB_INLINE void subtractOuterAndAdd(M6& Y, const ML& L, const MR& Rm, M6& Z) {
  typedef typename M6::Scalar S;
  if constexpr (M6::IsRowMajor) {
    subtractOuter<N>(Y, L, Rm);
    Z += Y;
  } else {
    SixPairs<S> l[N];
    for (int k = 0; k < N; ++k) l[k] = columnSix(L, k);
    for (int c = 0; c < 6; ++c) {
      S* y = columnData(Y, c);
      S* z = columnData(Z, c);
      SixPairs<S> col = loadSix(y);
      for (int k = 0; k < N; ++k) addScaledSix(col, l[k], -Rm.coeff(c, k));
      storeSix(y, col);
      for (int j = 0; j < 3; ++j) math::storePair(z + 2 * j, math::loadPair(z + 2 * j) + col.p[j]);
    }
  }
}
/// out += Y x for a 6x6 Y and six-element arrays.
template <typename M6, typename S>
VELKOR_AB_INLINE void matVecAdd(const M6& Y, const S* x, S* out) {
  if constexpr (M6::IsRowMajor) {
    S acc[6];
    for (int r = 0; r < 6; ++r) acc[r] = out[r];
    for (int c = 0; c < 6; ++c)
      for (int r = 0; r < 6; ++r) acc[r] += Y.coeff(r, c) * x[c];
    for (int r = 0; r < 6; ++r) out[r] = acc[r];
  } else {
    // Column by column, six rows as three pairs.
    SixPairs<S> acc = loadSix(out);
    for (int c = 0; c < 6; ++c) addScaledSix(acc, loadSix(Y.data() + 6 * c), x[c]);
    storeSix(out, acc);
  }
}
/// out (6 x N) = A (6 x N) B (N x N).
template <int N, typename MA, typename MB, typename MO>
VELKOR_AB_INLINE void times6N(const MA& A, const MB& B, MO& out) {
  typedef typename MO::Scalar S;
  if constexpr (MO::IsRowMajor) {
    for (int c = 0; c < N; ++c)
      for (int r = 0; r < 6; ++r) {
        S x = S(0);
        for (int k = 0; k < N; ++k) x += A.coeff(r, k) * B.coeff(k, c);
        out.coeffRef(r, c) = x;
      }
  } else {
    // Column c of the product is A's columns weighted by column c of B, six rows as three pairs.
    SixPairs<S> a[N];
    for (int k = 0; k < N; ++k) a[k] = columnSix(A, k);
    for (int c = 0; c < N; ++c) {
      const math::PairOf<S> b0 = math::makePair(B.coeff(0, c), B.coeff(0, c));
      SixPairs<S> x = {{a[0].p[0] * b0, a[0].p[1] * b0, a[0].p[2] * b0}};
      for (int k = 1; k < N; ++k) addScaledSix(x, a[k], B.coeff(k, c));
      storeSix(&out.coeffRef(0, c), x);
    }
  }
}

}  // namespace ab
}  // namespace internal
}  // namespace velkor
