#pragma once
// Rigid transform of the collision library: a rotation matrix R and a translation T, mapping a point p to
// R·p + T. Nothing here checks that R is a rotation: constructors and setters store what they are given,
// and the constructor from a quaternion uses its four coefficients as they are (no normalisation).

#include <cmath>
#include <cstdlib>

#include "ostrel/math/types.hpp"

namespace boost {
namespace serialization {
class access;
}
}  // namespace boost

namespace ostrel {

/// Rotation matrix of the quaternion (x, y, z, w), coefficient by coefficient, without normalising it.
inline Matrix3s quaternionToMatrix(const Quatf& q) {
  const Scalar x = q.x(), y = q.y(), z = q.z(), w = q.w();
  const Scalar tx = 2 * x, ty = 2 * y, tz = 2 * z;
  Matrix3s R;
  R << 1 - (ty * y + tz * z), tx * y - tz * w, tx * z + ty * w,  //
      tx * y + tz * w, 1 - (tx * x + tz * z), ty * z - tx * w,   //
      tx * z - ty * w, ty * z + tx * w, 1 - (tx * x + ty * y);
  return R;
}

/// Placement of a geometry: x ↦ R·x + T, R stored column by column. The default is the identity.
class Transform3s {
 public:
  Transform3s() : R(Matrix3s::Identity()), T(Vec3s::Zero()) {}
  Transform3s(const Matrix3s& R_, const Vec3s& T_) : R(R_), T(T_) {}
  Transform3s(const Quatf& q, const Vec3s& T_) : R(quaternionToMatrix(q)), T(T_) {}
  explicit Transform3s(const Matrix3s& R_) : R(R_), T(Vec3s::Zero()) {}
  explicit Transform3s(const Quatf& q) : R(quaternionToMatrix(q)), T(Vec3s::Zero()) {}
  explicit Transform3s(const Vec3s& T_) : R(Matrix3s::Identity()), T(T_) {}

  const Matrix3s& getRotation() const { return R; }
  const Vec3s& getTranslation() const { return T; }
  /// The quaternion of R (Eigen's conversion of a rotation matrix).
  Quatf getQuatRotation() const { return Quatf(R); }

  void setRotation(const Matrix3s& R_) { R = R_; }
  void setTranslation(const Vec3s& T_) { T = T_; }
  void setQuatRotation(const Quatf& q) { R = quaternionToMatrix(q); }
  void setTransform(const Matrix3s& R_, const Vec3s& T_) {
    R = R_;
    T = T_;
  }
  void setTransform(const Quatf& q, const Vec3s& T_) {
    R = quaternionToMatrix(q);
    T = T_;
  }

  /// Whether R is the identity and T zero, each coefficient within `prec`.
  bool isIdentity(Scalar prec = Eigen::NumTraits<Scalar>::dummy_precision()) const {
    return R.isIdentity(prec) && T.isZero(prec);
  }
  void setIdentity() {
    R.setIdentity();
    T.setZero();
  }
  static Transform3s Identity() { return Transform3s(); }

  /// A rotation drawn uniformly (Shoemake's method) and a translation uniform in [-1, 1]^3, from the C
  /// library's rand().
  void setRandom() {
    const Scalar u1 = uniform01(), u2 = uniform01() * 2 * M_PI, u3 = uniform01() * 2 * M_PI;
    const Scalar a = std::sqrt(1 - u1), b = std::sqrt(u1);
    setQuatRotation(Quatf(a * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)).normalized());
    for (int i = 0; i < 3; ++i) T[i] = 2 * uniform01() - 1;
  }
  static Transform3s Random() {
    Transform3s t;
    t.setRandom();
    return t;
  }

  /// The point p in the parent frame: R·p + T.
  Vec3s transform(const Vec3s& p) const { return R * p + T; }

  /// Replaces the transform by its inverse (Rᵀ, −Rᵀ·T), taking R as a rotation.
  Transform3s& inverseInPlace() {
    R.transposeInPlace();
    T = -(R * T);
    return *this;
  }
  Transform3s inverse() const { return Transform3s(R.transpose(), -(R.transpose() * T)); }
  /// self⁻¹ · other, without forming the inverse.
  Transform3s inverseTimes(const Transform3s& other) const {
    return Transform3s(R.transpose() * other.R, R.transpose() * (other.T - T));
  }

  /// Composition: (self · other)(p) = self(other(p)).
  Transform3s operator*(const Transform3s& other) const { return Transform3s(R * other.R, R * other.T + T); }
  Transform3s& operator*=(const Transform3s& other) {
    T += R * other.T;
    R = R * other.R;
    return *this;
  }
  /// Exact equality of every coefficient.
  bool operator==(const Transform3s& other) const { return R == other.R && T == other.T; }
  bool operator!=(const Transform3s& other) const { return !(*this == other); }

  EIGEN_MAKE_ALIGNED_OPERATOR_NEW

 private:
  static Scalar uniform01() { return static_cast<Scalar>(std::rand()) / RAND_MAX; }

  friend class boost::serialization::access;
  template <class Archive>
  void serialize(Archive& ar, const unsigned int version);

  Matrix3s R;  // rotation, column-major
  Vec3s T;     // translation
};

}  // namespace ostrel
