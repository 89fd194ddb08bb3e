#pragma once
// Symmetric 3x3 matrices stored as their six lower-triangle coefficients.

#include <algorithm>
#include <cmath>
#include <ostream>

#include "velkor/spatial/skew.hpp"

namespace velkor {

/// Stands for [v]x^2 = v v^T - |v|^2 I as the right operand of a subtraction, without forming it.
template <typename Vector3Like>
struct SkewSquare {
  const Vector3Like& v;
  explicit SkewSquare(const Eigen::MatrixBase<Vector3Like>& v_) : v(v_.derived()) {}
};
/// Stands for m [v]x^2 as the right operand of a subtraction.
template <typename Scalar, typename Vector3Like>
struct AlphaSkewSquare {
  const Scalar& m;
  const Vector3Like& v;
  AlphaSkewSquare(const Scalar& m_, const Eigen::MatrixBase<Vector3Like>& v_) : m(m_), v(v_.derived()) {}
};

/// A symmetric 3x3 matrix S. `data()` holds the lower triangle row by row:
/// d = (S00, S10, S11, S20, S21, S22), so S = (d0 d1 d3 / d1 d2 d4 / d3 d4 d5).
/// Used as the rotational inertia about the centre of mass inside InertiaTpl.
template <typename _Scalar, int _Options>
class Symmetric3Tpl {
 public:
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 6, 1, Options> Vector6;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  typedef Eigen::Matrix<Scalar, 3, 2, Options> Matrix32;

  /// The zero matrix.
  Symmetric3Tpl() : m_data(Vector6::Zero()) {}
  /// From a 3x3 matrix (its lower triangle; the upper one is not read) or from the 6-vector of coefficients.
  template <typename D>
  explicit Symmetric3Tpl(const Eigen::MatrixBase<D>& I) {
    if constexpr (D::RowsAtCompileTime == 3 && D::ColsAtCompileTime == 3) {
      m_data << I(0, 0), I(1, 0), I(1, 1), I(2, 0), I(2, 1), I(2, 2);
    } else {
      EIGEN_STATIC_ASSERT_VECTOR_SPECIFIC_SIZE(D, 6);
      m_data = I;
    }
  }
  Symmetric3Tpl(const Scalar& a0, const Scalar& a1, const Scalar& a2, const Scalar& a3, const Scalar& a4,
                const Scalar& a5) {
    m_data << a0, a1, a2, a3, a4, a5;
  }

  static Symmetric3Tpl Zero() { return Symmetric3Tpl(); }
  static Symmetric3Tpl Identity() { return Symmetric3Tpl(1, 0, 1, 0, 0, 1); }
  /// A * A with A the symmetric matrix of six uniform draws in [-1, 1] (positive semi-definite).
  static Symmetric3Tpl Random() {
    Scalar a[6];
    for (int k = 0; k < 6; ++k) a[k] = internal::randomUnit<Scalar>();
    return Symmetric3Tpl(a[0] * a[0] + a[1] * a[1] + a[3] * a[3], a[0] * a[1] + a[1] * a[2] + a[3] * a[4],
                         a[1] * a[1] + a[2] * a[2] + a[4] * a[4], a[0] * a[3] + a[1] * a[4] + a[3] * a[5],
                         a[1] * a[3] + a[2] * a[4] + a[4] * a[5], a[3] * a[3] + a[4] * a[4] + a[5] * a[5]);
  }
  void setZero() { m_data.setZero(); }
  void setIdentity() { m_data << 1, 0, 1, 0, 0, 1; }
  /// Six independent uniform draws in [-1, 1], in storage order.
  void setRandom() {
    for (int k = 0; k < 6; ++k) m_data[k] = internal::randomUnit<Scalar>();
  }
  void fill(const Scalar& value) { m_data.fill(value); }
  template <typename V>
  void setDiagonal(const Eigen::MatrixBase<V>& diag) {
    m_data[0] = diag[0];
    m_data[2] = diag[1];
    m_data[5] = diag[2];
  }

  const Vector6& data() const { return m_data; }
  Vector6& data() { return m_data; }
  /// Entry (i, j) of the full matrix.
  const Scalar& operator()(int i, int j) const { return m_data[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i]; }

  Matrix3 matrix() const {
    Matrix3 M;
    M << m_data[0], m_data[1], m_data[3], m_data[1], m_data[2], m_data[4], m_data[3], m_data[4], m_data[5];
    return M;
  }
  operator Matrix3() const { return matrix(); }

  /// v^T S v.
  template <typename V>
  Scalar vtiv(const Eigen::MatrixBase<V>& v) const {
    const Scalar x = v[0], y = v[1], z = v[2];
    return m_data[0] * x * x + m_data[2] * y * y + m_data[5] * z * z +
           Scalar(2) * (m_data[1] * x * y + m_data[3] * x * z + m_data[4] * y * z);
  }

  /// [v]x S, column j being v x (column j of S).
  template <typename V>
  static Matrix3 vxs(const Eigen::MatrixBase<V>& v, const Symmetric3Tpl& S) {
    const Vector6& d = S.m_data;
    const Scalar wx = v[0], wy = v[1], wz = v[2];
    Matrix3 M;
    M(0, 0) = wy * d[3] - wz * d[1];
    M(1, 0) = wz * d[0] - wx * d[3];
    M(2, 0) = wx * d[1] - wy * d[0];
    M(0, 1) = wy * d[4] - wz * d[2];
    M(1, 1) = wz * d[1] - wx * d[4];
    M(2, 1) = wx * d[2] - wy * d[1];
    M(0, 2) = wy * d[5] - wz * d[4];
    M(1, 2) = wz * d[3] - wx * d[5];
    M(2, 2) = wx * d[4] - wy * d[3];
    return M;
  }
  template <typename V>
  Matrix3 vxs(const Eigen::MatrixBase<V>& v) const {
    return vxs(v, *this);
  }
  /// The same product as vxs, [v]x S (not S [v]x, which is -(vxs(v, S))^T).
  template <typename V>
  static Matrix3 svx(const Eigen::MatrixBase<V>& v, const Symmetric3Tpl& S) {
    return vxs(v, S);
  }

  /// vout = S vin.
  template <typename V1, typename V2>
  static void rhsMult(const Symmetric3Tpl& S, const Eigen::MatrixBase<V1>& vin, Eigen::MatrixBase<V2>& vout) {
    const Vector6& d = S.m_data;
    const Scalar x = vin[0], y = vin[1], z = vin[2];
    vout[0] = d[0] * x + d[1] * y + d[3] * z;
    vout[1] = d[1] * x + d[2] * y + d[4] * z;
    vout[2] = d[3] * x + d[4] * y + d[5] * z;
  }
  template <typename V>
  Vector3 operator*(const Eigen::MatrixBase<V>& v) const {
    Vector3 out;
    rhsMult(*this, v, out);
    return out;
  }

  /// The inverse as the adjugate over the determinant (expanded along the first row); not tested for singularity.
  template <typename M>
  void inverse(Eigen::MatrixBase<M>& res) const {
    const Vector6& d = m_data;
    const Scalar c00 = d[2] * d[5] - d[4] * d[4];
    const Scalar c01 = -(d[1] * d[5] - d[3] * d[4]);
    const Scalar c02 = d[1] * d[4] - d[2] * d[3];
    const Scalar c11 = d[0] * d[5] - d[3] * d[3];
    const Scalar c12 = -(d[0] * d[4] - d[1] * d[3]);
    const Scalar c22 = d[0] * d[2] - d[1] * d[1];
    const Scalar det = d[0] * c00 + d[1] * c01 + d[3] * c02;
    res(0, 0) = c00 / det;
    res(1, 1) = c11 / det;
    res(2, 2) = c22 / det;
    res(0, 1) = res(1, 0) = c01 / det;
    res(0, 2) = res(2, 0) = c02 / det;
    res(1, 2) = res(2, 1) = c12 / det;
  }
  Matrix3 inverse() const {
    Matrix3 res;
    inverse(res);
    return res;
  }

  /// The 3x2 matrix L = ((d0 - d5, d1, 2 d3) | (d1, d2 - d5, 2 d4)) used by rotate.
  Matrix32 decomposeltI() const {
    Matrix32 L;
    L << m_data[0] - m_data[5], m_data[1], m_data[1], m_data[2] - m_data[5], Scalar(2) * m_data[3],
        Scalar(2) * m_data[4];
    return L;
  }

  /// R S R^T for a rotation matrix R (entry R02 is not read; the orthonormality of R is relied upon). Forced
  /// inline: a call costs as much as its few products, and the caller's instruction set (FMA) then serves.
  template <typename D>
  VELKOR_INLINE_ATTRIBUTE Symmetric3Tpl rotate(const Eigen::MatrixBase<D>& R) const {
    const Vector6& d = m_data;
    const Matrix32 L = decomposeltI();
    const Eigen::Matrix<Scalar, 2, 2> Y = R.template block<2, 3>(1, 0) * L;
    Symmetric3Tpl res;
    Vector6& e = res.m_data;
    e[1] = Y(0, 0) * R(0, 0) + Y(0, 1) * R(0, 1);
    e[2] = Y(0, 0) * R(1, 0) + Y(0, 1) * R(1, 1);
    e[3] = Y(1, 0) * R(0, 0) + Y(1, 1) * R(0, 1);
    e[4] = Y(1, 0) * R(1, 0) + Y(1, 1) * R(1, 1);
    e[5] = Y(1, 0) * R(2, 0) + Y(1, 1) * R(2, 1);
    const Scalar r0 = -R(0, 0) * d[4] + R(0, 1) * d[3];
    const Scalar r1 = -R(1, 0) * d[4] + R(1, 1) * d[3];
    const Scalar r2 = -R(2, 0) * d[4] + R(2, 1) * d[3];
    e[0] = L(0, 0) + L(1, 1) - e[2] - e[5];
    e[0] += d[5];
    e[1] += r2;
    e[2] += d[5];
    e[3] -= r1;
    e[4] += r0;
    e[5] += d[5];
    return res;
  }

  /// |a - b|^2 <= prec^2 min(|a|^2, |b|^2) over the six stored coefficients.
  bool isApprox(const Symmetric3Tpl& other,
                const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    return (m_data - other.m_data).squaredNorm() <=
           prec * prec * std::min(m_data.squaredNorm(), other.m_data.squaredNorm());
  }
  bool isZero(const Scalar& prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    for (int k = 0; k < 6; ++k)
      if (!(std::abs(m_data[k]) <= prec)) return false;
    return true;
  }

  bool operator==(const Symmetric3Tpl& other) const { return m_data == other.m_data; }
  bool operator!=(const Symmetric3Tpl& other) const { return !(*this == other); }

  Symmetric3Tpl operator+(const Symmetric3Tpl& s) const { return Symmetric3Tpl(Vector6(m_data + s.m_data)); }
  Symmetric3Tpl operator-(const Symmetric3Tpl& s) const { return Symmetric3Tpl(Vector6(m_data - s.m_data)); }
  Symmetric3Tpl& operator+=(const Symmetric3Tpl& s) {
    m_data += s.m_data;
    return *this;
  }
  Symmetric3Tpl& operator-=(const Symmetric3Tpl& s) {
    m_data -= s.m_data;
    return *this;
  }
  Symmetric3Tpl& operator*=(const Scalar& a) {
    m_data *= a;
    return *this;
  }
  /// S +/- M with M a 3x3 matrix, of which the lower triangle is read.
  template <typename D>
  Symmetric3Tpl operator+(const Eigen::MatrixBase<D>& M) const {
    EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(D, 3, 3);
    return Symmetric3Tpl(m_data[0] + M(0, 0), m_data[1] + M(1, 0), m_data[2] + M(1, 1), m_data[3] + M(2, 0),
                         m_data[4] + M(2, 1), m_data[5] + M(2, 2));
  }
  template <typename D>
  Symmetric3Tpl operator-(const Eigen::MatrixBase<D>& M) const {
    EIGEN_STATIC_ASSERT_MATRIX_SPECIFIC_SIZE(D, 3, 3);
    return Symmetric3Tpl(m_data[0] - M(0, 0), m_data[1] - M(1, 0), m_data[2] - M(1, 1), m_data[3] - M(2, 0),
                         m_data[4] - M(2, 1), m_data[5] - M(2, 2));
  }

  /// S - [v]x^2 = S + |v|^2 I - v v^T.
  template <typename V>
  Symmetric3Tpl& operator-=(const SkewSquare<V>& sk) {
    const Scalar x = sk.v[0], y = sk.v[1], z = sk.v[2];
    const Scalar xx = x * x, yy = y * y, zz = z * z;
    m_data[0] += yy + zz;
    m_data[1] -= x * y;
    m_data[2] += xx + zz;
    m_data[3] -= x * z;
    m_data[4] -= y * z;
    m_data[5] += xx + yy;
    return *this;
  }
  template <typename V>
  Symmetric3Tpl operator-(const SkewSquare<V>& sk) const {
    Symmetric3Tpl res(*this);
    return res -= sk;
  }
  /// S - m [v]x^2.
  template <typename S, typename V>
  Symmetric3Tpl& operator-=(const AlphaSkewSquare<S, V>& sk) {
    const Scalar m = sk.m;
    const Scalar x = sk.v[0], y = sk.v[1], z = sk.v[2];
    const Scalar mx = m * x, my = m * y, mz = m * z;
    const Scalar mxx = mx * x, myy = my * y, mzz = mz * z;
    m_data[0] += myy + mzz;
    m_data[1] -= mx * y;
    m_data[2] += mxx + mzz;
    m_data[3] -= mx * z;
    m_data[4] -= my * z;
    m_data[5] += mxx + myy;
    return *this;
  }
  /// S + m [v]x^2 = S - m |v|^2 I + m v v^T.
  template <typename S, typename V>
  Symmetric3Tpl& operator+=(const AlphaSkewSquare<S, V>& sk) {
    const Scalar m = sk.m;
    const Scalar x = sk.v[0], y = sk.v[1], z = sk.v[2];
    const Scalar mx = m * x, my = m * y, mz = m * z;
    const Scalar mxx = mx * x, myy = my * y, mzz = mz * z;
    m_data[0] -= myy + mzz;
    m_data[1] += mx * y;
    m_data[2] -= mxx + mzz;
    m_data[3] += mx * z;
    m_data[4] += my * z;
    m_data[5] -= mxx + myy;
    return *this;
  }
  template <typename S, typename V>
  Symmetric3Tpl operator+(const AlphaSkewSquare<S, V>& sk) const {
    Symmetric3Tpl res(*this);
    return res += sk;
  }
  template <typename S, typename V>
  Symmetric3Tpl operator-(const AlphaSkewSquare<S, V>& sk) const {
    Symmetric3Tpl res(*this);
    return res -= sk;
  }

  template <typename NewScalar>
  Symmetric3Tpl<NewScalar, Options> cast() const {
    return Symmetric3Tpl<NewScalar, Options>(m_data.template cast<NewScalar>());
  }

  friend std::ostream& operator<<(std::ostream& os, const Symmetric3Tpl& S) {
    return os << "m_data: " << S.m_data.transpose() << "\n";
  }

 protected:
  Vector6 m_data;
};

/// SkewSquare(v) as an operand: S - skewSquareOf(v).
template <typename V>
inline SkewSquare<V> skewSquareOf(const Eigen::MatrixBase<V>& v) {
  return SkewSquare<V>(v);
}
template <typename S, typename V>
inline AlphaSkewSquare<S, V> alphaSkewSquareOf(const S& m, const Eigen::MatrixBase<V>& v) {
  return AlphaSkewSquare<S, V>(m, v);
}

extern template class Symmetric3Tpl<double, 0>;

}  // namespace velkor
