#pragma once
// The Minkowski difference of two placed convex shapes, seen through its support function.

#include <stdexcept>

#include "ostrel/math/transform.hpp"
#include "ostrel/narrowphase/support.hpp"
#include "ostrel/narrowphase/vertex-lanes.hpp"

namespace ostrel {

/// Warm start of the support search of the two shapes (the vertex indices of polytopes).
typedef Eigen::Vector2i support_func_guess_t;

namespace details {

/// The set A − B of two convex shapes A (shape 0) and B (shape 1), both expressed in the frame of shape 0.
///
/// The shapes are held by pointer and not owned. `set` stores the placement of shape 1 relative to
/// shape 0 (oR1, ot1) and picks each shape's support function. Each shape is the core of its support
/// function grown by a radius (`swept_sphere_radius`, per shape: the sphere or capsule radius plus the
/// shape's own swept-sphere radius). The template option of `set`, `support0` and `support1` chooses
/// whether supports include that radius (1) or are those of the cores (0); the distance solver works on
/// cores (option 0) and adds the radii at the end, which keeps spheres and capsules exact.
class MinkowskiDiff {
 public:
  MinkowskiDiff()
      : oR1(Matrix3s::Identity()),
        ot1(Vec3s::Zero()),
        swept_sphere_radius(Eigen::Array<Scalar, 1, 2>::Zero()),
        normalize_support_direction(false),
        shapes{nullptr, nullptr},
        functions{nullptr, nullptr},
        identity_rotation(true),
        inflated(false) {}

  /// Both shapes in one frame. Null shapes and shapes without a support function raise
  /// std::invalid_argument and leave the difference as it was.
  template <int Option>
  void set(const ShapeBase* shape0, const ShapeBase* shape1) {
    setShapes(shape0, shape1, Matrix3s::Identity(), Vec3s::Zero(), Option != 0);
  }
  /// Shapes placed by tf0 and tf1 (their world placements).
  template <int Option>
  void set(const ShapeBase* shape0, const ShapeBase* shape1, const Transform3s& tf0, const Transform3s& tf1) {
    const Matrix3s R = tf0.getRotation().transpose() * tf1.getRotation();
    const Vec3s t = tf0.getRotation().transpose() * (tf1.getTranslation() - tf0.getTranslation());
    setShapes(shape0, shape1, R, t, Option != 0);
  }

  /// Support point of shape 0 along dir, in its frame (option 1: grown by its radius).
  template <int Option>
  Vec3s support0(const Vec3s& dir, int& hint) const {
    check();
    Vec3s p = scanned(0, dir, hint, functions[0]);
    if (Option != 0) p += grow(dir, swept_sphere_radius[0]);
    return p;
  }
  /// Support point of shape 1 along dir (dir given in the frame of shape 0, turned into shape 1's frame by
  /// the transpose of oR1); the point is returned in the frame of shape 0.
  template <int Option>
  Vec3s support1(const Vec3s& dir, int& hint) const {
    check();
    const Vec3s local = identity_rotation ? dir : Vec3s(oR1.transpose() * dir);
    Vec3s p = scanned(1, local, hint, functions[1]);
    if (Option != 0) p += grow(local, swept_sphere_radius[1]);
    return (identity_rotation ? p : Vec3s(oR1 * p)) + ot1;
  }
  /// Support of A − B along dir: s0 the support of A along dir, s1 that of B along −dir (both in the frame of
  /// shape 0), so that s0 − s1 is the support point of the difference. Radii are included when the
  /// difference was set with option 1. `hint` carries the two shapes' warm starts in and out.
  void support(const Vec3s& dir, Vec3s& s0, Vec3s& s1, support_func_guess_t& hint) const {
    Vec3s d = dir;
    if (normalize_support_direction) {
      const Scalar n = d.norm();
      if (n > 0) d /= n;
    }
    if (inflated) {
      s0 = support0<1>(d, hint[0]);
      s1 = support1<1>(-d, hint[1]);
    } else {
      s0 = support0<0>(d, hint[0]);
      s1 = support1<0>(-d, hint[1]);
    }
  }

  /// `support` with the two shapes' support functions given at compile time (F0 for shape 0, F1 for shape
  /// 1, those that `supportFunctionOf` gives for them): the calls inline into a solver's loop.
  template <SupportFunction F0, SupportFunction F1>
  EIGEN_ALWAYS_INLINE void supportWith(const Vec3s& dir, Vec3s& s0, Vec3s& s1, support_func_guess_t& hint) const {
    Vec3s d = dir;
    if (normalize_support_direction) {
      const Scalar n = d.norm();
      if (n > 0) d /= n;
    }
    const Vec3s local = identity_rotation ? Vec3s(-d) : Vec3s(-(oR1.transpose() * d));
    s0 = (F0 == &supportConvex) ? scanned(0, d, hint[0], F0) : F0(*shapes[0], d, hint[0]);
    Vec3s p1 = (F1 == &supportConvex) ? scanned(1, local, hint[1], F1) : F1(*shapes[1], local, hint[1]);
    if (inflated) {
      s0 += grow(d, swept_sphere_radius[0]);
      p1 += grow(local, swept_sphere_radius[1]);
    }
    s1 = (identity_rotation ? p1 : Vec3s(oR1 * p1)) + ot1;
  }
  /// The support functions picked for the two shapes.
  SupportFunction supportFunction(int k) const { return functions[k]; }

  /// Whether `support` includes the radii (set with option 1).
  bool supportsIncludeRadii() const { return inflated; }
  /// Sum of the two radii that `support` leaves out (0 when set with option 1).
  Scalar radiiLeftOut() const { return inflated ? Scalar(0) : swept_sphere_radius.sum(); }
  const ShapeBase* shape(int k) const { return shapes[k]; }
  bool isSet() const { return shapes[0] != nullptr; }

  Matrix3s oR1;  ///< rotation of shape 1 in the frame of shape 0
  Vec3s ot1;     ///< position of shape 1's origin in the frame of shape 0
  /// Radius each shape's core is grown by: sphere/capsule radius plus the shape's swept-sphere radius.
  Eigen::Array<Scalar, 1, 2> swept_sphere_radius;
  /// Whether `support` normalises its direction before use (for shapes whose supports need a unit vector).
  bool normalize_support_direction;

 private:
  static Vec3s grow(const Vec3s& dir, Scalar r) {
    if (r == 0) return Vec3s::Zero();
    const Scalar n = dir.norm();
    return n > 0 ? Vec3s(dir * (r / n)) : Vec3s::Zero();
  }
  /// The support of shape k by its lanes when they hold it, else by its function f.
  EIGEN_ALWAYS_INLINE Vec3s scanned(int k, const Vec3s& dir, int& hint, SupportFunction f) const {
    if (lanes[k].ready()) {
      const int i = lanes[k].argmax(dir);
      if (i >= 0) {
        hint = i;
        return (*static_cast<const ConvexBase*>(shapes[k])->points)[std::size_t(i)];
      }
    }
    return f(*shapes[k], dir, hint);
  }
  /// Only polytopes are scanned: the other shapes skip the call.
  void fillLanes(int k, const ShapeBase& s) {
    if (functions[k] == &supportConvex)
      lanes[k].fill(static_cast<const ConvexBase&>(s));
    else
      lanes[k].clear();
  }
  void check() const {
    if (!shapes[0]) throw std::logic_error("MinkowskiDiff: the shapes are not set.");
  }
  void setShapes(const ShapeBase* s0, const ShapeBase* s1, const Matrix3s& R, const Vec3s& t, bool inflate) {
    if (!s0 || !s1) throw std::invalid_argument("MinkowskiDiff::set: a shape is None.");
    Scalar r0 = 0, r1 = 0;
    const SupportFunction f0 = supportFunctionOf(*s0, r0);
    const SupportFunction f1 = supportFunctionOf(*s1, r1);
    shapes[0] = s0;
    shapes[1] = s1;
    functions[0] = f0;
    functions[1] = f1;
    swept_sphere_radius << r0 + s0->swept_sphere_radius, r1 + s1->swept_sphere_radius;
    oR1 = R;
    ot1 = t;
    identity_rotation = R.isIdentity(0);
    inflated = inflate;
    fillLanes(0, *s0);
    fillLanes(1, *s1);
  }

  const ShapeBase* shapes[2];
  SupportFunction functions[2];
  /// The vertices of a scanned polytope, four to a block, refilled by every `set`.
  VertexLanes lanes[2];
  bool identity_rotation;
  bool inflated;
};

}  // namespace details
}  // namespace ostrel
