/*
 * Each group is resolved at compile time: the base struct builds interpolation, distances and
 * comparison from a group's own integrate and difference, and a group hides a base method where a
 * direct formula exists. For the curved groups the integration Jacobians come from one helper,
 * which dIntegrate writes out and dIntegrateTransport applies column by column. The difference
 * Jacobians start from the relative element of the two configurations: the logarithm's Jacobian
 * serves ARG1, and ARG0 multiplies it by the negated inverse action of that element. The formulas
 * take rotation parts as nearly unit, so entries from elsewhere should pass through normalize
 * first. The groups hold no state but the vector space's size; the random methods share the C
 * generator, so their results depend on the order of calls.
 */
#pragma once
// The configuration groups of the joints: the vector spaces R^n (fixed or run-time size), the planar rotations
// SO(2) stored (cos, sin), the rotations SO(3) stored as a unit quaternion (x, y, z, w), the planar rigid
// motions SE(2) stored (x, y, cos, sin) and the rigid motions SE(3) stored (translation, quaternion).
//
// Every group offers the same operations on segments of configuration (nq entries) and tangent (nv entries)
// vectors: integrate, its Jacobians dIntegrate (ARG0: with respect to q, ARG1: with respect to v, under an
// AssignmentOperatorType) and the transport Jout = dIntegrate * Jin, difference and its Jacobians dDifference,
// interpolate, squaredDistance, neutral, normalize, isNormalized, isSameConfiguration, random and
// randomConfiguration between bounds. Tangent vectors live in the local frame: integrate(q, v) = q exp(v),
// difference(q0, q1) = log(q0^-1 q1); Jacobians map local perturbations (q (+) d) to local perturbations of
// the result. No operation allocates; the inputs are only read, and an output may share storage with q.

#include <sstream>
#include <string>

#include "velkor/multibody/liegroup/liegroup-base.hpp"
#include "velkor/spatial/fwd.hpp"

namespace velkor {

/// Operations shared by the groups through their own integrate and difference.
template <typename Derived>
struct LieGroupOperationBase {
  // The cast holds because every group passes its own type as Derived. Calls made through it need
  // no virtual table and pick up a group's own version of a method where it hides the one below.
  const Derived& derived() const { return static_cast<const Derived&>(*this); }

  /// integrate(q0, u * difference(q0, q1)); u = 0 gives q0, u = 1 gives q1, other values extrapolate.
  template <typename C0, typename C1, typename CO>
  void interpolate(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1,
                   const typename C0::Scalar& u, const Eigen::MatrixBase<CO>& qout) const {
    // The step is held in a local tangent vector, so qout is first written by integrate and q0 is
    // still intact when it is read the second time. The path follows the shorter way round: on
    // SO(2), from 170 to -170 degrees the difference is +20 degrees, and u = 0.5 lands on 180, not
    // on 0.
    typename Derived::TangentVector d;
    derived().difference(q0, q1, d);
    d *= u;
    derived().integrate(q0, d, qout);
  }
  // The squared length of the tangent vector from q0 to q1. For the rigid motions this adds
  // squared lengths and squared angles with equal weight: two SE(2) poses of equal orientation set
  // (3, 4) apart give 25, and a turn of 1 rad on the spot gives 1.
  template <typename C0, typename C1>
  typename C0::Scalar squaredDistance(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1) const {
    typename Derived::TangentVector d;
    derived().difference(q0, q1, d);
    return d.squaredNorm();
  }
  // Goes through derived() so that a group with its own squaredDistance, such as the vector space,
  // is measured by that one.
  template <typename C0, typename C1>
  typename C0::Scalar distance(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1) const {
    using std::sqrt;
    return sqrt(derived().squaredDistance(q0, q1));
  }
  /// Whether every entry of difference(q0, q1) is at most `prec` in magnitude.
  template <typename C0, typename C1>
  bool isSameConfiguration(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1,
                           const typename C0::Scalar& prec) const {
    // Equal entries are the same configuration whatever the rounding of the difference.
    if (q0 == q1) return true;
    // Reached when some entry differs, which does not yet mean another configuration: a quaternion
    // and its negative differ in every nonzero entry but have a zero difference. A NaN in the
    // difference fails the comparison and gives false.
    typename Derived::TangentVector d;
    derived().difference(q0, q1, d);
    return (d.array().abs() <= prec).all();
  }
};

// --- R^n ----------------------------------------------------------------------------------------------------

/// The vector space R^Dim (Dim = Eigen::Dynamic: the size is given at construction).
template <int Dim, typename _Scalar, int _Options = 0>
struct VectorSpaceOperationTpl : LieGroupOperationBase<VectorSpaceOperationTpl<Dim, _Scalar, _Options>> {
  typedef _Scalar Scalar;
  // With a run-time size these constants are Eigen::Dynamic, that is -1, and not a length; code
  // that needs the real size has to ask nq() or nv().
  enum { Options = _Options, NQ = Dim, NV = Dim };
  typedef Eigen::Matrix<Scalar, Dim, 1, Options> ConfigVector;
  typedef Eigen::Matrix<Scalar, Dim, 1, Options> TangentVector;

  /// R^Dim; for the run-time size, R^size (a negative size is refused with std::invalid_argument).
  explicit VectorSpaceOperationTpl(int size = (Dim == Eigen::Dynamic ? 0 : Dim)) : m_size(size) {
    // The sign is tested first, so a negative size gets this message for a fixed-size space too.
    // The default argument yields R^0 for the run-time size; the loops below then visit nothing.
    if (size < 0) throw std::invalid_argument("The dimension of a vector space cannot be negative.");
    if (Dim != Eigen::Dynamic && size != Dim)
      throw std::invalid_argument("The dimension of a fixed-size vector space cannot be changed.");
  }

  // Configuration and tangent have the same length here, unlike the rotation groups, where nq
  // exceeds nv.
  int nq() const { return m_size; }
  int nv() const { return m_size; }
  // The size comes from the member and not from Dim, so a run-time space of size 3 is also named
  // "R^3".
  std::string name() const {
    std::ostringstream ss;
    ss << "R^" << m_size;
    return ss.str();
  }

  template <typename CO>
  void neutral(const Eigen::MatrixBase<CO>& qout) const {
    internal::liegroup::out(qout).setZero();
  }
  // The sum is evaluated entry by entry, each result depending on the same entry of q and v, so
  // qout may be q or v itself.
  template <typename CV, typename TV, typename CO>
  void integrate(const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<CO>& qout) const {
    internal::liegroup::out(qout) = q + v;
  }
  template <typename CV, typename TV, typename JM>
  void dIntegrate(const Eigen::MatrixBase<CV>&, const Eigen::MatrixBase<TV>&, const Eigen::MatrixBase<JM>& J,
                  const ArgumentPosition arg, const AssignmentOperatorType mode = ASSIGN) const {
    // The sum q + v has derivative one with respect to either term, so both arguments share this
    // branch and neither q nor v is read. Another argument position leaves J as it was.
    if (arg == ARG0 || arg == ARG1) internal::liegroup::assignIdentity(J, mode);
  }
  template <typename CV, typename TV, typename JI, typename JO>
  void dIntegrateTransport(const Eigen::MatrixBase<CV>&, const Eigen::MatrixBase<TV>&, const Eigen::MatrixBase<JI>& Jin,
                           const Eigen::MatrixBase<JO>& Jout, const ArgumentPosition arg) const {
    // Multiplying by the identity is a copy, and the address test drops that copy when the caller
    // passes one and the same object as input and output.
    if ((arg == ARG0 || arg == ARG1) && static_cast<const void*>(&Jin) != static_cast<const void*>(&Jout))
      internal::liegroup::out(Jout) = Jin;
  }
  template <typename C0, typename C1, typename TO>
  void difference(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, const Eigen::MatrixBase<TO>& d) const {
    internal::liegroup::out(d) = q1 - q0;
  }
  template <typename C0, typename C1, typename JM>
  void dDifference(const Eigen::MatrixBase<C0>&, const Eigen::MatrixBase<C1>&, const Eigen::MatrixBase<JM>& Jout,
                   const ArgumentPosition arg) const {
    JM& J = internal::liegroup::out(Jout);
    if (arg == ARG0) {
      J.setIdentity();
      // Negating in place is sound because each entry depends on itself alone. The whole matrix is
      // written, so nothing of the destination's former content remains.
      J = -J;  // -1 on the diagonal, -0.0 elsewhere
    } else if (arg == ARG1) {
      J.setIdentity();
    }
  }
  /// Inlined by force: in a unit that walks every joint kind, the heuristics left this one line a call per joint.
  template <typename C0, typename C1, typename CO>
  VELKOR_ALWAYS_INLINE void interpolate(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1,
                                        const Scalar& u, const Eigen::MatrixBase<CO>& qout) const {
    // Reading and writing stay within one entry, so qout may be either end point. With q0 = 2, q1
    // = 6 and u = 0.25 this gives 3; u = 1.5 extrapolates to 8. At u = 1 the result is q1 up to
    // the rounding of the subtraction and the addition.
    internal::liegroup::out(qout) = q0 + u * (q1 - q0);
  }
  template <typename C0, typename C1>
  Scalar squaredDistance(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1) const {
    return (q1 - q0).squaredNorm();
  }
  // Needs no separate test for equal entries as in the base: equal finite entries subtract to
  // exactly zero, which passes for any prec that is not negative. Two configurations of R^0
  // compare as the same, since a test over no entries holds.
  template <typename C0, typename C1>
  bool isSameConfiguration(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, const Scalar& prec) const {
    return ((q1 - q0).array().abs() <= prec).all();
  }
  // Every vector is a valid configuration, so there is nothing to rescale; the method exists so
  // that callers can treat all groups alike. isNormalized answers true for the same reason,
  // whatever the entries.
  template <typename CV>
  void normalize(const Eigen::MatrixBase<CV>&) const {}
  template <typename CV>
  bool isNormalized(const Eigen::MatrixBase<CV>&, const Scalar& = Scalar(1e-12)) const {
    return true;
  }
  // Takes one draw per coordinate, in increasing order, each in [-1, 1].
  template <typename CO>
  void random(const Eigen::MatrixBase<CO>& qout) const {
    CO& q = internal::liegroup::out(qout);
    for (int k = 0; k < m_size; ++k) q[k] = internal::liegroup::unitDraw<Scalar>();
  }
  template <typename L, typename U, typename CO>
  void randomConfiguration(const Eigen::MatrixBase<L>& lower, const Eigen::MatrixBase<U>& upper,
                           const Eigen::MatrixBase<CO>& qout) const {
    CO& q = internal::liegroup::out(qout);
    for (int k = 0; k < m_size; ++k) {
      // The check runs just before the coordinate is drawn, so an exception at coordinate k leaves
      // coordinates 0 to k - 1 already overwritten and k draws used up. The rank in the message
      // counts from the start of this block, not from the start of a larger configuration vector.
      internal::liegroup::checkBound(lower[k], upper[k], k);
      q[k] = internal::liegroup::boundedDraw(lower[k], upper[k]);
    }
  }
  /// The first coordinate of the block whose bounds cannot be sampled, or -1.
  template <typename L, typename U>
  int firstUnboundedCoordinate(const Eigen::MatrixBase<L>& lower, const Eigen::MatrixBase<U>& upper) const {
    for (int k = 0; k < m_size; ++k)
      if (!internal::liegroup::isSampleable(lower[k], upper[k])) return k;
    return -1;
  }

  // Two fixed-size spaces of this type always compare equal, because the constructor ties m_size
  // to Dim; the test matters for the run-time size.
  bool operator==(const VectorSpaceOperationTpl& o) const { return m_size == o.m_size; }

 private:
  // Set by the constructor and changed only by assigning a whole object. For a fixed Dim it equals
  // Dim, for the run-time size it is at least zero.
  int m_size;
};

// --- SO(2), SO(3) -------------------------------------------------------------------------------------------

template <int Dim, typename Scalar, int Options = 0>
struct SpecialOrthogonalOperationTpl;

/// Planar rotations stored (cos, sin); tangent: the angle.
template <typename _Scalar, int _Options>
struct SpecialOrthogonalOperationTpl<2, _Scalar, _Options>
    : LieGroupOperationBase<SpecialOrthogonalOperationTpl<2, _Scalar, _Options>> {
  typedef _Scalar Scalar;
  // Two stored numbers describe one degree of freedom, so configuration and Jacobian sizes differ:
  // Jacobians of this group are 1 x 1.
  enum { Options = _Options, NQ = 2, NV = 1 };
  typedef Eigen::Matrix<Scalar, 2, 1, Options> ConfigVector;
  typedef Eigen::Matrix<Scalar, 1, 1, Options> TangentVector;

  int nq() const { return NQ; }
  int nv() const { return NV; }
  std::string name() const { return "SO(2)"; }

  template <typename CO>
  void neutral(const Eigen::MatrixBase<CO>& qout) const {
    CO& q = internal::liegroup::out(qout);
    q[0] = Scalar(1);
    q[1] = Scalar(0);
  }
  template <typename CV, typename TV, typename CO>
  void integrate(const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<CO>& qout) const {
    using std::cos;
    using std::sin;
    // The old pair and the sine and cosine of the step are copied before the first write. Without
    // that, qout sharing storage with q would use the new cosine in the formula for the sine.
    const Scalar c = q[0], s = q[1];
    const Scalar cw = cos(v[0]), sw = sin(v[0]);
    CO& r = internal::liegroup::out(qout);
    // The angle addition formulas: from (1, 0) a step of pi/2 gives (0, 1).
    r[0] = c * cw - s * sw;
    r[1] = s * cw + c * sw;
    // Takes off the rounding drift without a square root. A squared length of 1.0002 is scaled by
    // 0.9999 and becomes 0.99999997. It corrects small errors only: a pair of squared length 3
    // would be scaled by zero, so q has to be close to unit length on entry.
    internal::liegroup::firstOrderRenormalize(r.template head<2>());
  }
  template <typename CV, typename TV, typename JM>
  void dIntegrate(const Eigen::MatrixBase<CV>&, const Eigen::MatrixBase<TV>&, const Eigen::MatrixBase<JM>& J,
                  const ArgumentPosition arg, const AssignmentOperatorType mode = ASSIGN) const {
    // Angles of planar rotations add, so the result moves one for one with either argument, at
    // every q and v.
    if (arg == ARG0 || arg == ARG1) internal::liegroup::assignIdentity(J, mode);
  }
  template <typename CV, typename TV, typename JI, typename JO>
  void dIntegrateTransport(const Eigen::MatrixBase<CV>&, const Eigen::MatrixBase<TV>&, const Eigen::MatrixBase<JI>& Jin,
                           const Eigen::MatrixBase<JO>& Jout, const ArgumentPosition arg) const {
    if ((arg == ARG0 || arg == ARG1) && static_cast<const void*>(&Jin) != static_cast<const void*>(&Jout))
      internal::liegroup::out(Jout) = Jin;
  }
  template <typename C0, typename C1, typename TO>
  void difference(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, const Eigen::MatrixBase<TO>& d) const {
    // k and h are the cosine and sine of the angle from q0 to q1, by the subtraction formulas.
    // From (1, 0) to (0, 1), k = 0 and h = 1, which gives pi/2; swapping the two configurations
    // changes the sign of h and so of the angle.
    const Scalar k = q0[0] * q1[0] + q0[1] * q1[1];
    const Scalar h = q0[0] * q1[1] - q1[0] * q0[1];
    // The four arguments are the entries of the relative rotation matrix [[k, -h], [h, k]]. The
    // result lies in [-pi, pi], so full turns between the two configurations are not counted.
    internal::liegroup::out(d)[0] = internal::liegroup::rotationAngle2(k, -h, h, k);
  }
  template <typename C0, typename C1, typename JM>
  void dDifference(const Eigen::MatrixBase<C0>&, const Eigen::MatrixBase<C1>&, const Eigen::MatrixBase<JM>& Jout,
                   const ArgumentPosition arg) const {
    // A single entry is the whole Jacobian. The difference is the end angle minus the start angle,
    // hence -1 for the start and +1 for the end.
    JM& J = internal::liegroup::out(Jout);
    if (arg == ARG0)
      J(0, 0) = Scalar(-1);
    else if (arg == ARG1)
      J(0, 0) = Scalar(1);
  }
  // Writes through the const reference, so the caller's entries change. A pair of zeros has no
  // direction and is left as it is.
  template <typename CV>
  void normalize(const Eigen::MatrixBase<CV>& q) const {
    internal::liegroup::normalizeBlock(internal::liegroup::out(q).template head<2>());
  }
  template <typename CV>
  bool isNormalized(const Eigen::MatrixBase<CV>& q, const Scalar& prec = Scalar(1e-12)) const {
    return internal::liegroup::isUnitBlock(q.template head<2>(), prec);
  }
  template <typename CO>
  void random(const Eigen::MatrixBase<CO>& qout) const {
    using std::cos;
    using std::sin;
    CO& q = internal::liegroup::out(qout);
    // One angle is drawn and both entries are computed from it, which puts the pair on the unit
    // circle; drawing the entries independently would not.
    const Scalar theta = internal::liegroup::angleDraw<Scalar>();
    q[0] = cos(theta);
    q[1] = sin(theta);
  }
  // An orientation has no box bounds in (cos, sin) form, so the limits are not read and infinite
  // ones do not throw. firstUnboundedCoordinate returns -1 to match.
  template <typename L, typename U, typename CO>
  void randomConfiguration(const Eigen::MatrixBase<L>&, const Eigen::MatrixBase<U>&, const Eigen::MatrixBase<CO>& qout) const {
    random(qout);
  }
  template <typename L, typename U>
  int firstUnboundedCoordinate(const Eigen::MatrixBase<L>&, const Eigen::MatrixBase<U>&) const {
    return -1;
  }
  // The type carries no data, so any two objects of it are the same group.
  bool operator==(const SpecialOrthogonalOperationTpl&) const { return true; }
};

/// Rotations stored as a unit quaternion (x, y, z, w); tangent: the rotation vector.
template <typename _Scalar, int _Options>
struct SpecialOrthogonalOperationTpl<3, _Scalar, _Options>
    : LieGroupOperationBase<SpecialOrthogonalOperationTpl<3, _Scalar, _Options>> {
  typedef _Scalar Scalar;
  // Four stored numbers for three degrees of freedom: the Jacobians are 3 x 3 in the rotation
  // vector, not derivatives with respect to quaternion entries.
  enum { Options = _Options, NQ = 4, NV = 3 };
  typedef Eigen::Matrix<Scalar, 4, 1, Options> ConfigVector;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> TangentVector;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;

  int nq() const { return NQ; }
  int nv() const { return NV; }
  std::string name() const { return "SO(3)"; }

  template <typename CO>
  void neutral(const Eigen::MatrixBase<CO>& qout) const {
    CO& q = internal::liegroup::out(qout);
    q[0] = q[1] = q[2] = Scalar(0);
    q[3] = Scalar(1);
  }
  template <typename CV, typename TV, typename CO>
  void integrate(const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<CO>& qout) const {
    const TangentVector w = v.template head<3>();
    // Eigen's coeffs() lists a quaternion as (x, y, z, w), the order stored here, while its
    // four-number constructor takes w first; going through coeffs() avoids a reordering.
    const Eigen::Quaternion<Scalar> e = exp3_quat(w);
    const Eigen::Matrix<Scalar, 4, 1> qq = q.template head<4>();
    // The step is the right factor because it lives in the local frame; swapping the factors would
    // apply it in the fixed frame. The product goes to a local vector, since each of its entries
    // reads all four of q, which qout may overlay.
    const Eigen::Matrix<Scalar, 4, 1> r = internal::liegroup::quaternionProduct<Scalar>(qq, e.coeffs());
    CO& res = internal::liegroup::out(qout);
    res.template head<4>() = r;
    // Keeps repeated steps from drifting off unit length. As a first-order correction it relies on
    // q being nearly unit already.
    internal::liegroup::firstOrderRenormalize(res.template head<4>());
  }
  /// ARG0: exp3(-v); ARG1: Jexp3(v).
  template <typename TV>
  Matrix3 integrationJacobian(const Eigen::MatrixBase<TV>& v, const ArgumentPosition arg) const {
    const TangentVector w = v.template head<3>();
    // A change d made before the step is seen after it through the inverse rotation, since exp(d)
    // exp(v) = exp(v) exp(exp(-v) d). For a step of 90 degrees about z, a small turn about x
    // before the step is one about -y after it. Any argument position other than ARG0 falls
    // through to Jexp3, so the callers filter first.
    if (arg == ARG0) {
      const TangentVector mw = -w;
      return exp3(mw);
    }
    return Jexp3(w);
  }
  template <typename CV, typename TV, typename JM>
  void dIntegrate(const Eigen::MatrixBase<CV>&, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<JM>& J,
                  const ArgumentPosition arg, const AssignmentOperatorType mode = ASSIGN) const {
    // An argument position that is neither of the two leaves J untouched, under ASSIGN as well.
    if (arg != ARG0 && arg != ARG1) return;
    internal::liegroup::assign(J, integrationJacobian(v, arg), mode);
  }
  template <typename CV, typename TV, typename JI, typename JO>
  void dIntegrateTransport(const Eigen::MatrixBase<CV>&, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<JI>& Jin,
                           const Eigen::MatrixBase<JO>& Jout, const ArgumentPosition arg) const {
    if (arg != ARG0 && arg != ARG1) return;
    // The Jacobian depends on v alone and is complete before the first column is written; together
    // with the column temporary this allows Jin and Jout to be the same matrix.
    internal::liegroup::applyColumns(integrationJacobian(v, arg), Jin, Jout);
  }
  template <typename C0, typename C1, typename TO>
  void difference(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, const Eigen::MatrixBase<TO>& d) const {
    // conj(q0) q1 is the rotation from q0 to q1 seen in the frame of q0. The conjugate equals the
    // inverse only for a unit quaternion, which is why q0 has to be normalised.
    const Eigen::Matrix<Scalar, 4, 1> qr = internal::liegroup::relativeQuaternion<Scalar>(q0, q1);
    // Filled in by the logarithm and not used here, since the rotation vector already carries the
    // angle as its length.
    Scalar theta;
    internal::liegroup::out(d).template head<3>() = internal::liegroup::quaternionLog3<Scalar>(qr, theta);
  }
  template <typename C0, typename C1, typename JM>
  void dDifference(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, const Eigen::MatrixBase<JM>& Jout,
                   const ArgumentPosition arg) const {
    if (arg != ARG0 && arg != ARG1) return;
    const Eigen::Matrix<Scalar, 4, 1> qr = internal::liegroup::relativeQuaternion<Scalar>(q0, q1);
    const Matrix3 R = internal::liegroup::quaternionMatrix<Scalar>(qr);
    Scalar theta;
    // This goes through the rotation matrix, because R itself is needed for ARG0. The angle and
    // the rotation vector come from the same call, as Jlog3 takes them as a pair.
    const TangentVector w = log3(R, theta);
    const Matrix3 Jl = Jlog3(theta, w);
    JM& J = internal::liegroup::out(Jout);
    if (arg == ARG1)
      J = Jl;
    else
      J.noalias() = -Jl * R.transpose();
  }
  // The four entries are divided by their common length, which keeps the rotation and its sign; an
  // all-zero quaternion stays zero.
  template <typename CV>
  void normalize(const Eigen::MatrixBase<CV>& q) const {
    internal::liegroup::normalizeBlock(internal::liegroup::out(q).template head<4>());
  }
  template <typename CV>
  bool isNormalized(const Eigen::MatrixBase<CV>& q, const Scalar& prec = Scalar(1e-12)) const {
    return internal::liegroup::isUnitBlock(q.template head<4>(), prec);
  }
  template <typename CO>
  void random(const Eigen::MatrixBase<CO>& qout) const {
    // Uses three draws from the generator and covers the whole group, not a neighbourhood of the
    // neutral element.
    internal::liegroup::quaternionDraw<Scalar>(internal::liegroup::out(qout).template head<4>());
  }
  // Limits on single quaternion entries are not read here, so this is the same draw as random and
  // does not throw.
  template <typename L, typename U, typename CO>
  void randomConfiguration(const Eigen::MatrixBase<L>&, const Eigen::MatrixBase<U>&, const Eigen::MatrixBase<CO>& qout) const {
    random(qout);
  }
  template <typename L, typename U>
  int firstUnboundedCoordinate(const Eigen::MatrixBase<L>&, const Eigen::MatrixBase<U>&) const {
    return -1;
  }
  bool operator==(const SpecialOrthogonalOperationTpl&) const { return true; }
};

// --- SE(2), SE(3) -------------------------------------------------------------------------------------------

template <int Dim, typename Scalar, int Options = 0>
struct SpecialEuclideanOperationTpl;

/// Planar rigid motions stored (x, y, cos, sin); tangent: (vx, vy, w).
template <typename _Scalar, int _Options>
struct SpecialEuclideanOperationTpl<2, _Scalar, _Options>
    : LieGroupOperationBase<SpecialEuclideanOperationTpl<2, _Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options, NQ = 4, NV = 3 };
  typedef Eigen::Matrix<Scalar, 4, 1, Options> ConfigVector;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> TangentVector;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;

  int nq() const { return NQ; }
  int nv() const { return NV; }
  std::string name() const { return "SE(2)"; }

  // The rotation part is (cos 0, sin 0) = (1, 0); setting the whole block to zero would not be a
  // rotation.
  template <typename CO>
  void neutral(const Eigen::MatrixBase<CO>& qout) const {
    CO& q = internal::liegroup::out(qout);
    q[0] = q[1] = Scalar(0);
    q[2] = Scalar(1);
    q[3] = Scalar(0);
  }

  /// The translation of exp(v) with its rotation's cosine and sine: (a v0 - b v1, b v0 + a v1) with a = sin w / w
  /// and b = (1 - cos w) / w, both from the half angle h = w/2 (a = cos h sin h / h, b = sin h sin h / h) so
  /// that b keeps its digits at small angles, down to the smallest (sin h / h is then 1 to rounding); at w = 0
  /// the increment is (v0, v1). Leaving b v1 out below some small angle would miss it by half that angle.
  template <typename TV>
  static Eigen::Matrix<Scalar, 2, 1> increment(const Eigen::MatrixBase<TV>& v, Scalar& cw, Scalar& sw) {
    using std::abs;
    using std::cos;
    using std::sin;
    const Scalar h = v[2] / Scalar(2);
    const Scalar sh = sin(h), ch = cos(h);
    sw = Scalar(2) * sh * ch;
    cw = Scalar(1) - Scalar(2) * sh * sh;
    // Written as a negated comparison so that NaN takes this exit too, along with w = 0, where sh
    // / h would be 0/0. The sine and cosine are assigned above it, so the caller's two outputs are
    // set on either path.
    if (!(abs(v[2]) > Scalar(0))) return Eigen::Matrix<Scalar, 2, 1>(v[0], v[1]);
    // The quotient sh / h is formed first and stays near 1 at small angles; sh * sh would
    // underflow to zero for an angle such as 1e-200. For v = (1, 0, pi), h = pi/2 gives a = 0 and
    // b = 2/pi, so the translation is (0, 0.637): the diameter of a half circle of length 1.
    const Scalar a = ch * (sh / h), b = sh * (sh / h);
    return Eigen::Matrix<Scalar, 2, 1>(a * v[0] - b * v[1], b * v[0] + a * v[1]);
  }

  template <typename CV, typename TV, typename CO>
  void integrate(const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<CO>& qout) const {
    Scalar cw, sw;
    const Eigen::Matrix<Scalar, 2, 1> t = increment(v, cw, sw);
    // All four entries are copied before any is written, because the new translation needs the old
    // rotation and the new rotation needs both old entries.
    const Scalar x = q[0], y = q[1], c = q[2], s = q[3];
    CO& r = internal::liegroup::out(qout);
    // The step's translation is turned into the fixed frame by q's rotation before it is added.
    // From (1, 2) facing along y, stored (1, 2, 0, 1), a step (3, 0, 0) leads to (1, 5) with the
    // same heading. The rotation pair below is written as the product gives it, without rescaling.
    r[0] = x + c * t[0] - s * t[1];
    r[1] = y + s * t[0] + c * t[1];
    r[2] = c * cw - s * sw;
    r[3] = s * cw + c * sw;
  }
  template <typename TV>
  Matrix3 integrationJacobian(const Eigen::MatrixBase<TV>& v, const ArgumentPosition arg) const {
    Matrix3 M;
    if (arg == ARG0) {
      Scalar c, s;
      const Eigen::Matrix<Scalar, 2, 1> t = increment(v, c, s);
      // The action matrix of exp(v)^-1: the transposed rotation, and in the last column the shift
      // that an earlier turn causes. For a straight step t = (1, 0) that column is (0, 1, 1):
      // turning by a small d before moving one unit ahead displaces the end point sideways by d.
      M << c, s, s * t[0] - c * t[1], -s, c, c * t[0] + s * t[1], Scalar(0), Scalar(0), Scalar(1);
    } else {
      Eigen::Matrix<Scalar, 6, 1> nu;
      // The planar motion is placed in the spatial tangent order, linear x and y first and the
      // turn about z last. Planar motions stay planar under the exponential, so rows and columns
      // 0, 1 and 5 of the 6 x 6 result hold the complete planar Jacobian. Every position other
      // than ARG0 comes here, hence the filter in the callers.
      nu << v[0], v[1], Scalar(0), Scalar(0), Scalar(0), v[2];
      const Eigen::Matrix<Scalar, 6, 6> N = Jexp6(nu);
      M << N(0, 0), N(0, 1), N(0, 5), N(1, 0), N(1, 1), N(1, 5), N(5, 0), N(5, 1), N(5, 5);
    }
    return M;
  }
  template <typename CV, typename TV, typename JM>
  void dIntegrate(const Eigen::MatrixBase<CV>&, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<JM>& J,
                  const ArgumentPosition arg, const AssignmentOperatorType mode = ASSIGN) const {
    if (arg != ARG0 && arg != ARG1) return;
    internal::liegroup::assign(J, integrationJacobian(v, arg), mode);
  }
  template <typename CV, typename TV, typename JI, typename JO>
  void dIntegrateTransport(const Eigen::MatrixBase<CV>&, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<JI>& Jin,
                           const Eigen::MatrixBase<JO>& Jout, const ArgumentPosition arg) const {
    if (arg != ARG0 && arg != ARG1) return;
    // The 3 x 3 matrix is built from v before any output is written, so the transport also works
    // in place.
    internal::liegroup::applyColumns(integrationJacobian(v, arg), Jin, Jout);
  }

  /// The relative rotation entries (k, h: R = [[k, -h], [h, k]]), the relative translation R0^T (p1 - p0) and
  /// the displacement p1 - p0.
  template <typename C0, typename C1>
  static void relative(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, Scalar& k, Scalar& h,
                       Eigen::Matrix<Scalar, 2, 1>& t, Eigen::Matrix<Scalar, 2, 1>& delta) {
    // With both poses facing along y, q0 at (1, 1) and q1 at (1, 3), this yields k = 1, h = 0,
    // delta = (0, 2) and t = (2, 0): two units straight ahead as q0 sees it. delta stays in the
    // fixed frame because dDifference has to express it in the frame of q1 as well.
    const Scalar c0 = q0[2], s0 = q0[3], c1 = q1[2], s1 = q1[3];
    k = c0 * c1 + s0 * s1;
    h = c0 * s1 - c1 * s0;
    delta << q1[0] - q0[0], q1[1] - q0[1];
    t << c0 * delta[0] + s0 * delta[1], -s0 * delta[0] + c0 * delta[1];
  }

  /// The coefficients of the logarithm's linear part at angle theta, a = (theta/2) / tan(theta/2) (the linear
  /// part is [[a, theta/2], [-theta/2, a]] t) and its derivative b = a'(theta) = (sin theta - theta) / (2 (1 - cos
  /// theta)), by their series below seriesAngle, where the closed form of b cancels (both are those of Jlog3's
  /// alpha), and a from the half angle above.
  static void logCoefficients(const Scalar& theta, Scalar& a, Scalar& b) {
    using std::abs;
    using std::cos;
    using std::sin;
    if (abs(theta) < internal::seriesAngle<Scalar>()) {
      Scalar beta, dalpha_over_theta, dbeta_over_theta;
      // The series takes the squared angle, which makes its outputs even in theta; the derivative
      // comes out divided by theta and is multiplied back on the next line, restoring its odd
      // sign. beta and dbeta_over_theta are required outputs that are not used here.
      internal::jlog3CoefficientsSeries(Scalar(theta * theta), a, beta, dalpha_over_theta, dbeta_over_theta);
      b = dalpha_over_theta * theta;
    } else {
      // The callers pass an angle in [-pi, pi], where sin(theta / 2) vanishes only at zero, and
      // zero belongs to the series branch. At theta = pi, sh = 1 and ch = 0 up to rounding, which
      // gives a = 0 and b = -pi/4.
      const Scalar sh = sin(theta / Scalar(2)), ch = cos(theta / Scalar(2));
      a = (theta / Scalar(2)) * ch / sh;
      b = (Scalar(2) * sh * ch - theta) / (Scalar(4) * sh * sh);
    }
  }

  template <typename C0, typename C1, typename TO>
  void difference(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, const Eigen::MatrixBase<TO>& dout) const {
    Scalar k, h;
    Eigen::Matrix<Scalar, 2, 1> t, delta;
    relative(q0, q1, k, h, t, delta);
    const Scalar theta = internal::liegroup::rotationAngle2(k, -h, h, k);
    Scalar a, b;
    logCoefficients(theta, a, b);
    TO& d = internal::liegroup::out(dout);
    // Undoes the translation part of increment. With t = (0, 2/pi) and theta = pi, a = 0 and the
    // result is (1, 0, pi), the tangent vector that produced this motion.
    d[0] = a * t[0] + (theta / Scalar(2)) * t[1];
    d[1] = a * t[1] - (theta / Scalar(2)) * t[0];
    d[2] = theta;
  }
  template <typename C0, typename C1, typename JM>
  void dDifference(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, const Eigen::MatrixBase<JM>& Jout,
                   const ArgumentPosition arg) const {
    if (arg != ARG0 && arg != ARG1) return;
    Scalar k, h;
    Eigen::Matrix<Scalar, 2, 1> t, delta;
    relative(q0, q1, k, h, t, delta);
    const Scalar R00 = k, R01 = -h, R10 = h, R11 = k;
    const Scalar theta = internal::liegroup::rotationAngle2(R00, R01, R10, R11);
    Scalar a, b;
    logCoefficients(theta, a, b);
    const Scalar ht = theta / Scalar(2);
    Matrix3 Jl;
    // The left two columns are the logarithm's linear map times R, because a local shift of q1
    // moves t by R times that shift. The third column differentiates the linear part with respect
    // to theta, through b and the factor theta/2, while t stays fixed. The last row says that the
    // angle follows the turn of q1 one for one.
    Jl << a * R00 + ht * R10, a * R01 + ht * R11, b * t[0] + t[1] / Scalar(2), -ht * R00 + a * R10,
        -ht * R01 + a * R11, b * t[1] - t[0] / Scalar(2), Scalar(0), Scalar(0), Scalar(1);
    JM& J = internal::liegroup::out(Jout);
    if (arg == ARG1) {
      J = Jl;
    } else {
      const Scalar c1 = q1[2], s1 = q1[3];
      Matrix3 N;
      // The negated action matrix of the inverse relative motion, which turns a change of q0 into
      // the equivalent change of q1. Its last column needs the displacement in the frame of q1,
      // hence c1 and s1. From the origin to (2, 0) without rotation that column is (0, -2, -1):
      // turning q0 to the left makes q1 appear to swing to the right.
      N << -R00, -R10, c1 * delta[1] - s1 * delta[0], -R01, -R11, -s1 * delta[1] - c1 * delta[0], Scalar(0), Scalar(0),
          Scalar(-1);
      J.noalias() = Jl * N;
    }
  }
  template <typename CV>
  void normalize(const Eigen::MatrixBase<CV>& q) const {
    // Entries 2 and 3 are the cosine and sine; the translation in front of them must not be scaled
    // with them.
    internal::liegroup::normalizeBlock(internal::liegroup::out(q).template segment<2>(2));
  }
  template <typename CV>
  bool isNormalized(const Eigen::MatrixBase<CV>& q, const Scalar& prec = Scalar(1e-12)) const {
    return internal::liegroup::isUnitBlock(q.template segment<2>(2), prec);
  }
  template <typename CO>
  void random(const Eigen::MatrixBase<CO>& qout) const {
    using std::cos;
    using std::sin;
    CO& q = internal::liegroup::out(qout);
    // The draws go x, y, then angle. Another order would give different configurations for the
    // same seed.
    q[0] = internal::liegroup::unitDraw<Scalar>();
    q[1] = internal::liegroup::unitDraw<Scalar>();
    const Scalar theta = internal::liegroup::angleDraw<Scalar>();
    q[2] = cos(theta);
    q[3] = sin(theta);
  }
  template <typename L, typename U, typename CO>
  void randomConfiguration(const Eigen::MatrixBase<L>& lower, const Eigen::MatrixBase<U>& upper,
                           const Eigen::MatrixBase<CO>& qout) const {
    using std::cos;
    using std::sin;
    CO& q = internal::liegroup::out(qout);
    for (int k = 0; k < 2; ++k) {
      // The two translation coordinates are the ones checked and interpolated; entries 2 and 3 of
      // the limits are not read, and the heading covers the full circle. When a bound throws, the
      // heading has not been written yet.
      internal::liegroup::checkBound(lower[k], upper[k], k);
      q[k] = internal::liegroup::boundedDraw(lower[k], upper[k]);
    }
    const Scalar theta = internal::liegroup::angleDraw<Scalar>();
    q[2] = cos(theta);
    q[3] = sin(theta);
  }
  template <typename L, typename U>
  int firstUnboundedCoordinate(const Eigen::MatrixBase<L>& lower, const Eigen::MatrixBase<U>& upper) const {
    // The search covers the translation alone, so a result is 0, 1 or -1, and infinite limits on
    // the cosine and sine are no obstacle.
    for (int k = 0; k < 2; ++k)
      if (!internal::liegroup::isSampleable(lower[k], upper[k])) return k;
    return -1;
  }
  bool operator==(const SpecialEuclideanOperationTpl&) const { return true; }
};

/// Rigid motions stored (x, y, z, qx, qy, qz, qw); tangent: (linear, angular).
template <typename _Scalar, int _Options>
struct SpecialEuclideanOperationTpl<3, _Scalar, _Options>
    : LieGroupOperationBase<SpecialEuclideanOperationTpl<3, _Scalar, _Options>> {
  typedef _Scalar Scalar;
  // The quaternion makes the configuration one entry longer than the tangent, so offsets differ:
  // the rotation starts at entry 3 in both, but has four entries in q and three in v.
  enum { Options = _Options, NQ = 7, NV = 6 };
  typedef Eigen::Matrix<Scalar, 7, 1, Options> ConfigVector;
  typedef Eigen::Matrix<Scalar, 6, 1, Options> TangentVector;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 4, 1, Options> Vector4;
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;

  int nq() const { return NQ; }
  int nv() const { return NV; }
  std::string name() const { return "SE(3)"; }

  template <typename CO>
  void neutral(const Eigen::MatrixBase<CO>& qout) const {
    CO& q = internal::liegroup::out(qout);
    // Clears the translation and the quaternion's vector part together; the scalar part follows as
    // the last entry.
    q.template head<6>().setZero();
    q[6] = Scalar(1);
  }
  template <typename CV, typename TV, typename CO>
  void integrate(const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<CO>& qout) const {
    const TangentVector nu = v.template head<6>();
    const Eigen::Matrix<Scalar, 7, 1> e = exp6_quat(nu);
    // Position and quaternion are copied out first, so that writing the result cannot disturb the
    // inputs when qout is q.
    const Vector4 quat = q.template segment<4>(3);
    const Vector3 p = q.template head<3>();
    const Vector3 t = e.template head<3>();
    const Vector4 eq = e.template tail<4>();
    const Vector3 pr = p + internal::liegroup::quaternionRotate<Scalar>(quat, t);
    Vector4 r = internal::liegroup::quaternionProduct<Scalar>(quat, eq);
    // Both signs describe the same rotation; the one nearer to the incoming quaternion is kept, so
    // that the stored entries do not jump between steps. Starting from (0, 0, 0, 1), a product (0,
    // 0, 0.707, -0.707) has dot product -0.707 and is stored as (0, 0, -0.707, 0.707).
    if (r.dot(quat) < Scalar(0)) r = -r;
    CO& res = internal::liegroup::out(qout);
    res.template head<3>() = pr;
    res.template segment<4>(3) = r;
    internal::liegroup::firstOrderRenormalize(res.template segment<4>(3));
  }
  /// ARG0: the action matrix of exp(v)^-1; ARG1: Jexp6(v).
  template <typename TV>
  Matrix6 integrationJacobian(const Eigen::MatrixBase<TV>& v, const ArgumentPosition arg) const {
    const TangentVector nu = v.template head<6>();
    // Here ARG1 is the tested case and every other position falls through to the action matrix;
    // the public methods have refused other values before calling.
    if (arg == ARG1) return Jexp6(nu);
    const SE3Tpl<Scalar, 0> M = exp6(nu);
    const Matrix3 Rt = M.rotation().transpose();
    Matrix6 T;
    T.template topLeftCorner<3, 3>() = Rt;
    T.template bottomRightCorner<3, 3>() = Rt;
    // Couples an earlier turn with the later translation: the farther the step moves, the more a
    // small turn before it displaces the end point. It sits in the upper right because the linear
    // part comes first in the tangent vector.
    T.template topRightCorner<3, 3>().noalias() = -Rt * internal::liegroup::skewMatrix<Scalar>(M.translation());
    T.template bottomLeftCorner<3, 3>().setZero();
    return T;
  }
  template <typename CV, typename TV, typename JM>
  void dIntegrate(const Eigen::MatrixBase<CV>&, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<JM>& J,
                  const ArgumentPosition arg, const AssignmentOperatorType mode = ASSIGN) const {
    if (arg != ARG0 && arg != ARG1) return;
    const Matrix6 M = integrationJacobian(v, arg);
    JM& Jw = internal::liegroup::out(J);
    // A plain assignment has to write all 36 entries, including the zero block, since the
    // destination may hold old values there.
    if (mode == ASSIGN) {
      Jw = M;
    } else {
      // The lower-left block is zero: leave the destination's there untouched.
      internal::liegroup::assign(Jw.template topRows<3>(), M.template topRows<3>(), mode);
      internal::liegroup::assign(Jw.template bottomRightCorner<3, 3>(), M.template bottomRightCorner<3, 3>(), mode);
    }
  }
  template <typename CV, typename TV, typename JI, typename JO>
  void dIntegrateTransport(const Eigen::MatrixBase<CV>&, const Eigen::MatrixBase<TV>& v, const Eigen::MatrixBase<JI>& Jin,
                           const Eigen::MatrixBase<JO>& Jout, const ArgumentPosition arg) const {
    if (arg != ARG0 && arg != ARG1) return;
    // Each column of Jin is a tangent vector of q or v, and it is mapped to one of the result
    // through a temporary of six entries.
    internal::liegroup::applyColumns(integrationJacobian(v, arg), Jin, Jout);
  }

  /// The relative element: quaternion conj(Q0) Q1, translation R0^T (p1 - p0), and p1 - p0.
  template <typename C0, typename C1>
  static void relative(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, Vector4& qr, Vector3& t,
                       Vector3& delta) {
    // Q0 serves both as the inverse rotation and for bringing delta into the frame of q0, so it
    // has to be of unit length for either to hold.
    const Vector4 Q0 = q0.template segment<4>(3), Q1 = q1.template segment<4>(3);
    qr = internal::liegroup::relativeQuaternion<Scalar>(Q0, Q1);
    delta = q1.template head<3>() - q0.template head<3>();
    t = internal::liegroup::quaternionRotateInverse<Scalar>(Q0, delta);
  }
  template <typename C0, typename C1, typename TO>
  void difference(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, const Eigen::MatrixBase<TO>& d) const {
    Vector4 qr;
    Vector3 t, delta;
    relative(q0, q1, qr, t, delta);
    // Works from the quaternion directly; the rotation matrix is built in dDifference alone, where
    // the Jacobian needs it.
    internal::liegroup::out(d).template head<6>() = internal::liegroup::quaternionLog6<Scalar>(qr, t);
  }
  template <typename C0, typename C1, typename JM>
  void dDifference(const Eigen::MatrixBase<C0>& q0, const Eigen::MatrixBase<C1>& q1, const Eigen::MatrixBase<JM>& Jout,
                   const ArgumentPosition arg) const {
    if (arg != ARG0 && arg != ARG1) return;
    Vector4 qr;
    Vector3 t, delta;
    relative(q0, q1, qr, t, delta);
    const Matrix3 R = internal::liegroup::quaternionMatrix<Scalar>(qr);
    const Matrix6 Jl = internal::liegroup::jlog6<Scalar>(R, t);
    JM& J = internal::liegroup::out(Jout);
    if (arg == ARG1) {
      // The logarithm's Jacobian is already taken with respect to a local change of the relative
      // element's right end, which is q1, so nothing needs to be multiplied on.
      J = Jl;
      return;
    }
    const Vector4 Q1 = q1.template segment<4>(3);
    // The displacement in the frame of q1. With it the coupling block can be written as [t1]x R^T,
    // which equals R^T [t]x because t1 = R^T t.
    const Vector3 t1 = internal::liegroup::quaternionRotateInverse<Scalar>(Q1, delta);
    Matrix6 N;
    N.template topLeftCorner<3, 3>() = -R.transpose();
    N.template bottomRightCorner<3, 3>() = -R.transpose();
    N.template topRightCorner<3, 3>().noalias() = internal::liegroup::skewMatrix<Scalar>(t1) * R.transpose();
    N.template bottomLeftCorner<3, 3>().setZero();
    // By the chain rule, a change of q0 is first turned into the equivalent change of q1 by N and
    // then goes through Jl. With q0 equal to q1 the product is minus the identity.
    J.noalias() = Jl * N;
  }
  template <typename CV>
  void normalize(const Eigen::MatrixBase<CV>& q) const {
    // The quaternion occupies entries 3 to 6; the position in front of it is left alone.
    internal::liegroup::normalizeBlock(internal::liegroup::out(q).template segment<4>(3));
  }
  template <typename CV>
  bool isNormalized(const Eigen::MatrixBase<CV>& q, const Scalar& prec = Scalar(1e-12)) const {
    return internal::liegroup::isUnitBlock(q.template segment<4>(3), prec);
  }
  template <typename CO>
  void random(const Eigen::MatrixBase<CO>& qout) const {
    CO& q = internal::liegroup::out(qout);
    for (int k = 0; k < 3; ++k) q[k] = internal::liegroup::unitDraw<Scalar>();
    // The rotation takes three more draws after the three for the position, six in all.
    internal::liegroup::quaternionDraw<Scalar>(q.template segment<4>(3));
  }
  template <typename L, typename U, typename CO>
  void randomConfiguration(const Eigen::MatrixBase<L>& lower, const Eigen::MatrixBase<U>& upper,
                           const Eigen::MatrixBase<CO>& qout) const {
    CO& q = internal::liegroup::out(qout);
    for (int k = 0; k < 3; ++k) {
      // As in the other groups, an exception leaves the earlier coordinates overwritten. The
      // quaternion is drawn after all three bounds have passed and covers every orientation,
      // whatever its limits say.
      internal::liegroup::checkBound(lower[k], upper[k], k);
      q[k] = internal::liegroup::boundedDraw(lower[k], upper[k]);
    }
    internal::liegroup::quaternionDraw<Scalar>(q.template segment<4>(3));
  }
  template <typename L, typename U>
  int firstUnboundedCoordinate(const Eigen::MatrixBase<L>& lower, const Eigen::MatrixBase<U>& upper) const {
    // Limits on the four quaternion entries are not examined, in line with randomConfiguration,
    // which ignores them.
    for (int k = 0; k < 3; ++k)
      if (!internal::liegroup::isSampleable(lower[k], upper[k])) return k;
    return -1;
  }
  bool operator==(const SpecialEuclideanOperationTpl&) const { return true; }
};

}  // namespace velkor
