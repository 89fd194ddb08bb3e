#pragma once
// The cases of the contact table: every primitive kind in three aspects (normal; flat, one extent
// x1e-3; long, one extent x20), a triangle also degenerate (two corners equal: a segment; three: a point;
// collinear corners, to rounding), and three scales, and placements built so that the answer is known: B's
// support point along −n is put at A's support point along n plus g·n. The signed distance is then
// exactly g for g >= 0 (the plane normal to n separates, and the two points are g apart); for g < 0 the
// pair overlaps by |g| along n, so the depth is at most |g| (the reference narrows it).

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "contact-reference.hpp"
#include "ostrel/shape/geometric-shapes.hpp"

namespace ostrel_test {

enum class Kind { Sphere, Box, Capsule, Cylinder, Cone, Ellipsoid, Convex, Triangle, Halfspace, Plane };
enum class Aspect { Normal, Flat, Long, Segment, Point, Collinear };
/// How a pair is placed: along a random direction with random rotations; with parallel faces (n along a
/// shared axis of the two frames); with parallel axes (n across a shared axis); with coincident centres
/// (random or aligned rotations; the gap plays no part).
enum class Layout { Random, Faces, Axes, Centres, CentresAligned };

const std::vector<Kind> kAllKinds = {Kind::Sphere,    Kind::Box,    Kind::Capsule,  Kind::Cylinder,  Kind::Cone,
                                     Kind::Ellipsoid, Kind::Convex, Kind::Triangle, Kind::Halfspace, Kind::Plane};
const std::vector<Layout> kAllLayouts = {Layout::Random, Layout::Faces, Layout::Axes, Layout::Centres,
                                         Layout::CentresAligned};
const std::vector<Scalar> kScales = {1e-3, 1, 1e3};
/// Signed gaps in units of the size (the scale).
const std::vector<Scalar> kGaps = {1e-3, 1e-5, 1e-7, 1e-9, 0, -1e-9, -1e-7, -1e-5, -1e-3};

inline const char* name(Kind k) {
  static const char* names[] = {"sphere", "box",    "capsule",  "cylinder",  "cone",
                                "ellipsoid", "convex", "triangle", "halfspace", "plane"};
  return names[static_cast<int>(k)];
}
inline const char* name(Aspect a) {
  static const char* names[] = {"normal", "flat", "long", "segment", "point", "collinear"};
  return names[static_cast<int>(a)];
}
inline const char* name(Layout l) {
  static const char* names[] = {"random", "faces", "axes", "centres", "centres-aligned"};
  return names[static_cast<int>(l)];
}

inline bool unbounded(Kind k) { return k == Kind::Halfspace || k == Kind::Plane; }
inline bool centred(Layout l) { return l == Layout::Centres || l == Layout::CentresAligned; }

/// A sphere, a half-space or a plane looks the same in every aspect; only a triangle degenerates (the long
/// aspect is kept last, the most stretched).
inline std::vector<Aspect> aspectsOf(Kind k) {
  if (k == Kind::Sphere || unbounded(k)) return {Aspect::Normal};
  if (k == Kind::Triangle) return {Aspect::Normal, Aspect::Segment, Aspect::Point, Aspect::Collinear, Aspect::Flat, Aspect::Long};
  return {Aspect::Normal, Aspect::Flat, Aspect::Long};
}

/// Layouts that apply to a pair: coincident centres need two bounded shapes.
inline std::vector<Layout> layoutsOf(Kind a, Kind b) {
  if (unbounded(a) || unbounded(b)) return {Layout::Random, Layout::Faces, Layout::Axes};
  return kAllLayouts;
}

namespace contact_cases {

/// Extents of the normal aspect, at scale 1, multiplied by 1e-3 or 20 along the aspect's axis.
inline Vec3s aspectFactor(Aspect a, int axis) {
  Vec3s f = Vec3s::Ones();
  if (a == Aspect::Flat) f[axis] = 1e-3;
  if (a == Aspect::Long) f[axis] = 20;
  return f;
}

/// An irregular icosahedron: the regular one stretched along the axes (a linear map keeps it convex and
/// keeps its faces), faces counter-clockwise from outside.
inline std::shared_ptr<ostrel::Convex<ostrel::Triangle>> icosahedron(const Vec3s& stretch) {
  const Icosahedron ico;
  auto points = std::make_shared<std::vector<Vec3s>>();
  for (const Vec3s& v : ico.corners) points->push_back(v.cwiseProduct(stretch));
  auto faces = std::make_shared<std::vector<ostrel::Triangle>>();
  for (const auto& f : ico.faces) faces->emplace_back(f[0], f[1], f[2]);
  return std::make_shared<ostrel::Convex<ostrel::Triangle>>(points, 12u, faces, 20u);
}

}  // namespace contact_cases

/// The shape of a kind in an aspect, at a scale, with its local box computed.
inline std::shared_ptr<ShapeBase> makeShape(Kind kind, Aspect aspect, Scalar scale) {
  using namespace ostrel;
  using contact_cases::aspectFactor;
  std::shared_ptr<ShapeBase> s;
  switch (kind) {
    case Kind::Sphere:
      s = std::make_shared<Sphere>(0.5 * scale);
      break;
    case Kind::Box:
      s = std::make_shared<Box>(Vec3s(Vec3s(1.0, 0.7, 0.5).cwiseProduct(aspectFactor(aspect, 2)) * scale));
      break;
    case Kind::Capsule: {
      // Flat thins the radius (a rod), long stretches the segment.
      const Scalar r = 0.3 * (aspect == Aspect::Flat ? 1e-3 : 1), l = 0.8 * (aspect == Aspect::Long ? 20 : 1);
      s = std::make_shared<Capsule>(r * scale, l * scale);
      break;
    }
    case Kind::Cylinder:
      s = std::make_shared<Cylinder>(0.4 * scale, 0.8 * aspectFactor(aspect, 2)[2] * scale);
      break;
    case Kind::Cone:
      s = std::make_shared<Cone>(0.4 * scale, 0.9 * aspectFactor(aspect, 2)[2] * scale);
      break;
    case Kind::Ellipsoid:
      s = std::make_shared<Ellipsoid>(Vec3s(Vec3s(0.5, 0.4, 0.3).cwiseProduct(aspectFactor(aspect, 2)) * scale));
      break;
    case Kind::Convex:
      s = contact_cases::icosahedron(Vec3s(Vec3s(0.5, 0.42, 0.35).cwiseProduct(aspectFactor(aspect, 2)) * scale));
      break;
    case Kind::Triangle: {
      // Longest side along x; flat narrows it across (a sliver), long stretches it along. Off its origin.
      // The degenerate ones: the first two corners equal (the longest side left), all three equal (the
      // first corner), or the third moved onto the longest side, a third of the way along.
      const Vec3s f = aspect == Aspect::Flat ? aspectFactor(aspect, 1) : aspectFactor(aspect, 0);
      const Vec3s offset(0.05, -0.1, 0.08);
      const Vec3s a = (Vec3s(0.5, 0, 0).cwiseProduct(f) + offset) * scale;
      const Vec3s b = (Vec3s(-0.4, -0.05, 0).cwiseProduct(f) + offset) * scale;
      const Vec3s c = (Vec3s(0.1, 0.45, 0).cwiseProduct(f) + offset) * scale;
      switch (aspect) {
        case Aspect::Segment: s = std::make_shared<TriangleP>(a, a, b); break;
        case Aspect::Point: s = std::make_shared<TriangleP>(a, a, a); break;
        case Aspect::Collinear: s = std::make_shared<TriangleP>(a, b, Vec3s(a + (b - a) / 3)); break;
        default: s = std::make_shared<TriangleP>(a, b, c); break;
      }
      break;
    }
    case Kind::Halfspace:
      s = std::make_shared<Halfspace>(Vec3s(0.3, -0.2, 0.9), 0.1 * scale);
      break;
    case Kind::Plane:
      s = std::make_shared<Plane>(Vec3s(-0.1, 0.4, 0.8), -0.05 * scale);
      break;
  }
  s->computeLocalAABB();
  return s;
}

/// The random part of a placement, drawn once and shared by every gap so that the gaps of one cell
/// differ only by the gap (the continuity check compares them).
struct Pose {
  Vec3s n;         // from A towards B
  Matrix3s RA, RB;  // rotations of the shapes
  Vec3s tA;
};

/// A placement with what its construction knows.
struct Placement {
  Transform3s tfA, tfB;
  ContactHint hint;
};

namespace contact_cases {

inline Matrix3s randomRotation(std::mt19937& rng) {
  std::normal_distribution<Scalar> gauss;
  return Eigen::Quaterniond(gauss(rng), gauss(rng), gauss(rng), gauss(rng)).normalized().toRotationMatrix();
}
inline Vec3s randomUnit(std::mt19937& rng) {
  std::normal_distribution<Scalar> gauss;
  return Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized();
}
/// A random signed permutation of the axes (a proper rotation).
inline Matrix3s randomAxisTurn(std::mt19937& rng) {
  static const int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
  const int* p = perms[rng() % 6];
  Matrix3s P = Matrix3s::Zero();
  for (int i = 0; i < 3; ++i) P(i, p[i]) = rng() % 2 ? 1 : -1;
  if (P.determinant() < 0) P.col(0) *= -1;
  return P;
}
inline Matrix3s about(const Vec3s& axis, Scalar angle) { return Eigen::AngleAxisd(angle, axis).toRotationMatrix(); }

/// The rotation of an unbounded shape that turns its local normal to `normal`, spun at random about it.
inline Matrix3s normalTo(const ShapeBase& s, const Vec3s& normal, std::mt19937& rng) {
  const Vec3s& local = s.getNodeType() == ostrel::GEOM_HALFSPACE ? static_cast<const ostrel::Halfspace&>(s).n
                                                                 : static_cast<const ostrel::Plane&>(s).n;
  const Scalar spin = std::uniform_real_distribution<Scalar>(0, 2 * M_PI)(rng);
  return about(normal, spin) * turnOnto(local, normal);
}

}  // namespace contact_cases

/// Draws the direction, rotations and position of a placement of a against b (a half-space's outward
/// normal, a plane's normal of either sign, along the direction as the construction needs).
inline Pose drawPose(const ShapeBase& a, const ShapeBase& b, Layout layout, Scalar scale, std::mt19937& rng) {
  using namespace contact_cases;
  std::uniform_real_distribution<Scalar> u(-1, 1);
  Pose pose;
  pose.tA = scale * Vec3s(u(rng), u(rng), u(rng));
  pose.RA = randomRotation(rng);
  pose.RB = randomRotation(rng);
  pose.n = randomUnit(rng);
  const Scalar angle = std::uniform_real_distribution<Scalar>(0, 2 * M_PI)(rng);
  const int axis = rng() % 3;
  switch (layout) {
    case Layout::Faces:
      pose.n = pose.RA * (rng() % 2 ? 1.0 : -1.0) * Vec3s::Unit(axis);
      pose.RB = pose.RA * randomAxisTurn(rng);
      break;
    case Layout::Axes: {
      const Vec3s across = std::cos(angle) * Vec3s::Unit((axis + 1) % 3) + std::sin(angle) * Vec3s::Unit((axis + 2) % 3);
      pose.n = pose.RA * across;
      pose.RB = pose.RA * about(Vec3s::Unit(axis), u(rng) * M_PI);
      break;
    }
    case Layout::CentresAligned:
      pose.RB = pose.RA * randomAxisTurn(rng);
      break;
    default:
      break;
  }
  const Scalar sign = rng() % 2 ? 1 : -1;  // a plane's normal may face either way
  // An unbounded shape's boundary is turned normal to n; the other shape keeps its attitude to n.
  if (isUnbounded(a)) pose.RA = normalTo(a, a.getNodeType() == ostrel::GEOM_PLANE ? Vec3s(sign * pose.n) : pose.n, rng);
  if (isUnbounded(b)) pose.RB = normalTo(b, b.getNodeType() == ostrel::GEOM_PLANE ? Vec3s(sign * pose.n) : Vec3s(-pose.n), rng);
  return pose;
}

/// The centre of a shape in its frame: the frame's origin, but a triangle's centroid (its frame's origin
/// lies off it).
inline Vec3s centreOf(const ShapeBase& s) {
  if (s.getNodeType() != ostrel::GEOM_TRIANGLE) return Vec3s::Zero();
  const auto& t = static_cast<const ostrel::TriangleP&>(s);
  return (t.a + t.b + t.c) / 3;
}

/// The placement of a pose at signed gap g (absolute): B's support point along −n at A's along n plus
/// g·n, or B's centre at A's for the centred layouts.
inline Placement placeAt(const ShapeBase& a, const ShapeBase& b, const Pose& pose, Layout layout, Scalar g) {
  Placement p;
  p.tfA = Transform3s(pose.RA, pose.tA);
  if (centred(layout)) {
    p.tfB = Transform3s(pose.RB, pose.tA + pose.RA * centreOf(a) - pose.RB * centreOf(b));
    return p;
  }
  const Vec3s on_a = PlacedShape{&a, p.tfA}.support(pose.n);
  const Vec3s b_local = localSupport(b, pose.RB.transpose() * -pose.n);
  p.tfB = Transform3s(pose.RB, on_a + g * pose.n - pose.RB * b_local);
  p.hint.direction = pose.n;
  p.hint.has_direction = true;
  p.hint.difference_point = p.tfB.transform(b_local) - on_a;
  p.hint.has_point = true;
  return p;
}

}  // namespace ostrel_test
