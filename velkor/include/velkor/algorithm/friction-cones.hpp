#pragma once
// Coulomb friction cones of a three-dimensional contact and their duals. A contact vector is expressed in
// the contact frame: components 0 and 1 are tangential, component 2 lies along the normal.

#include <Eigen/Core>
#include <cmath>
#include <vector>

namespace velkor {

template <typename Scalar>
struct DualCoulombFrictionConeTpl;

/// The friction cone {f : ||f_t|| <= mu * f_n} of coefficient `mu`. A plain value; `mu` is not checked
/// (the formulas assume mu >= 0).
template <typename _Scalar>
struct CoulombFrictionConeTpl {
  typedef _Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  typedef DualCoulombFrictionConeTpl<Scalar> DualCone;

  explicit CoulombFrictionConeTpl(const Scalar mu) : mu(mu) {}

  /// mu * f_n + tolerance >= ||f_t|| (false whenever a NaN is involved).
  template <typename Vector3Like>
  bool isInside(const Eigen::MatrixBase<Vector3Like>& f, const Scalar tolerance = Scalar(0)) const {
    return mu * f[2] + tolerance >= f.template head<2>().norm();
  }

  /// The Euclidean projection onto the cone.
  template <typename Vector3Like>
  Vector3 project(const Eigen::MatrixBase<Vector3Like>& f) const {
    return projectOnCone(mu, Vector3(f));
  }

  /// The projection in the metric diag(R): the cone of coefficient mu * sqrt(R_x / R_z) in the coordinates
  /// sqrt(R) * f, mapped back.
  template <typename Vector3Like1, typename Vector3Like2>
  Vector3 weightedProject(const Eigen::MatrixBase<Vector3Like1>& f, const Eigen::MatrixBase<Vector3Like2>& R) const {
    const Vector3 sqrt_R = Vector3(R).cwiseSqrt();
    const Scalar mu_weighted = mu * std::sqrt(R[0] / R[2]);
    const Vector3 scaled = sqrt_R.cwiseProduct(Vector3(f));
    return projectOnCone(mu_weighted, scaled).cwiseQuotient(sqrt_R);
  }

  /// The complementarity shift (0, 0, mu * ||v_t||) of a contact velocity.
  template <typename Vector3Like>
  Vector3 computeNormalCorrection(const Eigen::MatrixBase<Vector3Like>& v) const {
    return Vector3(Scalar(0), Scalar(0), mu * v.template head<2>().norm());
  }

  /// The normal part clipped below at zero, the tangential part shortened along its direction onto the disc
  /// of radius mu * normal part.
  template <typename Vector3Like>
  Vector3 computeRadialProjection(const Eigen::MatrixBase<Vector3Like>& f) const {
    Vector3 res;
    const Scalar normal = f[2] > Scalar(0) ? Scalar(f[2]) : Scalar(0);
    const Scalar radius = mu * normal;
    const Scalar t = f.template head<2>().norm();
    res.template head<2>() = f.template head<2>();
    if (t > radius) res.template head<2>() *= radius / t;
    res[2] = normal;
    return res;
  }

  DualCone dual() const { return DualCone(mu); }
  static int dim() { return 3; }

  bool operator==(const CoulombFrictionConeTpl& other) const { return mu == other.mu; }
  bool operator!=(const CoulombFrictionConeTpl& other) const { return !(*this == other); }

  /// The projection of f onto the cone of coefficient `mu`: the polar cone goes to the apex, the inside
  /// stays, the rest goes to the boundary ray that points the way of f_t.
  static Vector3 projectOnCone(const Scalar mu, const Vector3& f) {
    const Scalar t = f.template head<2>().norm();
    if (mu * t <= -f[2]) return Vector3::Zero();
    if (t <= mu * f[2]) return f;
    Vector3 u(mu * f[0] / t, mu * f[1] / t, Scalar(1));
    u.normalize();
    return f.dot(u) * u;
  }

  Scalar mu;  ///< friction coefficient
};

/// The dual cone {v : mu * ||v_t|| <= v_n} of the friction cone of coefficient `mu`.
template <typename _Scalar>
struct DualCoulombFrictionConeTpl {
  typedef _Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  typedef CoulombFrictionConeTpl<Scalar> DualCone;

  explicit DualCoulombFrictionConeTpl(const Scalar mu) : mu(mu) {}

  /// v_n + tolerance >= mu * ||v_t|| (false whenever a NaN is involved).
  template <typename Vector3Like>
  bool isInside(const Eigen::MatrixBase<Vector3Like>& v, const Scalar tolerance = Scalar(0)) const {
    return v[2] + tolerance >= mu * v.template head<2>().norm();
  }

  /// The Euclidean projection onto the dual cone.
  template <typename Vector3Like>
  Vector3 project(const Eigen::MatrixBase<Vector3Like>& v_) const {
    const Vector3 v(v_);
    const Scalar t = v.template head<2>().norm();
    if (t <= -mu * v[2]) return Vector3::Zero();
    if (v[2] >= mu * t) return v;
    Vector3 u(v[0], v[1], mu * t);
    u.normalize();
    return v.dot(u) * u;
  }

  DualCone dual() const { return DualCone(mu); }
  static int dim() { return 3; }

  bool operator==(const DualCoulombFrictionConeTpl& other) const { return mu == other.mu; }
  bool operator!=(const DualCoulombFrictionConeTpl& other) const { return !(*this == other); }

  Scalar mu;  ///< friction coefficient
};

typedef CoulombFrictionConeTpl<double> CoulombFrictionCone;
typedef DualCoulombFrictionConeTpl<double> DualCoulombFrictionCone;
typedef std::vector<CoulombFrictionCone> CoulombFrictionConeVector;
typedef std::vector<DualCoulombFrictionCone> DualCoulombFrictionConeVector;

}  // namespace velkor
