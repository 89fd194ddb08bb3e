// The closed-form shape pairs where rounding decides the answer: coincident centres, a centre on the other
// shape's surface, parallel faces and touching boxes. Every answer must give a direction of least overlap
// (the pair's overlap or gap along the normal is the returned distance), witness points on the shapes and
// the same distance in both orders, at every scale.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ostrel/collision.hpp"
#include "ostrel/narrowphase/shape-pairs.hpp"
#include "shape-sampling.hpp"

using namespace ostrel;
using details::Witness;

namespace {

/// Support value of a placed shape along the world direction u, written from the shapes' definitions.
Scalar supportValue(const ShapeBase& s, const Transform3s& tf, const Vec3s& u) {
  const Vec3s d = tf.getRotation().transpose() * u;
  const Scalar centre = u.dot(tf.getTranslation());
  auto disc = [&](Scalar r) { return r * d.head<2>().norm(); };
  if (auto* b = dynamic_cast<const Box*>(&s)) return centre + d.cwiseAbs().dot(b->halfSide);
  if (auto* sp = dynamic_cast<const Sphere*>(&s)) return centre + sp->radius;
  if (auto* c = dynamic_cast<const Capsule*>(&s)) return centre + c->halfLength * std::abs(d[2]) + c->radius;
  if (auto* c = dynamic_cast<const Cylinder*>(&s)) return centre + disc(c->radius) + c->halfLength * std::abs(d[2]);
  if (auto* c = dynamic_cast<const Cone*>(&s))
    return centre + std::max(c->halfLength * d[2], disc(c->radius) - c->halfLength * d[2]);
  const TriangleP& t = dynamic_cast<const TriangleP&>(s);
  return centre + std::max({d.dot(t.a), d.dot(t.b), d.dot(t.c)});
}

/// Whether a world point lies on the placed shape within `tolerance`. A solid shape holds its centre, so the
/// point moved that far towards the centre is inside whenever the point is on the shape, and outside
/// whenever the point is farther than that from it. A triangle has no inside: the point must lie on its
/// plane and within its edges.
bool onShape(const ShapeBase& s, const Transform3s& tf, const Vec3s& world, Scalar tolerance) {
  const Vec3s p = tf.getRotation().transpose() * (world - tf.getTranslation());
  if (auto* t = dynamic_cast<const TriangleP*>(&s)) {
    const Vec3s n = (t->b - t->a).cross(t->c - t->a).normalized();
    const Vec3s corners[3] = {t->a, t->b, t->c};
    bool within = std::abs(n.dot(p - t->a)) <= tolerance;
    for (int k = 0; k < 3; ++k) {
      const Vec3s edge = corners[(k + 1) % 3] - corners[k];
      within = within && n.cross(edge).normalized().dot(p - corners[k]) >= -tolerance;
    }
    return within;
  }
  const Scalar r = p.norm();
  return ostrel_test::inside(s, r > tolerance ? Vec3s(p * (1 - tolerance / r)) : Vec3s(Vec3s::Zero()));
}

Matrix3s anyRotation(std::mt19937& rng) {
  std::normal_distribution<Scalar> g;
  return Eigen::Quaterniond(g(rng), g(rng), g(rng), g(rng)).normalized().toRotationMatrix();
}

/// A pair at one scale: the shapes (sizes about one times the scale), their placements about `centre`, and
/// the distance the pair must have.
struct PlacedPair {
  std::shared_ptr<ShapeBase> s1, s2;
  Transform3s tf1, tf2;
  Scalar distance;
};

struct ContactCase {
  std::string name;
  std::function<PlacedPair(Scalar scale, const Vec3s& centre, std::mt19937& rng)> place;
};

std::vector<ContactCase> contactCases() {
  auto sphere = [](Scalar r) { return std::make_shared<Sphere>(r); };
  auto capsule = [](Scalar r, Scalar l) { return std::make_shared<Capsule>(r, l); };
  auto box = [](Scalar s) { return std::make_shared<Box>(s, s, s); };
  const TriangleP corners(Vec3s(-0.5, -0.3, 0), Vec3s(0.6, -0.2, 0), Vec3s(0.1, 0.5, 0));
  auto triangle = [corners](Scalar s) { return std::make_shared<TriangleP>(corners.a * s, corners.b * s, corners.c * s); };
  return {
      {"sphere-capsule, centre on the axis",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         const Transform3s tf(anyRotation(rng), c);
         return PlacedPair{sphere(0.3 * s), capsule(0.2 * s, s), Transform3s(tf.transform(Vec3s(0, 0, 0.3 * s))), tf,
                           -0.5 * s};
       }},
      {"capsule-capsule, coincident centres, crossed",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         return PlacedPair{capsule(0.2 * s, s), capsule(0.1 * s, 0.8 * s), Transform3s(anyRotation(rng), c),
                       Transform3s(anyRotation(rng), c), -0.3 * s};
       }},
      {"capsule-capsule, coincident centres, parallel",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         const Matrix3s R = anyRotation(rng);
         return PlacedPair{capsule(0.2 * s, s), capsule(0.1 * s, 0.8 * s), Transform3s(R, c), Transform3s(R, c), -0.3 * s};
       }},
      {"sphere-triangle, centre on the face",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         const Transform3s tf(anyRotation(rng), c);
         const Vec3s on = tf.transform((corners.a * 0.3 + corners.b * 0.3 + corners.c * 0.4) * s);
         return PlacedPair{sphere(0.25 * s), triangle(s), Transform3s(anyRotation(rng), on), tf, -0.25 * s};
       }},
      {"sphere-triangle, centre on an edge",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         const Transform3s tf(anyRotation(rng), c);
         const Vec3s on = tf.transform((corners.a + corners.b) * (s / 2));
         return PlacedPair{sphere(0.25 * s), triangle(s), Transform3s(anyRotation(rng), on), tf, -0.25 * s};
       }},
      {"sphere-cylinder, centre on the cap",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         const Transform3s tf(anyRotation(rng), c);
         return PlacedPair{sphere(0.2 * s), std::make_shared<Cylinder>(0.5 * s, s),
                       Transform3s(tf.transform(Vec3s(0.1, 0.2, 0.5) * s)), tf, -0.2 * s};
       }},
      {"sphere-cone, centre on the slant",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         // Half way up, the cone's radius is half its base radius.
         const Transform3s tf(anyRotation(rng), c);
         return PlacedPair{sphere(0.2 * s), std::make_shared<Cone>(0.5 * s, s),
                       Transform3s(tf.transform(Vec3s(0.15, 0.2, 0) * s)), tf, -0.2 * s};
       }},
      {"box-box, parallel faces overlapping beside each other",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         // Overlaps 0.25, 0.35 and 0.1 along the three axes; the small box's face reaches past the large one's.
         const Matrix3s R = anyRotation(rng);
         return PlacedPair{box(s), box(0.6 * s), Transform3s(R, c), Transform3s(R, c + R * Vec3s(0.55, 0.45, 0.7) * s),
                       -0.1 * s};
       }},
      {"box-box, a corner touching a face, apart or overlapping by 1e-13",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         const Matrix3s R = anyRotation(rng);
         const auto small = box(0.6 * s);
         // Lifted by its reach below its centre, the small box's lowest corner rests on the top face.
         const Scalar reach = (R.transpose() * Vec3s::UnitZ()).cwiseAbs().dot(small->halfSide);
         const Scalar gap = std::uniform_int_distribution<int>(-1, 1)(rng) * 1e-13 * s;
         return PlacedPair{box(s), small, Transform3s(c),
                           Transform3s(R, c + Vec3s(0.1 * s, -0.05 * s, 0.5 * s + reach + gap)), gap};
       }},
      {"box-box, edge across edge, apart or overlapping by 1e-13",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         // The large box's top edge along x at y = z = s/2; the small box turned so that one of its edges is
         // lowest, that edge sloping down across the first at an angle. Their common normal is x × the
         // sloping edge, and moving along it sets the gap.
         std::uniform_real_distribution<Scalar> u(-1, 1);
         const Scalar slope = 0.7 + 0.5 * u(rng), h = 0.3 * s;
         const Matrix3s tilt = Eigen::AngleAxisd(-slope, Vec3s::UnitX()).matrix();
         const Matrix3s R = tilt * Eigen::AngleAxisd(M_PI / 4, Vec3s::UnitY()).matrix();
         const Vec3s normal = Vec3s::UnitX().cross(tilt.col(1));
         const Vec3s crossing(0.4 * s * u(rng), 0.5 * s, 0.5 * s);
         const Vec3s edge_point = R * Vec3s(0, 0.5 * h * u(rng), 0) + tilt * Vec3s(0, 0, -h * std::sqrt(2.));
         const Scalar gap = std::uniform_int_distribution<int>(-1, 1)(rng) * 1e-13 * s;
         const Transform3s place(anyRotation(rng), c);
         return PlacedPair{box(s), box(2 * h), place,
                           place * Transform3s(R, crossing - edge_point + gap * normal), gap};
       }},
      {"box-box, touching along parallel edges",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         // The second box turned about y, its edge on the first one's edge: the face across x meets it only on
         // its border, which rounding may clip away.
         const Scalar angle = std::uniform_real_distribution<Scalar>(0.2, 1.3)(rng);
         const Scalar slide = std::uniform_real_distribution<Scalar>(-0.3, 0.3)(rng);
         const Matrix3s turn = Eigen::AngleAxisd(angle, Vec3s::UnitY()).toRotationMatrix();
         const Transform3s place(anyRotation(rng), c);
         const Vec3s centre = Vec3s(0.5, slide, 0.5) * s - turn * Vec3s(-0.5, 0, -0.5) * s;
         return PlacedPair{box(s), box(s), place, place * Transform3s(turn, centre), 0};
       }},
      {"box-box, parallel edges of one length a hair apart",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         // The second box turned a little about x, its lower edge along x beside the first one's upper edge
         // and ending where it ends: rounding puts the nearest corners past each other's faces by a few
         // units, across a gap of 1e-7, and the gap's direction must not lean with them.
         const Scalar angle = std::uniform_real_distribution<Scalar>(0.01, 0.3)(rng);
         const Matrix3s turn = Eigen::AngleAxisd(angle, Vec3s::UnitX()).toRotationMatrix();
         const Vec3s normal = Eigen::AngleAxisd(M_PI / 4 + angle / 2, Vec3s::UnitX()) * Vec3s::UnitY();
         const Scalar gap = 1e-7 * s;
         const Transform3s place(anyRotation(rng), c);
         const Vec3s centre = Vec3s(0, 0.5, 0.5) * s + gap * normal - turn * Vec3s(0, -0.5, -0.5) * s;
         return PlacedPair{box(s), box(s), place, place * Transform3s(turn, centre), gap};
       }},
      {"triangle-triangle, a corner through a face",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         // An upright triangle whose lowest corner reaches 0.05 below a flat one: it leaves upwards by that.
         const Transform3s place(anyRotation(rng), c);
         return PlacedPair{std::make_shared<TriangleP>(Vec3s(-1, -1, 0) * s, Vec3s(1, -1, 0) * s, Vec3s(0, 1, 0) * s),
                           std::make_shared<TriangleP>(Vec3s(0, 0, -0.05) * s, Vec3s(-0.3, 0, 0.6) * s,
                                                       Vec3s(0.3, 0, 0.6) * s),
                           place, place, -0.05 * s};
       }},
      {"triangle-triangle, parallel planes a hair apart, corner over corner",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         // Their nearest points are two corners whose gap is mostly rounding across it; tilted by that much
         // the normal would cut into both planes by the angle times the triangles' size.
         const Transform3s place(anyRotation(rng), c);
         const Vec3s corner = corners.b * s;
         const Scalar gap = 1e-9 * s;
         return PlacedPair{triangle(s),
                           std::make_shared<TriangleP>(corner, corner + Vec3s(0.8, 0.1, 0) * s,
                                                       corner + Vec3s(0.3, 0.7, 0) * s),
                           place, place * Transform3s(Vec3s(0, 0, gap)), gap};
       }},
      {"triangle-triangle, coplanar and overlapping",
       [=](Scalar s, const Vec3s& c, std::mt19937& rng) {
         const Transform3s place(anyRotation(rng), c);
         return PlacedPair{triangle(s), triangle(0.5 * s), place, place * Transform3s(Vec3s(Vec3s(0.2, 0.1, 0) * s)), 0};
       }},
  };
}

}  // namespace

TEST(ClosedForms, LeaveAlongADirectionOfLeastOverlapWithPointsOnTheShapes) {
  GJKSolver solver;
  for (const ContactCase& c : contactCases())
    for (const Scalar scale : {1e-3, 1., 1e3}) {
      std::mt19937 rng(29);
      for (int trial = 0; trial < 20; ++trial) {
        const Vec3s centre = Vec3s(0.3, -0.7, 1.1) * (10 * scale);
        const PlacedPair p = c.place(scale, centre, rng);
        const Scalar tol = 1e-9 * scale;
        for (const bool swapped : {false, true}) {
          const ShapeBase &s1 = swapped ? *p.s2 : *p.s1, &s2 = swapped ? *p.s1 : *p.s2;
          const Transform3s &tf1 = swapped ? p.tf2 : p.tf1, &tf2 = swapped ? p.tf1 : p.tf2;
          const std::string at = c.name + (swapped ? ", swapped" : "") + ", scale " + std::to_string(scale) +
                                 ", trial " + std::to_string(trial);
          Witness w;
          details::shapePair(s1, tf1, s2, tf2, solver, true, w);
          EXPECT_NEAR(w.distance, p.distance, tol) << at;
          EXPECT_NEAR(w.normal.norm(), 1, 1e-12) << at;
          EXPECT_LE((w.p2 - w.p1 - w.distance * w.normal).norm(), tol) << at;
          // Along the normal the shapes are apart (or overlap) by exactly the distance.
          const Scalar gap_along_normal = -supportValue(s1, tf1, w.normal) - supportValue(s2, tf2, -w.normal);
          EXPECT_NEAR(gap_along_normal, w.distance, tol) << at << ", normal " << w.normal.transpose();
          EXPECT_TRUE(onShape(s1, tf1, w.p1, tol)) << at << ", p1 " << w.p1.transpose();
          EXPECT_TRUE(onShape(s2, tf2, w.p2, tol)) << at << ", p2 " << w.p2.transpose();
        }
      }
    }
}

namespace {

/// The shape with every length multiplied by s.
std::shared_ptr<ShapeBase> scaled(const ShapeBase& shape, Scalar s) {
  if (auto* b = dynamic_cast<const Box*>(&shape)) return std::make_shared<Box>(2 * s * b->halfSide);
  if (auto* p = dynamic_cast<const Sphere*>(&shape)) return std::make_shared<Sphere>(s * p->radius);
  if (auto* c = dynamic_cast<const Capsule*>(&shape)) return std::make_shared<Capsule>(s * c->radius, 2 * s * c->halfLength);
  if (auto* c = dynamic_cast<const Cylinder*>(&shape))
    return std::make_shared<Cylinder>(s * c->radius, 2 * s * c->halfLength);
  if (auto* c = dynamic_cast<const Cone*>(&shape)) return std::make_shared<Cone>(s * c->radius, 2 * s * c->halfLength);
  const TriangleP& t = dynamic_cast<const TriangleP&>(shape);
  return std::make_shared<TriangleP>(s * t.a, s * t.b, s * t.c);
}

}  // namespace

TEST(ClosedForms, DistanceGoesThroughZeroWhereTheVerdictTurns) {
  // Moved along a line until the sign of the distance turns (to the last bit): on both sides the distance
  // is within rounding of zero, and collide gives the same verdict and depth.
  const Box box_a(1, 0.8, 0.6), box_b(0.5, 0.9, 0.7);
  const Capsule capsule_a(0.2, 1), capsule_b(0.3, 0.5);
  const Sphere sphere(0.3);
  const TriangleP triangle(Vec3s(-0.5, -0.3, 0), Vec3s(0.6, -0.2, 0), Vec3s(0.1, 0.5, 0));
  const Cylinder cylinder(0.4, 1);
  const Cone cone(0.4, 1);
  const struct {
    const char* name;
    const ShapeBase &s1, &s2;
    bool parallel;
  } pairs[] = {
      {"box-box", box_a, box_b, false},
      {"box-box, equal boxes", box_a, box_a, false},
      {"box-box, parallel faces", box_a, box_b, true},
      {"box-sphere", box_a, sphere, false},
      {"capsule-capsule", capsule_a, capsule_b, false},
      {"capsule-capsule, parallel axes", capsule_a, capsule_b, true},
      {"sphere-triangle", sphere, triangle, false},
      {"sphere-cylinder", sphere, cylinder, false},
      {"sphere-cone", sphere, cone, false},
      {"triangle-triangle", triangle, triangle, false},
  };
  GJKSolver solver;
  std::mt19937 rng(31);
  std::normal_distribution<Scalar> gauss;
  for (const auto& pair : pairs)
    for (const Scalar scale : {1e-3, 1., 1e3})
      for (int trial = 0; trial < 30; ++trial) {
        const auto s1 = scaled(pair.s1, scale), s2 = scaled(pair.s2, scale);
        const Matrix3s R1 = anyRotation(rng), R2 = pair.parallel ? R1 : anyRotation(rng);
        const Vec3s u = Vec3s(gauss(rng), gauss(rng), gauss(rng)).normalized();
        const Transform3s tf1(R1, Vec3s(0.3, -0.2, 0.5) * scale);
        auto at = [&](Scalar t) { return Transform3s(R2, tf1.getTranslation() + t * u); };
        auto distance = [&](Scalar t) {
          Witness w;
          details::shapePair(*s1, tf1, *s2, at(t), solver, true, w);
          return w.distance;
        };
        const std::string where = std::string(pair.name) + ", scale " + std::to_string(scale) + ", trial " +
                                  std::to_string(trial);
        Scalar lo = 0, hi = 4 * scale;
        ASSERT_LT(distance(lo), 0) << where;
        ASSERT_GT(distance(hi), 0) << where;
        while (true) {
          const Scalar mid = (lo + hi) / 2;
          if (mid == lo || mid == hi) break;
          (distance(mid) <= 0 ? lo : hi) = mid;
        }
        const Scalar tol = 1e-9 * scale;
        EXPECT_GE(distance(lo), -tol) << where;
        EXPECT_LE(distance(hi), tol) << where;
        CollisionRequest request;
        CollisionResult before, after;
        const std::size_t touching = collide(s1.get(), tf1, s2.get(), at(lo), request, before);
        EXPECT_EQ(touching, 1u) << where;
        if (touching) {
          EXPECT_NEAR(before.getContact(0).penetration_depth, -distance(lo), tol) << where;
        }
        EXPECT_EQ(collide(s1.get(), tf1, s2.get(), at(hi), request, after), 0u) << where;
      }
}
