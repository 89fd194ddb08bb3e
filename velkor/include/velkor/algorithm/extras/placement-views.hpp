#pragma once
// Two views of the placement X = (R, t) of a joint frame in its parent's, for the spatial operations of the
// recursive passes:
// - Dense: any placement, through its 3x3 rotation;
// - Axis<K>: a joint rotating about the coordinate axis K whose placement in its parent is a pure translation
//   (the common case of robots described joint by joint along their axes). R is then the elementary rotation
//   by (cos, sin) about K and a product with it costs four multiplications instead of nine.
// The operations below are written once over a view; a recursive pass picks the view per joint with
// withJointPlacementView. Motions and forces are stored linear part first.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "velkor/algorithm/extras/articulated-body.hpp"
#include "velkor/math/pair.hpp"
#include "velkor/multibody/joint/joint-revolute.hpp"
#include "velkor/spatial/se3.hpp"

#define VELKOR_VIEW_INLINE VELKOR_ALWAYS_INLINE

namespace velkor {
namespace internal {

template <typename T>
struct IsRevoluteTransform : std::false_type {};
template <typename S, int O, int axis>
struct IsRevoluteTransform<TransformRevoluteTpl<S, O, axis>> : std::true_type {
  enum { Axis = axis };
};

/// A joint velocity about a coordinate axis (the velocity of the kinds whose placement is a TransformRevoluteTpl).
template <typename T>
struct IsRevoluteMotion : std::false_type {};
template <typename S, int O, int axis>
struct IsRevoluteMotion<MotionRevoluteTpl<S, O, axis>> : std::true_type {
  enum { Axis = axis };
};

namespace placement {

/// Any placement, through its rotation matrix and translation.
template <typename S, int O>
struct Dense {
  const Eigen::Matrix<S, 3, 3, O>& R;
  const S* t;

  explicit Dense(const SE3Tpl<S, O>& M) : R(M.rotation()), t(M.translation().data()) {}

  /// y = R x.
  VELKOR_VIEW_INLINE void rot(const S* x, S* y) const {
    for (int r = 0; r < 3; ++r) y[r] = R.coeff(r, 0) * x[0] + R.coeff(r, 1) * x[1] + R.coeff(r, 2) * x[2];
  }
  /// y = R^T x.
  VELKOR_VIEW_INLINE void rotT(const S* x, S* y) const {
    for (int c = 0; c < 3; ++c) y[c] = R.coeff(0, c) * x[0] + R.coeff(1, c) * x[1] + R.coeff(2, c) * x[2];
  }
  /// out = P X.
  VELKOR_VIEW_INLINE void composeAfter(const SE3Tpl<S, O>& P, SE3Tpl<S, O>& out) const {
    const auto& Rp = P.rotation();
    auto& Ro = out.rotation();
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r)
        Ro.coeffRef(r, c) = Rp.coeff(r, 0) * R.coeff(0, c) + Rp.coeff(r, 1) * R.coeff(1, c) + Rp.coeff(r, 2) * R.coeff(2, c);
    S* po = out.translation().data();
    const S* pp = P.translation().data();
    for (int r = 0; r < 3; ++r) po[r] = pp[r] + Rp.coeff(r, 0) * t[0] + Rp.coeff(r, 1) * t[1] + Rp.coeff(r, 2) * t[2];
  }
};

/// A rotation by (c, s) about the coordinate axis K followed by the translation t: X = (R_K, t).
template <typename S, int Kaxis>
struct Axis {
  enum { K = Kaxis, i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  S c, s;
  const S* t;

  VELKOR_VIEW_INLINE void rot(const S* x, S* y) const {
    y[K] = x[K];
    y[i1] = c * x[i1] - s * x[i2];
    y[i2] = s * x[i1] + c * x[i2];
  }
  VELKOR_VIEW_INLINE void rotT(const S* x, S* y) const {
    y[K] = x[K];
    y[i1] = c * x[i1] + s * x[i2];
    y[i2] = c * x[i2] - s * x[i1];
  }
  /// out = P X: two columns of P's rotation turn, the translation moves by P's rotation of t.
  template <int O>
  VELKOR_VIEW_INLINE void composeAfter(const SE3Tpl<S, O>& P, SE3Tpl<S, O>& out) const {
    const auto& Rp = P.rotation();
    auto& Ro = out.rotation();
    for (int r = 0; r < 3; ++r) {
      Ro.coeffRef(r, K) = Rp.coeff(r, K);
      Ro.coeffRef(r, i1) = c * Rp.coeff(r, i1) + s * Rp.coeff(r, i2);
      Ro.coeffRef(r, i2) = c * Rp.coeff(r, i2) - s * Rp.coeff(r, i1);
    }
    S* po = out.translation().data();
    const S* pp = P.translation().data();
    for (int r = 0; r < 3; ++r) po[r] = pp[r] + Rp.coeff(r, 0) * t[0] + Rp.coeff(r, 1) * t[1] + Rp.coeff(r, 2) * t[2];
  }
};

/// True when M has no rotation at all: its rotation holds exactly the bits of the identity (a -0 off the
/// diagonal counts as a rotation; the dense view then serves, with the same results).
template <typename S, int O>
VELKOR_VIEW_INLINE bool isPureTranslation(const SE3Tpl<S, O>& M) {
  const S* r = M.rotation().data();  // the identity reads the same in either storage order
  if constexpr (std::is_same<S, double>::value) {
    // One integer test of the nine coefficients together, without a branch per coefficient.
    auto bits = [r](int k) {
      std::uint64_t b;
      std::memcpy(&b, r + k, sizeof b);
      return b;
    };
    const std::uint64_t one = 0x3ff0000000000000u;
    return ((bits(0) ^ one) | (bits(4) ^ one) | (bits(8) ^ one) | bits(1) | bits(2) | bits(3) | bits(5) | bits(6) |
            bits(7)) == 0;
  } else {
    return r[0] == S(1) && r[4] == S(1) && r[8] == S(1) && r[1] == S(0) && r[2] == S(0) && r[3] == S(0) &&
           r[5] == S(0) && r[6] == S(0) && r[7] == S(0);
  }
}

/// y = X^-1 x for the six components x of a motion: (R^T (v - t x w), R^T w).
template <typename View, typename S>
VELKOR_VIEW_INLINE void motionActInv(const View& X, const S* x, S* y) {
  const S* t = X.t;
  const S lin[3] = {x[0] - (t[1] * x[5] - t[2] * x[4]), x[1] - (t[2] * x[3] - t[0] * x[5]),
                    x[2] - (t[0] * x[4] - t[1] * x[3])};
  X.rotT(lin, y);
  X.rotT(x + 3, y + 3);
}

/// y = X^-1 x for the six components x of a parent's motion, or zero without a parent (x null).
template <typename View, typename S>
VELKOR_VIEW_INLINE void motionActInvFromParent(const View& X, const S* x, S* y) {
  if (x) {
    motionActInv(X, x, y);
  } else {
    y[0] = y[1] = y[2] = y[3] = y[4] = y[5] = S(0);
  }
}

/// a += v x (w e_K) for the six components of motions: the velocity product of a rotation about axis K at the
/// rate w touches two entries of each half.
template <int K, typename S>
VELKOR_VIEW_INLINE void addAxisVelocityProduct(const S* v, const S& w, S* a) {
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  a[i1] += v[i2] * w;
  a[i2] -= v[i1] * w;
  a[3 + i1] += v[3 + i2] * w;
  a[3 + i2] -= v[3 + i1] * w;
}

/// out = X^-1 m (Add: out += X^-1 m) for a motion m.
template <bool Add, typename View, typename S, int O>
VELKOR_VIEW_INLINE void motionActInv(const View& X, const MotionTpl<S, O>& m, MotionTpl<S, O>& out) {
  S y[6];
  motionActInv(X, m.toVector().data(), y);
  S* o = out.toVector().data();
  if (Add)
    ab::add6(o, y[0], y[1], y[2], y[3], y[4], y[5]);
  else
    ab::store6(o, y[0], y[1], y[2], y[3], y[4], y[5]);
}

/// (ya, yb) = (R a + t x R b, R b): the action of X on a motion (a, b) = (v, w), and on a force (f, n) with its
/// halves swapped, (a, b) = (n, f).
template <typename View, typename S>
VELKOR_VIEW_INLINE void actOnHalves(const View& X, const S* a, const S* b, S* ya, S* yb) {
  const S* t = X.t;
  S ra[3];
  X.rot(a, ra);
  X.rot(b, yb);
  ya[0] = ra[0] + (t[1] * yb[2] - t[2] * yb[1]);
  ya[1] = ra[1] + (t[2] * yb[0] - t[0] * yb[2]);
  ya[2] = ra[2] + (t[0] * yb[1] - t[1] * yb[0]);
}

/// out = X m for a motion m: (R v + t x R w, R w).
template <typename View, typename S, int O>
VELKOR_VIEW_INLINE void motionAct(const View& X, const MotionTpl<S, O>& m, MotionTpl<S, O>& out) {
  const S* x = m.toVector().data();
  S y[6];
  actOnHalves(X, x, x + 3, y, y + 3);
  ab::store6(out.toVector().data(), y[0], y[1], y[2], y[3], y[4], y[5]);
}

/// out += X f for a force f: (R f, R n + t x R f).
template <typename View, typename S, int O>
VELKOR_VIEW_INLINE void forceActAdd(const View& X, const ForceTpl<S, O>& f, ForceTpl<S, O>& out) {
  const S* x = f.toVector().data();
  S y[6];
  actOnHalves(X, x + 3, x, y + 3, y);
  ab::add6(out.toVector().data(), y[0], y[1], y[2], y[3], y[4], y[5]);
}

/// Z += X* Y X^-1 for a symmetric 6x6 Y = (A B; B^T D) in the joint's frame: with A' = R A R^T,
/// B' = R B R^T, D' = R D R^T and T = [t]x, the blocks are A', B' - A' T and D' + T (B' - A' T) - B'^T T.
/// Only Y's upper triangle is read; Z is written symmetric.
template <typename S, int O, typename M6>
VELKOR_VIEW_INLINE void inertiaTransportAdd(const Dense<S, O>& X, const M6& Y, M6& Z) {
  ab::se3ActOnArticulatedInertiaAdd(SE3Tpl<S, O>(X.R, Eigen::Matrix<S, 3, 1, O>(X.t[0], X.t[1], X.t[2])), Y, Z);
}

/// y = y Xf^T for six columns y of a 6x6 matrix, Xf = (R 0; T R R) the action of X = (R, t) on forces, T = [t]x
/// and R the elementary rotation by (c, s) about K: columns 0-2 become y_0..2 R^T, columns 3-5 y_3..5 R^T
/// minus (y_0..2 R^T) T. Without Translated, t is zero.
template <int K, bool Translated, typename S>
VELKOR_VIEW_INLINE void timesForceActionTransposed(const S& c, const S& s, const S* t, ab::SixPairs<S> (&y)[6]) {
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  typedef math::PairOf<S> P;
  const P cc = math::makePair(c, c), sn = math::makePair(s, s);
  for (int h = 0; h < 6; h += 3)
    for (int j = 0; j < 3; ++j) {
      const P a = y[h + i1].p[j], b = y[h + i2].p[j];
      y[h + i1].p[j] = cc * a - sn * b;
      y[h + i2].p[j] = sn * a + cc * b;
    }
  if constexpr (Translated) {
    const P t0 = math::makePair(t[0], t[0]), t1 = math::makePair(t[1], t[1]), t2 = math::makePair(t[2], t[2]);
    for (int j = 0; j < 3; ++j) {
      const P w0 = y[0].p[j], w1 = y[1].p[j], w2 = y[2].p[j];
      y[3].p[j] = y[3].p[j] - (w1 * t2 - w2 * t1);
      y[4].p[j] = y[4].p[j] - (w2 * t0 - w0 * t2);
      y[5].p[j] = y[5].p[j] - (w0 * t1 - w1 * t0);
    }
  }
}

/// Z += Xf Y Xf^T for the axis view and a symmetric Y, on columns of pairs: W = Y Xf^T by column operations,
/// then, the result being symmetric, Xf W = (W^T Xf^T)^T = W^T Xf^T by the same operations on W's transpose.
/// Y is read whole; what is added is symmetric up to rounding.
template <bool Translated, typename S, int K, typename M6>
VELKOR_VIEW_INLINE void axisInertiaTransportAdd(const Axis<S, K>& X, const M6& Y, M6& Z) {
  static_assert(!M6::IsRowMajor, "columns of six coefficients are contiguous in column-major storage");
  ab::SixPairs<S> w[6], v[6];
  for (int k = 0; k < 6; ++k) w[k] = ab::loadSix(Y.data() + 6 * k);
  timesForceActionTransposed<K, Translated>(X.c, X.s, X.t, w);
  for (int m = 0; m < 3; ++m)
    for (int n = 0; n < 3; ++n) {
      v[2 * m].p[n] = math::lanes<0>(w[2 * n].p[m], w[2 * n + 1].p[m]);
      v[2 * m + 1].p[n] = math::lanes<1>(w[2 * n].p[m], w[2 * n + 1].p[m]);
    }
  timesForceActionTransposed<K, Translated>(X.c, X.s, X.t, v);
  S* z = Z.data();
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < 3; ++j)
      math::storePair(z + 6 * k + 2 * j, math::loadPair(z + 6 * k + 2 * j) + v[k].p[j]);
}

template <typename S, int K, typename M6>
VELKOR_VIEW_INLINE void inertiaTransportAdd(const Axis<S, K>& X, const M6& Y, M6& Z) {
  // Joints on a common origin (the axes of a wrist or a shoulder) have no translation to carry.
  if (X.t[0] == S(0) && X.t[1] == S(0) && X.t[2] == S(0))
    axisInertiaTransportAdd<false>(X, Y, Z);
  else
    axisInertiaTransportAdd<true>(X, Y, Z);
}

/// R I R^T for a symmetric I (lower triangle by rows: xx, yx, yy, zx, zy, zz) and the rotation of a view.
template <typename S, int O>
VELKOR_VIEW_INLINE Symmetric3Tpl<S, O> rotateSymmetric(const Dense<S, O>& X, const Symmetric3Tpl<S, O>& I) {
  return I.rotate(X.R);
}
/// About the coordinate axis K the entries of K stay; with a = K + 1, b = K + 2 (mod 3) and R e_a = c e_a +
/// s e_b, R e_b = c e_b - s e_a, the others mix by (c, s). On the six stored entries d (written to e), for the
/// wide passes' kernels too.
template <int K, typename S>
VELKOR_VIEW_INLINE void rotateSymmetricAboutAxis(const S c, const S s, const S* d, S* e) {
  enum { a = (K + 1) % 3, b = (K + 2) % 3 };
  // The position of (r, c) in the lower triangle stored by rows.
  auto at = [](int r, int k) { return r >= k ? r * (r + 1) / 2 + k : k * (k + 1) / 2 + r; };
  const S Iaa = d[at(a, a)], Ibb = d[at(b, b)], Iab = d[at(a, b)], Ika = d[at(K, a)], Ikb = d[at(K, b)];
  const S cc = c * c, ss = s * s, cs = c * s;
  e[at(K, K)] = d[at(K, K)];
  e[at(K, a)] = c * Ika - s * Ikb;
  e[at(K, b)] = s * Ika + c * Ikb;
  e[at(a, a)] = cc * Iaa - S(2) * cs * Iab + ss * Ibb;
  e[at(b, b)] = ss * Iaa + S(2) * cs * Iab + cc * Ibb;
  e[at(a, b)] = cs * (Iaa - Ibb) + (cc - ss) * Iab;
}
template <typename S, int K, int O>
VELKOR_VIEW_INLINE Symmetric3Tpl<S, O> rotateSymmetric(const Axis<S, K>& X, const Symmetric3Tpl<S, O>& I) {
  Symmetric3Tpl<S, O> res;
  rotateSymmetricAboutAxis<K>(X.c, X.s, I.data().data(), res.data().data());
  return res;
}

/// Z += (m2, c, I) for a body of mass m2, centre of mass c and rotational inertia I about c (stored as
/// Symmetric3 stores it), all in Z's frame: joined to Z as InertiaTpl's sum joins two bodies (the same
/// operations in the same order), without a temporary inertia.
template <typename S, int O>
VELKOR_VIEW_INLINE void inertiaJoin(const S* c, const S* ii, const S m2, InertiaTpl<S, O>& Z) {
  const S m1 = Z.mass(), mm = m1 + m2;
  const S k = S(1) / std::max(mm, std::numeric_limits<S>::epsilon());
  S* z = Z.lever().data();
  const S d[3] = {z[0] - c[0], z[1] - c[1], z[2] - c[2]};
  for (int r = 0; r < 3; ++r) z[r] = k * (m1 * z[r] + m2 * c[r]);
  // Z.inertia() += I, then -= the skew square of d scaled by m1 m2 k, written out here: the compiler keeps
  // Symmetric3's operators out of line, a call apiece on the inertia's chain from joint to joint.
  S* zi = Z.inertia().data().data();
  for (int j = 0; j < 6; ++j) zi[j] += ii[j];
  const S a = m1 * m2 * k, ax = a * d[0], ay = a * d[1], az = a * d[2];
  const S axx = ax * d[0], ayy = ay * d[1], azz = az * d[2];
  zi[0] += ayy + azz;
  zi[1] -= ax * d[1];
  zi[2] += axx + azz;
  zi[3] -= ax * d[2];
  zi[4] -= ay * d[2];
  zi[5] += axx + ayy;
  Z.mass() = mm;
}

/// Z += X Y for inertias: Y seen from the parent frame, (m, R c + t, R I R^T), joined to Z.
template <typename View, typename S, int O>
VELKOR_VIEW_INLINE void inertiaActAdd(const View& X, const InertiaTpl<S, O>& Y, InertiaTpl<S, O>& Z) {
  S c[3];
  X.rot(Y.lever().data(), c);
  for (int r = 0; r < 3; ++r) c[r] += X.t[r];
  const Symmetric3Tpl<S, O> I = rotateSymmetric(X, Y.inertia());
  inertiaJoin(c, I.data().data(), Y.mass(), Z);
}

}  // namespace placement

/// True for the axis view.
template <typename View>
struct IsAxisView : std::false_type {};
template <typename S, int K>
struct IsAxisView<placement::Axis<S, K>> : std::true_type {};

/// The type of a joint data's placement jd.M, or void for a kind without one (a mimic joint).
template <typename JD, typename = void>
struct JointTransformOf {
  typedef void type;
};
template <typename JD>
struct JointTransformOf<JD, std::void_t<decltype(std::declval<const JD&>().M)>> {
  typedef std::decay_t<decltype(std::declval<const JD&>().M)> type;
};

/// Runs body(view) with the axis view of joint i's placement in its parent when the joint rotates about a
/// coordinate axis and its placement `Jp` is a pure translation (as pureTranslation(Jp) finds, by default
/// placement::isPureTranslation), with the dense view of liMi otherwise.
template <typename JD, typename S, int O, typename Body, typename PureTranslation>
VELKOR_VIEW_INLINE void withJointPlacementView(const JD& jd, const SE3Tpl<S, O>& Jp, const SE3Tpl<S, O>& liMi,
                                               Body&& body, PureTranslation&& pureTranslation) {
  typedef typename JointTransformOf<JD>::type Transform;
  if constexpr (IsRevoluteTransform<Transform>::value) {
    if (pureTranslation(Jp)) {
      body(placement::Axis<S, IsRevoluteTransform<Transform>::Axis>{jd.M.cos(), jd.M.sin(), Jp.translation().data()});
      return;
    }
  }
  body(placement::Dense<S, O>(liMi));
}
template <typename JD, typename S, int O, typename Body>
VELKOR_VIEW_INLINE void withJointPlacementView(const JD& jd, const SE3Tpl<S, O>& Jp, const SE3Tpl<S, O>& liMi,
                                               Body&& body) {
  withJointPlacementView(jd, Jp, liMi, body,
                         [](const SE3Tpl<S, O>& M) VELKOR_INLINE_ATTRIBUTE { return placement::isPureTranslation(M); });
}

}  // namespace internal
}  // namespace velkor
