#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkor {

namespace internal {
template <typename Scalar>
struct ExpLogConstants {
  static Scalar eps() { return std::numeric_limits<Scalar>::epsilon(); }
  static Scalar eps2() { return eps() * eps(); }
};

/// sin theta, cos theta and 1 - cos theta = 2 sin^2(theta/2) from one sine and one cosine of the half angle, so
/// that 1 - cos theta keeps all its digits at small angles.
template <typename Scalar>
inline void sinCos(const Scalar& theta, Scalar& st, Scalar& ct, Scalar& omc) {
  using std::cos;
  using std::sin;
  const Scalar sh = sin(theta / Scalar(2)), ch = cos(theta / Scalar(2));
  st = Scalar(2) * sh * ch;
  omc = Scalar(2) * sh * sh;
  ct = Scalar(1) - omc;
}

/// 1 - cos(theta) from its sine and cosine without cancellation: sin^2 / (1 + cos) while cos > 0.
template <typename Scalar>
inline Scalar oneMinusCos(const Scalar& st, const Scalar& ct) {
  return ct > Scalar(0) ? st * st / (Scalar(1) + ct) : Scalar(1) - ct;
}

/// The coefficients of Jlog3 = alpha I + beta r r^T + 1/2 [r]x and of their angle derivatives divided by the
/// angle, by even Taylor series in theta (the Bernoulli series of (t/2) cot(t/2)), accurate to a few ulps up to
/// theta = 0.5 where the closed forms lose digits to cancellation.
template <typename Scalar>
inline void jlog3CoefficientsSeries(const Scalar& t2, Scalar& alpha, Scalar& beta, Scalar& dalpha_over_theta,
                                    Scalar& dbeta_over_theta) {
  const Scalar b0 = Scalar(1) / Scalar(12), b1 = Scalar(1) / Scalar(720), b2 = Scalar(1) / Scalar(30240),
               b3 = Scalar(1) / Scalar(1209600), b4 = Scalar(1) / Scalar(47900160),
               b5 = Scalar(691) / Scalar(1307674368000.), b6 = Scalar(1) / Scalar(74724249600.);
  beta = b0 + t2 * (b1 + t2 * (b2 + t2 * (b3 + t2 * (b4 + t2 * (b5 + t2 * b6)))));
  alpha = Scalar(1) - t2 * beta;
  // alpha = 1 - sum b_k t^(2k+2): alpha'/t = -sum (2k+2) b_k t^(2k).
  dalpha_over_theta =
      -(Scalar(2) * b0 +
        t2 * (Scalar(4) * b1 +
              t2 * (Scalar(6) * b2 +
                    t2 * (Scalar(8) * b3 + t2 * (Scalar(10) * b4 + t2 * (Scalar(12) * b5 + t2 * Scalar(14) * b6))))));
  dbeta_over_theta =
      Scalar(2) * b1 +
      t2 * (Scalar(4) * b2 +
            t2 * (Scalar(6) * b3 + t2 * (Scalar(8) * b4 + t2 * (Scalar(10) * b5 + t2 * Scalar(12) * b6))));
}

/// The coupling block C(q, w) of Jexp6 and Jlog6:
/// C = m w^T + beta w q^T + (w.q) beta I + 1/2 [q]x, m = gamma (w.q) w - (theta^2 gamma + 2 beta) q.
template <typename V1, typename V2, typename Scalar>
inline Eigen::Matrix<Scalar, 3, 3> se3Coupling(const Eigen::MatrixBase<V1>& q, const Eigen::MatrixBase<V2>& w,
                                               const Scalar& theta2, const Scalar& beta, const Scalar& gamma) {
  const Scalar k = w.dot(q);
  const Eigen::Matrix<Scalar, 3, 1> m = gamma * k * w - (theta2 * gamma + Scalar(2) * beta) * q;
  Eigen::Matrix<Scalar, 3, 3> C = skew((Scalar(0.5) * q).eval());
  C.noalias() += m * w.transpose();
  C.noalias() += (beta * w) * q.transpose();
  C.diagonal().array() += k * beta;
  return C;
}

/// The angle below which the coupling coefficients and the log's derivatives come from their series: the closed
/// forms subtract terms of size 1/theta^2 (beta) and 2/theta^4 (gamma) to leave about 1/12 and 1/360, and only
/// from here up keep their errors, times the powers of theta they meet, under 1e-15.
template <typename Scalar>
inline Scalar seriesAngle() {
  return Scalar(0.5);
}

/// beta and gamma = beta'(theta) / theta of the coupling block from theta, theta^2 and, at or above seriesAngle,
/// sin and cos theta.
template <typename Scalar>
inline void se3CouplingCoefficients(const Scalar& theta, const Scalar& theta2, const Scalar& st, const Scalar& ct,
                                    Scalar& beta, Scalar& gamma) {
  if (theta < seriesAngle<Scalar>()) {
    Scalar alpha, dalpha_over_theta;
    jlog3CoefficientsSeries(theta2, alpha, beta, dalpha_over_theta, gamma);
  } else {
    const Scalar d = Scalar(1) / (Scalar(2) * oneMinusCos(st, ct));
    const Scalar inv_t2 = Scalar(1) / theta2;
    beta = inv_t2 - (st / theta) * d;
    gamma = Scalar(-2) * inv_t2 * inv_t2 + (st / theta + Scalar(1)) * inv_t2 * d;
  }
}

/// Jexp3 = a I + b [w]x + c w w^T from n = |w|^2, theta = |w| and, above the series threshold, sin and cos theta.
template <typename Scalar>
inline void jexp3Coefficients(const Scalar& n, const Scalar& theta, const Scalar& st, const Scalar& ct, Scalar& a,
                              Scalar& b, Scalar& c) {
  if (theta < epsilonFourthRoot<Scalar>()) {
    a = Scalar(1) - n / Scalar(6);
    b = -(Scalar(0.5) - n / Scalar(24));
    c = Scalar(1) / Scalar(6) - n / Scalar(120);
  } else {
    a = st / theta;
    b = -oneMinusCos(st, ct) / n;
    c = (Scalar(1) - a) / n;
  }
}

/// Jlog3 = g I + d r r^T + 1/2 [r]x from the angle and, above the series threshold, its sine and cosine.
template <typename Scalar>
inline void jlog3Coefficients(const Scalar& theta, const Scalar& st, const Scalar& ct, Scalar& g, Scalar& d) {
  if (theta < epsilonFourthRoot<Scalar>()) {
    const Scalar t2 = theta * theta;
    g = (Scalar(2) - t2 / Scalar(6)) / Scalar(2);
    d = t2 / Scalar(720) + Scalar(1) / Scalar(12);
  } else {
    const Scalar omc = oneMinusCos(st, ct);
    g = theta * st / (Scalar(2) * omc);
    d = Scalar(1) / (theta * theta) - st / (Scalar(2) * theta * omc);
  }
}

/// J = diag + skew part (coefficient k on [v]x) + c v v^T, every entry of J written.
template <typename Scalar, typename V3, typename M3>
inline void fillDiagonalSkewOuter(const Scalar& diag, const Scalar& k, const Scalar& c, const V3& v, M3& J) {
  const Scalar kx = k * v[0], ky = k * v[1], kz = k * v[2];
  J(0, 0) = diag;
  J(1, 1) = diag;
  J(2, 2) = diag;
  J(0, 1) = -kz;
  J(1, 0) = kz;
  J(0, 2) = ky;
  J(2, 0) = -ky;
  J(1, 2) = -kx;
  J(2, 1) = kx;
  J.noalias() += (c * v) * v.transpose();
}

}  // namespace internal

template <typename V3>
inline Eigen::Matrix<typename V3::Scalar, 3, 3> exp3(const Eigen::MatrixBase<V3>& w) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V3, 3);
  typedef typename V3::Scalar Scalar;
  using std::cos;
  using std::sin;
  using std::sqrt;
  const Scalar t = w[2] * w[2] + (w[0] * w[0] + w[1] * w[1]) + internal::ExpLogConstants<Scalar>::eps2();
  const Scalar theta = sqrt(t);
  Scalar a, b, c;
  if (theta > epsilonFourthRoot<Scalar>()) {
    Scalar st, ct, omc;
    internal::sinCos(theta, st, ct, omc);
    a = ct;
    b = st / theta;
    c = omc / t;
  } else {
    a = Scalar(1) - t / Scalar(2);
    b = Scalar(1) - t / Scalar(6);
    c = Scalar(0.5) - t / Scalar(24);
  }
  Eigen::Matrix<Scalar, 3, 3> R;
  const Scalar bx = b * w[0], by = b * w[1], bz = b * w[2];
  const Scalar cx = c * w[0], cy = c * w[1];
  const Scalar cxy = cx * w[1], cxz = cx * w[2], cyz = cy * w[2];
  R(0, 0) = a + cx * w[0];
  R(1, 1) = a + cy * w[1];
  R(2, 2) = a + c * w[2] * w[2];
  R(0, 1) = cxy - bz;
  R(1, 0) = cxy + bz;
  R(0, 2) = cxz + by;
  R(2, 0) = cxz - by;
  R(1, 2) = cyz - bx;
  R(2, 1) = cyz + bx;
  return R;
}

template <typename V3>
inline Eigen::Quaternion<typename V3::Scalar> exp3_quat(const Eigen::MatrixBase<V3>& w) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V3, 3);
  typedef typename V3::Scalar Scalar;
  using std::cos;
  using std::sin;
  using std::sqrt;
  const Scalar n = (w[1] * w[1] + w[0] * w[0]) + w[2] * w[2];
  const Scalar theta = sqrt(internal::ExpLogConstants<Scalar>::eps2() + n);
  Eigen::Quaternion<Scalar> q;
  // The squared norm, not the angle, decides the branch.
  if (n > epsilonFourthRoot<Scalar>()) {
    const Scalar half = theta / Scalar(2);
    q.vec() = w * (sin(half) / theta);
    q.w() = cos(half);
  } else {
    const Scalar h = n / Scalar(4);
    q.vec() = w * ((Scalar(1) - h / Scalar(6) + h * h / Scalar(120)) / Scalar(2));
    q.w() = Scalar(1) - h / Scalar(2) + h * h / Scalar(24);
  }
  return q;
}

template <typename V3, typename M3>
inline void Jexp3(const Eigen::MatrixBase<V3>& w, Eigen::MatrixBase<M3>& J) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V3, 3);
  typedef typename V3::Scalar Scalar;
  using std::cos;
  using std::sin;
  using std::sqrt;
  const Scalar n = (w[0] * w[0] + w[1] * w[1]) + w[2] * w[2];
  const Scalar theta = sqrt(n);
  Scalar st(0), ct(1), a, b, c;
  if (theta >= epsilonFourthRoot<Scalar>()) {
    st = sin(theta);
    ct = cos(theta);
  }
  internal::jexp3Coefficients(n, theta, st, ct, a, b, c);
  internal::fillDiagonalSkewOuter(a, b, c, w, J);
}

template <typename V3>
inline Eigen::Matrix<typename V3::Scalar, 3, 3> Jexp3(const Eigen::MatrixBase<V3>& w) {
  Eigen::Matrix<typename V3::Scalar, 3, 3> J;
  Jexp3(w, J);
  return J;
}

namespace internal {
/// The rotation vector of the quaternion candidate built on diagonal term `d` (index i, cyclic j, k): the
/// dominant vector coefficient is s/2, s = sqrt(d), its sign making the scalar part non-negative.
template <typename Scalar, typename M3>
inline Eigen::Matrix<Scalar, 3, 1> log3Candidate(const M3& M, const Scalar& d, int i, Scalar& theta) {
  using std::atan2;
  using std::sqrt;
  const Scalar eps = ExpLogConstants<Scalar>::eps();
  const int j = (i + 1) % 3, k = (i + 2) % 3;
  Scalar s = sqrt((eps + d) + eps * eps);
  if (M(j, k) > M(k, j)) s = -s;
  Eigen::Matrix<Scalar, 3, 1> xyz;
  xyz[i] = s / Scalar(2);
  xyz[j] = (M(j, i) + M(i, j)) / (Scalar(2) * s);
  xyz[k] = (M(k, i) + M(i, k)) / (Scalar(2) * s);
  const Scalar w = (M(k, j) - M(j, k)) / (Scalar(2) * s);
  const Scalar nv = xyz.norm();
  theta = Scalar(2) * atan2(nv, w);
  return (theta / nv) * xyz;
}
}  // namespace internal

namespace internal {
/// log3 that also hands out sin theta and cos theta, for the Jacobians and log6 that need them next.
template <typename M3>
inline Eigen::Matrix<typename M3::Scalar, 3, 1> log3Impl(const Eigen::MatrixBase<M3>& R, typename M3::Scalar& theta,
                                                         typename M3::Scalar& st, typename M3::Scalar& ct) {
  EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(M3, 3, 3);
  typedef typename M3::Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  using std::atan2;
  using std::cos;
  using std::isnan;
  using std::sin;
  using std::sqrt;
  const Scalar eps = internal::ExpLogConstants<Scalar>::eps();
  const Scalar tau3 = epsilonCubeRoot<Scalar>();

  // Re-orthogonalise from the first two columns.
  Eigen::Matrix<Scalar, 3, 3> M;
  const Vector3 a = R.col(0) / R.col(0).norm();
  M.col(1) = R.col(1) / R.col(1).norm();
  M.col(2) = a.cross(M.col(1));
  M.col(0) = M.col(1).cross(M.col(2));

  const Scalar tr = (M(2, 2) + M(1, 1)) + M(0, 0);
  const Scalar ctheta = (tr - Scalar(1)) * Scalar(0.5);

  if (ctheta < tau3 - Scalar(1) || isnan(ctheta)) {
    // Near pi: the axis from the largest diagonal term of the quaternion.
    const Scalar xx = Scalar(2) * M(0, 0) - tr + Scalar(1);
    const Scalar yy = Scalar(2) * M(1, 1) - tr + Scalar(1);
    const Scalar zz = Scalar(2) * M(2, 2) - tr + Scalar(1);
    Vector3 r;
    if (xx >= yy)
      r = xx < zz ? log3Candidate(M, zz, 2, theta) : log3Candidate(M, xx, 0, theta);
    else
      r = zz > yy ? log3Candidate(M, zz, 2, theta) : log3Candidate(M, yy, 1, theta);
    st = sin(theta);
    ct = cos(theta);
    return r;
  }

  const Vector3 v = unSkew(M);  // sin(theta) times the axis
  if (tr > Scalar(3) - tau3) {
    // Below about 2.5e-3 rad the trace no longer resolves the angle (1 - cos theta is lost under the rounding
    // of the trace, and a trace a few ulps above 3 has no angle at all): take it from |v| = sin theta through
    // the series of asin(s) / s, exact to rounding here. The angle stays epsilon at the identity.
    const Scalar s = v.squaredNorm();
    const Vector3 r = (Scalar(1) + s / Scalar(6) + Scalar(3) * s * s / Scalar(40)) * v;
    theta = sqrt(r.squaredNorm() + eps * eps);
    st = sqrt(s);
    ct = ctheta;
    return r;
  }
  // The angle from both the sine and the cosine: the arccosine alone loses digits near 0 (1e-13 at 2.5e-3).
  theta = atan2(v.norm(), ctheta);
  st = sin(theta);
  ct = ctheta;
  return (theta / st) * v;
}
}  // namespace internal

template <typename M3>
inline Eigen::Matrix<typename M3::Scalar, 3, 1> log3(const Eigen::MatrixBase<M3>& R, typename M3::Scalar& theta) {
  typename M3::Scalar st, ct;
  return internal::log3Impl(R, theta, st, ct);
}

template <typename Q>
inline Eigen::Matrix<typename Q::Scalar, 3, 1> log3(const Eigen::QuaternionBase<Q>& q, typename Q::Scalar& theta) {
  typedef typename Q::Scalar Scalar;
  using std::atan2;
  using std::sin;
  using std::sqrt;
  const Scalar eps = internal::ExpLogConstants<Scalar>::eps();
  const Scalar sigma = q.w() < Scalar(0) ? Scalar(-1) : Scalar(1);
  const Scalar n = (q.y() * q.y() + q.x() * q.x()) + q.z() * q.z();
  const Scalar nu = sqrt(eps * eps + n);
  const Scalar a = sigma * q.w();
  const Scalar phi = atan2(nu, a);
  Scalar k;
  if (n < epsilonCubeRoot<Scalar>()) {
    // 2 atan(nu / a) to the fifth order: the third alone is 4e-14 short at the switch.
    const Scalar x2 = n / (a * a);
    theta = Scalar(2) * (nu / a) * (Scalar(1) - x2 / Scalar(3) + x2 * x2 / Scalar(5));
    const Scalar l = theta * theta / Scalar(4);
    k = Scalar(2) * (Scalar(1) + l / Scalar(6) + Scalar(7) / Scalar(360) * l * l);
  } else {
    theta = Scalar(2) * phi;
    k = theta / sin(phi);
  }
  return (sigma * k) * q.vec();
}

template <typename Scalar, typename V3, typename M3>
inline void Jlog3(const Scalar& theta, const Eigen::MatrixBase<V3>& r, Eigen::MatrixBase<M3>& J) {
  typedef typename V3::Scalar S;
  using std::cos;
  using std::sin;
  S st(0), ct(1), g, d;
  if (theta >= epsilonFourthRoot<S>()) {
    st = sin(theta);
    ct = cos(theta);
  }
  internal::jlog3Coefficients(S(theta), st, ct, g, d);
  internal::fillDiagonalSkewOuter(g, S(0.5), d, r, J);
}

template <typename Scalar, typename V3>
inline Eigen::Matrix<typename V3::Scalar, 3, 3> Jlog3(const Scalar& theta, const Eigen::MatrixBase<V3>& r) {
  Eigen::Matrix<typename V3::Scalar, 3, 3> J;
  Jlog3(theta, r, J);
  return J;
}

template <typename M3, typename V3>
inline Eigen::Matrix<typename M3::Scalar, 3, 3> Hlog3(const Eigen::MatrixBase<M3>& R,
                                                       const Eigen::MatrixBase<V3>& u) {
  typedef typename M3::Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  Scalar theta, st, ct;
  const Vector3 r = internal::log3Impl(R, theta, st, ct);
  // Jlog3 = alpha I + beta r r^T + 1/2 [r]x; H = alpha' theta_dot I + beta' theta_dot r r^T
  //   + beta (rdot r^T + r rdot^T) + 1/2 [rdot]x, with rdot = Jlog3 u and theta theta_dot = r . rdot.
  Scalar alpha, beta, dalpha_t, dbeta_t;  // dalpha_t = alpha'(theta) / theta, the same for beta
  if (theta < internal::seriesAngle<Scalar>()) {
    internal::jlog3CoefficientsSeries(Scalar(theta * theta), alpha, beta, dalpha_t, dbeta_t);
  } else {
    const Scalar b = Scalar(1) / (Scalar(2) * internal::oneMinusCos(st, ct));
    const Scalar t2 = theta * theta;
    alpha = b * theta * st;
    beta = (Scalar(1) - alpha) / t2;
    dalpha_t = (st - theta) * b / theta;
    dbeta_t = -(Scalar(2) / theta - (st + theta) * b) / (t2 * theta);
  }
  const Vector3 rdot = alpha * u + (beta * r.dot(u)) * r + Scalar(0.5) * r.cross(u);
  const Scalar rrdot = r.dot(rdot);  // theta theta_dot
  Eigen::Matrix<Scalar, 3, 3> H = skew((Scalar(0.5) * rdot).eval());
  H.diagonal().array() += dalpha_t * rrdot;
  H.noalias() += (dbeta_t * rrdot) * r * r.transpose();
  H.noalias() += beta * (rdot * r.transpose() + r * rdot.transpose());
  return H;
}

// --- SE(3) -----------------------------------------------------------------------------------------------

namespace internal {
template <typename Scalar, typename V, typename W>
inline SE3Tpl<Scalar, 0> exp6Impl(const V& v, const W& w) {
  using std::cos;
  using std::sin;
  using std::sqrt;
  const Scalar t = w[2] * w[2] + (w[0] * w[0] + w[1] * w[1]) + ExpLogConstants<Scalar>::eps2();
  const Scalar theta = sqrt(t);
  Scalar c, f, g, a;
  if (theta < epsilonFourthRoot<Scalar>()) {
    c = Scalar(1) - t / Scalar(6);
    f = Scalar(0.5) - t / Scalar(24);
    g = Scalar(1) / Scalar(6) - t / Scalar(120);
    a = Scalar(1) - t / Scalar(2);
  } else {
    Scalar st, ct, omc;
    sinCos(theta, st, ct, omc);
    const Scalar inv_t = Scalar(1) / t;
    c = st / theta;
    f = omc * inv_t;
    g = (Scalar(1) - c) * inv_t;
    a = ct;
  }
  SE3Tpl<Scalar, 0> M;
  const Scalar vw = (v[0] * w[0] + v[1] * w[1]) + v[2] * w[2];
  M.translation() = c * v + (g * vw) * w + f * w.cross(v);
  Eigen::Matrix<Scalar, 3, 3>& R = M.rotation();
  const Scalar cx = c * w[0], cy = c * w[1], cz = c * w[2];
  const Scalar fx = f * w[0], fy = f * w[1];
  const Scalar fxy = fx * w[1], fxz = fx * w[2], fyz = fy * w[2];
  R(0, 0) = a + fx * w[0];
  R(1, 1) = a + fy * w[1];
  R(2, 2) = a + f * w[2] * w[2];
  R(0, 1) = fxy - cz;
  R(1, 0) = fxy + cz;
  R(0, 2) = fxz + cy;
  R(2, 0) = fxz - cy;
  R(1, 2) = fyz - cx;
  R(2, 1) = fyz + cx;
  return M;
}

template <typename Scalar, typename V, typename W, typename M6>
inline void Jexp6Impl(const V& v, const W& w, M6& J) {
  using std::cos;
  using std::sin;
  using std::sqrt;
  const Scalar n = w[2] * w[2] + (w[0] * w[0] + w[1] * w[1]);
  const Scalar theta = sqrt(n);
  Scalar st(0), ct(1);
  if (theta >= epsilonFourthRoot<Scalar>()) {
    st = sin(theta);
    ct = cos(theta);
  }
  Scalar a, b, c;
  jexp3Coefficients(n, theta, st, ct, a, b, c);
  auto A = J.template block<3, 3>(3, 3);
  fillDiagonalSkewOuter(a, b, c, w, A);
  J.template block<3, 3>(0, 0) = A;
  const Eigen::Matrix<Scalar, 3, 1> q = A.transpose() * v;
  Scalar beta, gamma;
  se3CouplingCoefficients(theta, n, st, ct, beta, gamma);
  const Eigen::Matrix<Scalar, 3, 3> C = se3Coupling(q, w, n, beta, gamma);
  J.template block<3, 3>(0, 3).noalias() = -A * C;
  J.template block<3, 3>(3, 0).setZero();
}
}  // namespace internal

template <typename D>
inline SE3Tpl<typename D::Scalar, 0> exp6(const MotionDense<D>& nu) {
  return internal::exp6Impl<typename D::Scalar>(nu.derived().linear(), nu.derived().angular());
}
template <typename V6>
inline SE3Tpl<typename V6::Scalar, 0> exp6(const Eigen::MatrixBase<V6>& nu) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V6, 6);
  return internal::exp6Impl<typename V6::Scalar>(nu.template head<3>(), nu.template tail<3>());
}

template <typename V6>
inline Eigen::Matrix<typename V6::Scalar, 7, 1> exp6_quat(const Eigen::MatrixBase<V6>& nu) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V6, 6);
  typedef typename V6::Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  using std::cos;
  using std::sin;
  using std::sqrt;
  const Vector3 v = nu.template head<3>(), w = nu.template tail<3>();
  const Scalar t = w[2] * w[2] + (w[0] * w[0] + w[1] * w[1]) + internal::ExpLogConstants<Scalar>::eps2();
  const Scalar theta = sqrt(t);
  Scalar f, g;
  if (theta < epsilonFourthRoot<Scalar>()) {
    f = Scalar(0.5) - t / Scalar(24);
    g = Scalar(1) / Scalar(6) - t / Scalar(120);
  } else {
    const Scalar inv_t = Scalar(1) / t;
    Scalar st, ct, omc;
    internal::sinCos(theta, st, ct, omc);
    f = omc * inv_t;
    g = (theta - st) * inv_t / theta;
  }
  const Vector3 wxv = w.cross(v);
  Eigen::Matrix<Scalar, 7, 1> res;
  res.template head<3>() = v + f * wxv + g * w.cross(wxv);
  res.template tail<4>() = exp3_quat(w).coeffs();
  return res;
}

template <typename S, int O>
inline MotionTpl<S, O> log6(const SE3Tpl<S, O>& M) {
  typedef Eigen::Matrix<S, 3, 1> Vector3;
  const Eigen::Matrix<S, 3, 3, O>& R = M.rotation();
  const auto& p = M.translation();
  S theta, st, ct;
  const Vector3 r = internal::log3Impl(R, theta, st, ct);
  // log6's linear part is the transpose of Jlog3 applied to the translation: the same alpha and beta.
  S alpha, beta;
  internal::jlog3Coefficients(theta, st, ct, alpha, beta);
  MotionTpl<S, O> res;
  res.linear() = alpha * p - S(0.5) * r.cross(p) + (beta * r.dot(p)) * r;
  res.angular() = r;
  return res;
}

template <typename M4>
inline MotionTpl<typename M4::Scalar, 0> log6(const Eigen::MatrixBase<M4>& H) {
  EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(M4, 4, 4);
  return log6(SE3Tpl<typename M4::Scalar, 0>(H));
}

template <typename V7>
inline MotionTpl<typename V7::Scalar, 0> log6_quat(const Eigen::MatrixBase<V7>& pq) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V7, 7);
  typedef typename V7::Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  using std::abs;
  using std::sqrt;
  const Vector3 p = pq.template head<3>();
  const Eigen::Quaternion<Scalar> q(pq[6], pq[3], pq[4], pq[5]);
  Scalar theta;
  const Vector3 r = log3(q, theta);
  const Scalar C = r[2] * r[2] + (r[1] * r[1] + r[0] * r[0]);
  const Scalar nu = sqrt(((q.y() * q.y() + q.x() * q.x()) + q.z() * q.z()) +
                         internal::ExpLogConstants<Scalar>::eps2());
  Scalar beta;
  if (theta > epsilonFourthRoot<Scalar>())
    beta = Scalar(1) / C - abs(q.w()) / (Scalar(2) * theta * nu);
  else
    beta = Scalar(1) / Scalar(12) + C / Scalar(720);
  const Vector3 rxp = r.cross(p);
  MotionTpl<Scalar, 0> res;
  res.linear() = p - Scalar(0.5) * rxp + beta * r.cross(rxp);
  res.angular() = r;
  return res;
}

template <typename D, typename M6>
inline void Jexp6(const MotionDense<D>& nu, Eigen::MatrixBase<M6>& J) {
  internal::Jexp6Impl<typename D::Scalar>(nu.derived().linear(), nu.derived().angular(), J);
}
template <typename D>
inline Eigen::Matrix<typename D::Scalar, 6, 6> Jexp6(const MotionDense<D>& nu) {
  Eigen::Matrix<typename D::Scalar, 6, 6> J;
  Jexp6(nu, J);
  return J;
}
template <typename V6>
inline Eigen::Matrix<typename V6::Scalar, 6, 6> Jexp6(const Eigen::MatrixBase<V6>& nu) {
  EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(V6, 6);
  Eigen::Matrix<typename V6::Scalar, 6, 6> J;
  internal::Jexp6Impl<typename V6::Scalar>(nu.template head<3>(), nu.template tail<3>(), J);
  return J;
}

template <typename S, int O, typename M6>
inline void Jlog6(const SE3Tpl<S, O>& M, Eigen::MatrixBase<M6>& J) {
  S theta, st, ct;
  const Eigen::Matrix<S, 3, 1> r = internal::log3Impl(M.rotation(), theta, st, ct);
  S g, d;
  internal::jlog3Coefficients(theta, st, ct, g, d);
  auto A = J.template block<3, 3>(3, 3);
  internal::fillDiagonalSkewOuter(g, S(0.5), d, r, A);
  J.template block<3, 3>(0, 0) = A;
  S beta, gamma;
  const S theta2 = theta * theta;
  internal::se3CouplingCoefficients(theta, theta2, st, ct, beta, gamma);
  const Eigen::Matrix<S, 3, 3> C = internal::se3Coupling(M.translation(), r, theta2, beta, gamma);
  J.template block<3, 3>(0, 3).noalias() = C * A;
  J.template block<3, 3>(3, 0).setZero();
}
template <typename S, int O>
inline Eigen::Matrix<S, 6, 6> Jlog6(const SE3Tpl<S, O>& M) {
  Eigen::Matrix<S, 6, 6> J;
  Jlog6(M, J);
  return J;
}

// Instantiated for double on plain types in the library.
extern template Eigen::Matrix3d exp3<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&);
extern template Eigen::Quaterniond exp3_quat<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&);
extern template Eigen::Matrix3d Jexp3<Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Vector3d>&);
extern template Eigen::Vector3d log3<Eigen::Matrix3d>(const Eigen::MatrixBase<Eigen::Matrix3d>&, double&);
extern template Eigen::Vector3d log3<Eigen::Quaterniond>(const Eigen::QuaternionBase<Eigen::Quaterniond>&,
                                                         double&);
extern template Eigen::Matrix3d Jlog3<double, Eigen::Vector3d>(const double&,
                                                               const Eigen::MatrixBase<Eigen::Vector3d>&);
extern template Eigen::Matrix3d Hlog3<Eigen::Matrix3d, Eigen::Vector3d>(const Eigen::MatrixBase<Eigen::Matrix3d>&,
                                                                        const Eigen::MatrixBase<Eigen::Vector3d>&);
extern template SE3 exp6<Motion>(const MotionDense<Motion>&);
extern template SE3 exp6<Eigen::Matrix<double, 6, 1>>(const Eigen::MatrixBase<Eigen::Matrix<double, 6, 1>>&);
extern template Eigen::Matrix<double, 7, 1> exp6_quat<Eigen::Matrix<double, 6, 1>>(
    const Eigen::MatrixBase<Eigen::Matrix<double, 6, 1>>&);
extern template Motion log6<double, 0>(const SE3&);
extern template Motion log6<Eigen::Matrix4d>(const Eigen::MatrixBase<Eigen::Matrix4d>&);
extern template Motion log6_quat<Eigen::Matrix<double, 7, 1>>(const Eigen::MatrixBase<Eigen::Matrix<double, 7, 1>>&);
extern template Eigen::Matrix<double, 6, 6> Jexp6<Motion>(const MotionDense<Motion>&);
extern template Eigen::Matrix<double, 6, 6> Jexp6<Eigen::Matrix<double, 6, 1>>(
    const Eigen::MatrixBase<Eigen::Matrix<double, 6, 1>>&);
extern template Eigen::Matrix<double, 6, 6> Jlog6<double, 0>(const SE3&);

}  // namespace velkor
