// Height fields against shapes: contacts come from the field's surface (and its border walls), with the
// depth of the shape below the surface, whichever cell the shape sits in and however deep, for both
// volume kinds and both argument orders; `distance` agrees with `collide`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/hfield/height-field.hpp"

using namespace ostrel;

namespace height_field_contacts_tests {

constexpr Scalar kTol = 1e-6;

/// 41 × 41 heights over 1 m²: cells of 2.5 cm, the solid reaching down to `base`.
MatrixXs gridHeights(Scalar (*z)(Scalar, Scalar)) {
  MatrixXs heights(41, 41);
  for (int i = 0; i < 41; ++i)
    for (int j = 0; j < 41; ++j) heights(i, j) = z(-0.5 + 0.025 * j, 0.5 - 0.025 * i);
  return heights;
}
Scalar flat(Scalar, Scalar) { return 0; }
Scalar slope(Scalar x, Scalar y) { return 0.3 * x - 0.1 * y; }
/// A dome whose twist folds every cell along its diagonal.
Scalar dome(Scalar x, Scalar y) { return -0.8 * (x * x + y * y) + 0.5 * x * y; }
/// A saddle, and waves of 2 cm over some 15 cm: ridges and valley folds side by side.
Scalar saddle(Scalar x, Scalar y) { return 0.8 * (x * x - y * y) + 0.5 * x * y; }
Scalar waves(Scalar x, Scalar y) { return 0.02 * std::sin(40 * x) * std::cos(30 * y); }

/// Both kinds of height field over the same heights.
std::vector<std::shared_ptr<CollisionGeometry>> fields(const MatrixXs& heights, Scalar base) {
  return {std::make_shared<HeightField<OBBRSS>>(1., 1., heights, base),
          std::make_shared<HeightField<AABB>>(1., 1., heights, base)};
}

std::shared_ptr<ShapeBase> octahedron(Scalar r) {
  auto points = std::make_shared<std::vector<Vec3s>>();
  for (int k = 0; k < 3; ++k) {
    points->push_back(r * Vec3s::Unit(k));
    points->push_back(-r * Vec3s::Unit(k));
  }
  return std::make_shared<Convex<Triangle>>(points, 6u, std::make_shared<std::vector<Triangle>>(), 0u);
}

struct Case {
  std::string name;
  std::shared_ptr<ShapeBase> shape;
  Matrix3s R;  // the shape's attitude
};

Scalar signOf(Scalar x) { return x < 0 ? -1 : 1; }

/// The point of the case's shape farthest along the world direction d, relative to its centre, in the world
/// frame (closed forms of each kind).
Vec3s farthest(const Case& c, const Vec3s& d_world) {
  const Vec3s d = c.R.transpose() * d_world;
  Vec3s p;
  if (const auto* s = dynamic_cast<const Sphere*>(c.shape.get())) {
    p = s->radius * d;
  } else if (const auto* s = dynamic_cast<const Capsule*>(c.shape.get())) {
    p = Vec3s(0, 0, signOf(d[2]) * s->halfLength) + s->radius * d;
  } else if (const auto* s = dynamic_cast<const Box*>(c.shape.get())) {
    p = (d.array() < 0).select(-s->halfSide.array(), s->halfSide.array()).matrix();
  } else if (const auto* s = dynamic_cast<const Cylinder*>(c.shape.get())) {
    const Scalar across = d.head<2>().norm();
    p = Vec3s(0, 0, signOf(d[2]) * s->halfLength);
    if (across > 1e-12) p.head<2>() = d.head<2>() * (s->radius / across);
  } else if (const auto* s = dynamic_cast<const Ellipsoid*>(c.shape.get())) {
    const Vec3s rd = s->radii.cwiseProduct(d);
    p = s->radii.cwiseProduct(rd) / rd.norm();
  } else {
    const auto& points = *static_cast<const ConvexBase&>(*c.shape).points;
    p = points[0];
    for (const Vec3s& q : points)
      if (q.dot(d) > p.dot(d)) p = q;
  }
  return c.R * p;
}

/// The placement that puts the case's point farthest along -up `depth` below the plane through `foot`
/// of normal up.
Transform3s sunk(const Case& c, const Vec3s& foot, const Vec3s& up, Scalar depth) {
  return Transform3s(c.R, foot - depth * up - farthest(c, -up));
}

/// Checks the contacts of the shape with each field, in both argument orders: every one has the normal `up`,
/// none is deeper than `depth` and the deepest is as deep; then the signed distance.
void expectSurfaceContacts(const std::vector<std::shared_ptr<CollisionGeometry>>& hfs, const Case& c,
                           const Transform3s& tf, const Vec3s& up, Scalar depth, const std::string& label) {
  for (const auto& hf : hfs) {
    const std::string where = label + " " + c.name + (hf->getNodeType() == HF_AABB ? " (AABB)" : " (OBBRSS)");
    CollisionRequest request;
    request.num_max_contacts = 1000;
    for (const bool field_first : {true, false}) {
      CollisionResult result;
      const std::size_t n = field_first ? collide(hf.get(), Transform3s(), c.shape.get(), tf, request, result)
                                        : collide(c.shape.get(), tf, hf.get(), Transform3s(), request, result);
      ASSERT_GT(n, 0u) << where;
      const Vec3s expected = field_first ? up : Vec3s(-up);
      std::size_t deepest = 0;
      for (std::size_t k = 0; k < n; ++k) {
        const Contact& contact = result.getContact(k);
        EXPECT_LE((contact.normal - expected).norm(), kTol) << where << ", contact " << k;
        EXPECT_LE(contact.penetration_depth, depth + kTol) << where << ", contact " << k;
        if (contact.penetration_depth > result.getContact(deepest).penetration_depth) deepest = k;
      }
      const std::string order = field_first ? "" : ", shape first";
      EXPECT_NEAR(result.getContact(deepest).penetration_depth, depth, kTol) << where << order;
    }
    DistanceRequest drequest;
    DistanceResult dresult;
    EXPECT_NEAR(distance(hf.get(), Transform3s(), c.shape.get(), tf, drequest, dresult), -depth, kTol) << where;
    EXPECT_LE((dresult.normal - up).norm(), kTol) << where;
  }
}

std::vector<Case> shapes() {
  const Matrix3s I = Matrix3s::Identity();
  const Matrix3s lying = Eigen::AngleAxis<Scalar>(M_PI / 2, Vec3s::UnitY()).toRotationMatrix();
  const Matrix3s tilted = Eigen::AngleAxis<Scalar>(0.3, Vec3s(1, 2, 0).normalized()).toRotationMatrix();
  return {
      {"sphere", std::make_shared<Sphere>(0.02), I},
      {"capsule upright", std::make_shared<Capsule>(0.02, 0.1), I},
      {"capsule lying", std::make_shared<Capsule>(0.02, 0.1), lying},
      {"box foot", std::make_shared<Box>(0.1, 0.06, 0.04), I},
      {"cylinder", std::make_shared<Cylinder>(0.03, 0.06), I},
      {"cylinder lying", std::make_shared<Cylinder>(0.03, 0.06), lying},
      {"octahedron", octahedron(0.03), I},
      {"box tilted", std::make_shared<Box>(0.05, 0.04, 0.03), tilted},
  };
}

TEST(HeightFieldContacts, SunkShapesMeetTheSurfaceOfFlatAndSlopedFields) {
  const Vec3s slope_up = Vec3s(-0.3, 0.1, 1).normalized();
  struct Field {
    const char* name;
    Scalar (*z)(Scalar, Scalar);
    Vec3s up;
  };
  const Field kinds[] = {{"flat", &flat, Vec3s::UnitZ()}, {"sloped", &slope, slope_up}};
  // Feet inside a cell, on a cell's diagonal, on a grid line and on a grid corner.
  const Vec3s feet[] = {Vec3s(0.0061, 0.0117, 0), Vec3s(0.0125, 0.0125, 0), Vec3s(0.1, 0.013, 0), Vec3s(0.05, 0.1, 0)};
  for (const Field& kind : kinds) {
    const auto hfs = fields(gridHeights(kind.z), -0.5);
    for (const Case& c : shapes())
      for (const Vec3s& ground : feet)
        for (const Scalar depth : {0.0, 0.001, 0.005, 0.01, 0.02, 0.025}) {
          const Vec3s foot(ground[0], ground[1], kind.z(ground[0], ground[1]));
          const std::string label = std::string(kind.name) + " depth " + std::to_string(depth) + " at (" +
                                    std::to_string(ground[0]) + ", " + std::to_string(ground[1]) + ")";
          if (depth == 0) {
            // Touching: a contact of no depth, or none; never a negative distance beyond the tolerance.
            DistanceRequest request;
            DistanceResult result;
            EXPECT_NEAR(distance(hfs[0].get(), Transform3s(), c.shape.get(), sunk(c, foot, kind.up, 0), request, result),
                        0, kTol)
                << label << " " << c.name;
            continue;
          }
          expectSurfaceContacts(hfs, c, sunk(c, foot, kind.up, depth), kind.up, depth, label);
        }
  }
}

TEST(HeightFieldContacts, ASphereWhollyUnderTheSurfaceIsPushedUp) {
  // The centre 5 mm, 1 cm and 10 cm under a flat field of 2.5 cm cells: depth 0.025, 0.03, 0.12 along +z.
  const auto hfs = fields(gridHeights(&flat), -0.5);
  const Case sphere{"sphere", std::make_shared<Sphere>(0.02), Matrix3s::Identity()};
  for (const Scalar under : {0.005, 0.01, 0.1})
    for (const Vec3s& centre : {Vec3s(0.003, 0.004, -under), Vec3s(0.0125, 0.0125, -under)})
      expectSurfaceContacts(hfs, sphere, Transform3s(centre), Vec3s::UnitZ(), 0.02 + under,
                            "centre " + std::to_string(under) + " under");
}

TEST(HeightFieldContacts, CurvedFieldsAnswerWithTheTriangleTouched) {
  const MatrixXs heights = gridHeights(&dome);
  const auto hfs = fields(heights, -1.);
  const Case sphere{"sphere", std::make_shared<Sphere>(0.02), Matrix3s::Identity()};
  // Triangle 0 of cell (row i, column j): corners (i, j), (i, j + 1), (i + 1, j + 1); triangle 1: (i, j),
  // (i + 1, j + 1), (i + 1, j).
  auto corner = [&](int i, int j) { return Vec3s(-0.5 + 0.025 * j, 0.5 - 0.025 * i, heights(i, j)); };
  for (const int i : {8, 20, 31})
    for (const int j : {5, 19, 27})
      for (const int k : {0, 1}) {
        const Vec3s a = corner(i, j), b = k == 0 ? corner(i, j + 1) : corner(i + 1, j + 1),
                    c = k == 0 ? corner(i + 1, j + 1) : corner(i + 1, j);
        Vec3s up = (b - a).cross(c - a).normalized();
        if (up[2] < 0) up = -up;
        const Vec3s centroid = (a + b + c) / 3;
        // Sunk so little that the sphere stays over the triangle (its patch's radius sqrt(2 r depth) is under
        // the 5.9 mm from the centroid to the diagonal): every contact is that triangle's.
        for (const Scalar depth : {0.0002, 0.0005})
          expectSurfaceContacts(hfs, sphere, sunk(sphere, centroid, up, depth), up, depth,
                                "dome cell (" + std::to_string(i) + ", " + std::to_string(j) + ") triangle " +
                                    std::to_string(k) + " depth " + std::to_string(depth));
      }
}

TEST(HeightFieldContacts, TheBorderWallsStay) {
  // A sphere beside the field's +x border, 10 cm under its top, reaching 1 cm into the solid: pushed out
  // through the border wall.
  for (const auto& hf : fields(gridHeights(&flat), -0.5)) {
    const Sphere sphere(0.02);
    CollisionRequest request;
    request.num_max_contacts = 100;
    CollisionResult result;
    ASSERT_GT(collide(hf.get(), Transform3s(), &sphere, Transform3s(Vec3s(0.51, 0.003, -0.1)), request, result), 0u);
    Scalar deepest = 0;
    for (const Contact& c : result.getContacts()) {
      EXPECT_LE((c.normal - Vec3s::UnitX()).norm(), kTol);
      deepest = std::max(deepest, c.penetration_depth);
    }
    EXPECT_NEAR(deepest, 0.01, kTol);
  }
}

template <typename BV>
void expectSlabTop(const char* label) {
  // The three-argument form's base is 0: heights of -0.1 lower it to 1 m (the field's side) under them, and
  // contacts come from the top.
  const HeightField<BV> hf(1., 1., MatrixXs::Constant(11, 11, -0.1));
  EXPECT_EQ(hf.getMinHeight(), -0.1 - 1.) << label;
  EXPECT_EQ(hf.getMaxHeight(), -0.1) << label;
  const Sphere sphere(0.02);
  CollisionRequest request;
  request.num_max_contacts = 100;
  CollisionResult apart, sunk;
  EXPECT_EQ(collide(&hf, Transform3s(), &sphere, Transform3s(Vec3s(0.01, 0.02, -0.1 + 0.05)), request, apart), 0u)
      << label;
  ASSERT_GT(collide(&hf, Transform3s(), &sphere, Transform3s(Vec3s(0.01, 0.02, -0.1 + 0.01)), request, sunk), 0u)
      << label;
  for (const Contact& c : sunk.getContacts()) {
    EXPECT_LE((c.normal - Vec3s::UnitZ()).norm(), kTol) << label;
    EXPECT_LE(c.penetration_depth, 0.01 + kTol) << label;
  }
}

TEST(HeightFieldContacts, HeightsBelowTheBaseLowerIt) {
  expectSlabTop<OBBRSS>("OBBRSS");
  expectSlabTop<AABB>("AABB");
}

/// Distance from p to the triangle abc (the nearest point by the regions of its corners and edges).
Scalar triangleDistance(const Vec3s& p, const Vec3s& a, const Vec3s& b, const Vec3s& c) {
  const Vec3s n = (b - a).cross(c - a).normalized();
  const Vec3s f = p - n.dot(p - a) * n;
  const Vec3s corners[3] = {a, b, c};
  bool inside = true;
  for (int e = 0; e < 3; ++e)
    if ((corners[(e + 1) % 3] - corners[e]).cross(f - corners[e]).dot(n) < 0) inside = false;
  if (inside) return (p - f).norm();
  Scalar best = std::numeric_limits<Scalar>::infinity();
  for (int e = 0; e < 3; ++e) {
    const Vec3s& u = corners[e];
    const Vec3s v = corners[(e + 1) % 3] - u;
    const Scalar t = std::clamp(v.dot(p - u) / v.squaredNorm(), Scalar(0), Scalar(1));
    best = std::min(best, (p - u - t * v).norm());
  }
  return best;
}

/// Distance from p to the surface of the field of gridHeights, over every triangle within 10 cm.
Scalar surfaceDistance(const MatrixXs& heights, const Vec3s& p) {
  auto corner = [&](int i, int j) { return Vec3s(-0.5 + 0.025 * j, 0.5 - 0.025 * i, heights(i, j)); };
  Scalar best = std::numeric_limits<Scalar>::infinity();
  for (int i = 0; i + 1 < 41; ++i)
    for (int j = 0; j + 1 < 41; ++j) {
      if ((corner(i, j).head<2>() - p.head<2>()).norm() > 0.1) continue;
      best = std::min({best, triangleDistance(p, corner(i, j), corner(i, j + 1), corner(i + 1, j + 1)),
                       triangleDistance(p, corner(i, j), corner(i + 1, j + 1), corner(i + 1, j))});
    }
  return best;
}

/// Height of the surface of the field of gridHeights over (x, y): the plane of the triangle there.
Scalar surfaceHeight(const MatrixXs& heights, Scalar x, Scalar y) {
  const int i = static_cast<int>(std::floor((0.5 - y) / 0.025)), j = static_cast<int>(std::floor((x + 0.5) / 0.025));
  const Scalar u = (x + 0.5) / 0.025 - j, v = (0.5 - y) / 0.025 - i;  // across the cell, along +x and down its rows
  const Scalar h00 = heights(i, j), h01 = heights(i, j + 1), h10 = heights(i + 1, j), h11 = heights(i + 1, j + 1);
  return u >= v ? h00 + u * (h01 - h00) + v * (h11 - h01) : h00 + v * (h10 - h00) + u * (h11 - h10);
}

TEST(HeightFieldContacts, NearFoldsTheDeepestContactIsHowFarTheSphereReachesBelowTheSurface) {
  // A sphere reaches below the surface by its radius less the centre's distance to the surface (plus it, where
  // the centre lies under the surface, down to a cell's size): no contact is deeper and the deepest is as
  // deep, wherever the sphere meets ridges and valley folds.
  struct Field {
    const char* name;
    Scalar (*z)(Scalar, Scalar);
  };
  const Field kinds[] = {{"saddle", &saddle}, {"dome", &dome}, {"waves", &waves}};
  const Scalar r = 0.02;
  const Sphere sphere(r);
  CollisionRequest request;
  request.num_max_contacts = 1000;
  for (const Field& kind : kinds) {
    const MatrixXs heights = gridHeights(kind.z);
    for (const auto& hf : fields(heights, -1.))
      for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
          for (const Scalar sink : {0.002, 0.01, 0.018, 0.025, 0.03, 0.045}) {
            const Scalar x = -0.27 + 0.1037 * a, y = -0.26 + 0.0971 * b;
            const Vec3s centre(x, y, surfaceHeight(heights, x, y) + r - sink);
            const Scalar exact = r + (sink > r ? 1 : -1) * surfaceDistance(heights, centre);
            const std::string where = std::string(kind.name) +
                                      (hf->getNodeType() == HF_AABB ? " (AABB)" : " (OBBRSS)") + " at (" +
                                      std::to_string(x) + ", " + std::to_string(y) + ") sunk " + std::to_string(sink);
            std::vector<std::pair<Vec3s, Scalar>> along;  // the distinct normals and how far along each
            Scalar deepest = -1;
            for (const bool field_first : {true, false}) {
              CollisionResult result;
              const Transform3s at(centre);
              const std::size_t n = field_first ? collide(hf.get(), Transform3s(), &sphere, at, request, result)
                                                : collide(&sphere, at, hf.get(), Transform3s(), request, result);
              ASSERT_GT(n, 0u) << where;
              deepest = -1;
              for (const Contact& c : result.getContacts()) {
                EXPECT_LE(c.penetration_depth, exact + 1e-9) << where;
                deepest = std::max(deepest, c.penetration_depth);
              }
              EXPECT_GE(deepest, exact - kTol) << where << (field_first ? "" : ", sphere first");
            }
            DistanceRequest drequest;
            DistanceResult dresult;
            EXPECT_NEAR(distance(hf.get(), Transform3s(), &sphere, Transform3s(centre), drequest, dresult), -deepest,
                        1e-9)
                << where;
          }
  }
}

/// Signed distance from the world point p to the case's round shape placed at `at` (closed forms; for the
/// ellipsoid, its implicit value less one, zero on the surface all the same).
Scalar roundGap(const Case& c, const Vec3s& at, const Vec3s& p) {
  const Vec3s q = c.R.transpose() * (p - at);
  if (const auto* s = dynamic_cast<const Sphere*>(c.shape.get())) return q.norm() - s->radius;
  if (const auto* s = dynamic_cast<const Capsule*>(c.shape.get()))
    return (q - Vec3s(0, 0, std::clamp(q[2], -s->halfLength, s->halfLength))).norm() - s->radius;
  if (const auto* s = dynamic_cast<const Cylinder*>(c.shape.get())) {
    const Scalar across = q.head<2>().norm() - s->radius, along = std::abs(q[2]) - s->halfLength;
    return std::max(across, along) > 0 ? Vec3s(std::max(across, 0.), std::max(along, 0.), 0).norm()
                                       : std::max(across, along);
  }
  const Vec3s& radii = static_cast<const Ellipsoid&>(*c.shape).radii;
  return q.cwiseQuotient(radii).squaredNorm() - 1;
}

TEST(HeightFieldContacts, ContactPointsOfRoundShapesLieOnTheShapeAndADepthApart) {
  // Round shapes over grid corners, edges and diagonals of sloped and curved fields, where the contacts of
  // the cells about them take the surface's normal: the point on the shape is its deepest along the
  // normal, on its surface, and the point on the field lies `depth` from it along the normal.
  const Matrix3s lying = Eigen::AngleAxis<Scalar>(M_PI / 2, Vec3s::UnitY()).toRotationMatrix();
  const Matrix3s tilted = Eigen::AngleAxis<Scalar>(0.3, Vec3s(1, 2, 0).normalized()).toRotationMatrix();
  const std::vector<Case> round = {
      {"sphere", std::make_shared<Sphere>(0.02), Matrix3s::Identity()},
      {"capsule tilted", std::make_shared<Capsule>(0.02, 0.1), tilted},
      {"cylinder tilted", std::make_shared<Cylinder>(0.03, 0.06), tilted},
      {"cylinder lying", std::make_shared<Cylinder>(0.03, 0.06), lying},
      {"ellipsoid", std::make_shared<Ellipsoid>(0.03, 0.02, 0.015), tilted},
  };
  struct Field {
    const char* name;
    Scalar (*z)(Scalar, Scalar);
  };
  const Field kinds[] = {{"sloped", &slope}, {"dome", &dome}, {"waves", &waves}};
  const Vec3s feet[] = {Vec3s(0.05, 0.1, 0), Vec3s(0.1, 0.013, 0), Vec3s(0.0125, 0.0125, 0), Vec3s(-0.1611, 0.2033, 0)};
  CollisionRequest request;
  request.num_max_contacts = 1000;
  for (const Field& kind : kinds)
    for (const auto& hf : fields(gridHeights(kind.z), -0.5))
      for (const Case& c : round)
        for (const Vec3s& ground : feet)
          for (const Scalar sink : {0.001, 0.008}) {
            const Transform3s tf(c.R, Vec3s(ground[0], ground[1], kind.z(ground[0], ground[1])) + Vec3s(0, 0, -sink) -
                                          farthest(c, -Vec3s::UnitZ()));
            const std::string where = std::string(kind.name) + " " + c.name +
                                      (hf->getNodeType() == HF_AABB ? " (AABB)" : " (OBBRSS)") + " at (" +
                                      std::to_string(ground[0]) + ", " + std::to_string(ground[1]) + ") sunk " +
                                      std::to_string(sink);
            for (const bool field_first : {true, false}) {
              CollisionResult result;
              const std::size_t n = field_first ? collide(hf.get(), Transform3s(), c.shape.get(), tf, request, result)
                                                : collide(c.shape.get(), tf, hf.get(), Transform3s(), request, result);
              ASSERT_GT(n, 0u) << where;
              for (const Contact& contact : result.getContacts()) {
                // The normal from the field towards the shape, the point on each.
                const Vec3s up = field_first ? contact.normal : Vec3s(-contact.normal);
                const Vec3s& on_shape = contact.nearest_points[field_first ? 1 : 0];
                const Vec3s& on_field = contact.nearest_points[field_first ? 0 : 1];
                const Vec3s lowest = tf.getTranslation() + farthest(c, -up);
                EXPECT_NEAR(roundGap(c, tf.getTranslation(), on_shape), 0, 1e-6) << where;
                EXPECT_NEAR(up.dot(on_shape - lowest), 0, 1e-6) << where;
                EXPECT_LE((on_field - on_shape - contact.penetration_depth * up).norm(), 1e-9) << where;
              }
            }
          }
}

TEST(HeightFieldContacts, AShapeThroughAThinFieldLeavesItTheShorterWay) {
  // A field of no thickness (its heights on its base) and one 2 mm thick: a shape through it is pushed out
  // upwards where its part above the surface is the larger (the shorter way out), else down through the base.
  const Matrix3s I = Matrix3s::Identity();
  const Matrix3s lying = Eigen::AngleAxis<Scalar>(M_PI / 2, Vec3s::UnitY()).toRotationMatrix();
  const Case sphere{"sphere", std::make_shared<Sphere>(0.02), I};
  const Case box{"box", std::make_shared<Box>(0.1, 0.08, 0.04), I};
  const Case capsule{"capsule lying", std::make_shared<Capsule>(0.02, 0.1), lying};
  struct Through {
    const Case* shape;
    Scalar base, z;  // the field's base (its top at 0) and the shape's centre
    Scalar up, down; // how far it reaches below the top, and above the base
  };
  const Through cases[] = {
      {&sphere, 0, 0.005, 0.015, 0.025},    {&sphere, 0, -0.005, 0.025, 0.015},
      {&sphere, -0.002, -0.004, 0.024, 0.018}, {&sphere, -0.002, 0.003, 0.017, 0.025},
      {&box, 0, 0.012, 0.008, 0.032},       {&box, 0, -0.015, 0.035, 0.005},
      {&box, -0.002, -0.012, 0.032, 0.010}, {&capsule, 0, -0.01, 0.03, 0.01},
  };
  for (const Through& t : cases) {
    const bool upwards = t.up <= t.down;
    expectSurfaceContacts(fields(MatrixXs::Zero(41, 41), t.base), *t.shape,
                          Transform3s(t.shape->R, Vec3s(0.0061, 0.0117, t.z)),
                          upwards ? Vec3s::UnitZ() : Vec3s(-Vec3s::UnitZ()), upwards ? t.up : t.down,
                          "base " + std::to_string(t.base) + " centre at " + std::to_string(t.z));
  }
}

TEST(HeightFieldContacts, AShapeUnderTheBaseIsApartByItsGapToIt) {
  // Under a sloped field, the nearest of its solid is the base, not a triangle of the surface above it.
  const Case sphere{"sphere", std::make_shared<Sphere>(0.02), Matrix3s::Identity()};
  const Case box{"box tilted", std::make_shared<Box>(0.05, 0.04, 0.03),
                 Eigen::AngleAxis<Scalar>(0.3, Vec3s(1, 2, 0).normalized()).toRotationMatrix()};
  for (const Scalar base : {-0.2, -0.25})  // the field's lowest height, and under it
    for (const auto& hf : fields(gridHeights(&slope), base))
      for (const Case* c : {&sphere, &box})
        for (const Vec3s& ground : {Vec3s(0.01, 0.02, 0), Vec3s(0.0125, 0.0125, 0), Vec3s(0.2, -0.1, 0)})
          for (const Scalar gap : {0.003, 0.03}) {
            const Transform3s tf(c->R, Vec3s(ground[0], ground[1], base - gap) - farthest(*c, Vec3s::UnitZ()));
            const std::string where = c->name + (hf->getNodeType() == HF_AABB ? " (AABB)" : " (OBBRSS)") +
                                      " base " + std::to_string(base) + " gap " + std::to_string(gap);
            for (const bool field_first : {true, false}) {
              DistanceRequest request;
              DistanceResult result;
              const Scalar d = field_first ? distance(hf.get(), Transform3s(), c->shape.get(), tf, request, result)
                                           : distance(c->shape.get(), tf, hf.get(), Transform3s(), request, result);
              EXPECT_NEAR(d, gap, 1e-9) << where;
              EXPECT_LE((result.normal - (field_first ? -1 : 1) * Vec3s::UnitZ()).norm(), 1e-9) << where;
            }
          }
}

/// How far the shape placed by tf must move along the unit direction u to leave `solid` (halving on whether
/// they meet, up to `most`).
Scalar leaving(const CollisionGeometry& solid, const ShapeBase& shape, const Transform3s& tf, const Vec3s& u,
               Scalar most) {
  auto meet = [&](Scalar s) {
    CollisionRequest request;
    CollisionResult result;
    const Transform3s moved(tf.getRotation(), tf.getTranslation() + s * u);
    return collide(&solid, Transform3s(), &shape, moved, request, result) > 0;
  };
  Scalar low = 0, high = most;
  while (low + 1e-10 < high) (meet((low + high) / 2) ? low : high) = (low + high) / 2;
  return high;
}

/// Checks that no contact of the case's shape with the field, in either argument order, is deeper than the
/// shape must move along the contact's normal to leave `solid` (each distinct normal found once), and that
/// `distance` agrees with the deepest.
void expectNoDeeperThanLeaving(const CollisionGeometry& field, const CollisionGeometry& solid, const Case& c,
                                 const Transform3s& tf, const std::string& where) {
  CollisionRequest request;
  request.num_max_contacts = 100000;
  std::vector<std::pair<Vec3s, Scalar>> along;  // the distinct normals and how far along each
  Scalar deepest = -1;
  for (const bool field_first : {true, false}) {
    CollisionResult result;
    const std::size_t n = field_first ? collide(&field, Transform3s(), c.shape.get(), tf, request, result)
                                      : collide(c.shape.get(), tf, &field, Transform3s(), request, result);
    EXPECT_GT(n, 0u) << where;
    deepest = -1;
    for (const Contact& contact : result.getContacts()) {
      const Vec3s up = field_first ? contact.normal : Vec3s(-contact.normal);
      auto known = std::find_if(along.begin(), along.end(), [&](const auto& a) { return (a.first - up).norm() < 1e-12; });
      if (known == along.end()) known = along.insert(along.end(), {up, leaving(solid, *c.shape, tf, up, 1.)});
      EXPECT_LE(contact.penetration_depth, known->second + kTol) << where << ", normal " << up.transpose();
      deepest = std::max(deepest, contact.penetration_depth);
    }
  }
  DistanceRequest drequest;
  DistanceResult dresult;
  EXPECT_NEAR(distance(&field, Transform3s(), c.shape.get(), tf, drequest, dresult), -deepest, 1e-9) << where;
}

/// A field's surface by name.
struct Surface {
  const char* name;
  Scalar (*z)(Scalar, Scalar);
};

/// Each shape sunk by each sink under each foot on each field (its solid down to -1), checked by
/// expectNoDeeperThanLeaving against the field itself.
void expectSunkNoDeeperThanLeaving(const std::vector<Surface>& kinds, const std::vector<Case>& cases,
                                   const std::vector<Vec3s>& feet, const std::vector<Scalar>& sinks) {
  for (const Surface& kind : kinds)
    for (const auto& hf : fields(gridHeights(kind.z), -1.))
      for (const Case& c : cases)
        for (const Vec3s& ground : feet)
          for (const Scalar sink : sinks) {
            const Transform3s tf(c.R, Vec3s(ground[0], ground[1], kind.z(ground[0], ground[1]) - sink) -
                                          farthest(c, -Vec3s::UnitZ()));
            expectNoDeeperThanLeaving(*hf, *hf, c, tf,
                                      std::string(kind.name) + " " + c.name +
                                          (hf->getNodeType() == HF_AABB ? " (AABB)" : " (OBBRSS)") + " at (" +
                                          std::to_string(ground[0]) + ", " + std::to_string(ground[1]) +
                                          ") sunk " + std::to_string(sink));
          }
}

/// A pyramid of four planar faces: its surface is the same at any resolution and its solid is convex.
Scalar pyramid(Scalar x, Scalar y) { return -0.4 * std::abs(x) - 0.25 * std::abs(y); }

TEST(HeightFieldContacts, LargeShapesOnAFineFieldReachNoDeeperThanIntoItsSolid) {
  // Shapes of 20 to 40 cm sunk near the apex, on cells of 2.5 cm and of 3 mm (a reach along a face's normal
  // across a hundred cells and more): no contact is deeper than the shape must move along its normal to leave
  // the solid (the hull of its corners), and `distance` agrees with the deepest.
  auto points = std::make_shared<std::vector<Vec3s>>();
  for (const Scalar x : {-0.5, 0., 0.5})
    for (const Scalar y : {-0.5, 0., 0.5}) points->push_back(Vec3s(x, y, pyramid(x, y)));
  for (const Scalar x : {-0.5, 0.5})
    for (const Scalar y : {-0.5, 0.5}) points->push_back(Vec3s(x, y, -1));
  const Convex<Triangle> solid(points, static_cast<unsigned>(points->size()), std::make_shared<std::vector<Triangle>>(),
                               0u);
  const Matrix3s I = Matrix3s::Identity();
  const Matrix3s tilted = Eigen::AngleAxis<Scalar>(0.3, Vec3s(1, 2, 0).normalized()).toRotationMatrix();
  const std::vector<Case> large = {
      {"box", std::make_shared<Box>(0.4, 0.3, 0.1), I},
      {"box tilted", std::make_shared<Box>(0.4, 0.3, 0.1), tilted},
      {"sphere", std::make_shared<Sphere>(0.2), I},
      {"capsule tilted", std::make_shared<Capsule>(0.05, 0.4), tilted},
      {"cylinder tilted", std::make_shared<Cylinder>(0.2, 0.1), tilted},
  };
  for (const int n : {41, 321}) {
    MatrixXs heights(n, n);
    const Scalar h = 1. / (n - 1);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) heights(i, j) = pyramid(-0.5 + h * j, 0.5 - h * i);
    for (const auto& hf : fields(heights, -1.))
      for (const Case& c : large)
        for (const Vec3s& ground : {Vec3s(0, 0, 0), Vec3s(0.07, -0.05, 0)})
          for (const Scalar sink : {0.01, 0.03}) {
            const Transform3s tf(c.R, Vec3s(ground[0], ground[1], pyramid(ground[0], ground[1]) - sink) -
                                          farthest(c, -Vec3s::UnitZ()));
            const std::string where = c.name + (hf->getNodeType() == HF_AABB ? " (AABB)" : " (OBBRSS)") + " on " +
                                      std::to_string(n) + " x " + std::to_string(n) + " at (" +
                                      std::to_string(ground[0]) + ", " + std::to_string(ground[1]) + ") sunk " +
                                      std::to_string(sink);
            expectNoDeeperThanLeaving(*hf, solid, c, tf, where);
          }
  }
}

/// Single folds of the surface: ridges and valleys along a grid line (x = 0) and along the cells' diagonals
/// (x + y = 0).
Scalar ridgeOnLine(Scalar x, Scalar) { return -0.3 * std::abs(x); }
Scalar valleyOnLine(Scalar x, Scalar) { return 0.3 * std::abs(x); }
Scalar ridgeOnDiagonal(Scalar x, Scalar y) { return -0.25 * std::abs(x + y); }
Scalar valleyOnDiagonal(Scalar x, Scalar y) { return 0.25 * std::abs(x + y); }

TEST(HeightFieldContacts, OverAFoldNoContactIsDeeperThanTheShapeMustMoveAlongItsNormal) {
  // Shapes that are not round (or not wholly) sunk across a ridge or a valley, down to a cell's size: no
  // contact is deeper than the shape must move along its normal to leave the field, and `distance` agrees
  // with the deepest.
  const std::vector<Surface> kinds = {{"ridge on a grid line", &ridgeOnLine},
                                      {"valley on a grid line", &valleyOnLine},
                                      {"ridge on the diagonals", &ridgeOnDiagonal},
                                      {"valley on the diagonals", &valleyOnDiagonal}};
  const Matrix3s I = Matrix3s::Identity();
  const Matrix3s lying = Eigen::AngleAxis<Scalar>(M_PI / 2, Vec3s::UnitY()).toRotationMatrix();
  const Matrix3s tilted = Eigen::AngleAxis<Scalar>(0.3, Vec3s(1, 2, 0).normalized()).toRotationMatrix();
  const std::vector<Case> shapes = {
      {"box", std::make_shared<Box>(0.12, 0.08, 0.04), I},
      {"box tilted", std::make_shared<Box>(0.12, 0.08, 0.04), tilted},
      {"capsule lying", std::make_shared<Capsule>(0.02, 0.1), lying},
      {"cylinder", std::make_shared<Cylinder>(0.04, 0.04), I},
      {"cylinder tilted", std::make_shared<Cylinder>(0.04, 0.04), tilted},
      {"octahedron", octahedron(0.04), tilted},
  };
  // On the fold, and beside it by a little and by half a shape.
  const std::vector<Vec3s> feet = {Vec3s(0.0061, -0.0061, 0), Vec3s(0.013, 0.0041, 0), Vec3s(-0.04, 0.011, 0)};
  expectSunkNoDeeperThanLeaving(kinds, shapes, feet, {0.004, 0.012, 0.025});
}

TEST(HeightFieldContacts, OnCurvedFieldsNoContactIsDeeperThanTheShapeMustMoveAlongItsNormal) {
  // Shapes sunk over ridges and valley folds, down to a cell's size: whichever way each cell's contact got its
  // normal (the solver's own, or the surface's), its depth is not more than the shape must move along the
  // normal to leave the field (halving on whether it still meets the field at all); a cell whose wall the
  // shape only touches answers with no depth, so `distance` (whose walk may pass it by) agrees.
  const std::vector<Surface> kinds = {{"dome", &dome}, {"saddle", &saddle}, {"waves", &waves}};
  const std::vector<Vec3s> feet = {Vec3s(0.0125, 0.0125, 0), Vec3s(-0.1611, 0.2033, 0), Vec3s(0.2372, -0.1049, 0),
                                   Vec3s(0.1, 0.013, 0)};
  expectSunkNoDeeperThanLeaving(kinds, shapes(), feet, {0.002, 0.01, 0.025});
}

TEST(HeightFieldContacts, SeveralContactsWithAMarginKeepTheDeepestAndTheSurfacesNormals) {
  // An 81 x 41 field over 2 m x 1 m, a slope 0.25 + 0.2 x up to x = 0 and level beyond: a capsule lying across
  // the slope 0.5 mm deep, where the first contacts met within a margin were the cells' beside, slanted at
  // their edges, and the deepest was left out. A 2 cm sphere resting on flat ground of 2.5 cm cells inside a
  // cell and on a grid corner: one contact, not one per cell about it. Every contact takes the surface's
  // normal and depth, the one contact first.
  MatrixXs terrace(41, 81);
  for (int i = 0; i < 41; ++i)
    for (int j = 0; j < 81; ++j) terrace(i, j) = 0.25 + 0.2 * std::min(0.0, -1 + 0.025 * j);
  const Vec3s slope_up = Vec3s(-0.2, 0, 1).normalized();
  const Matrix3s across = Eigen::AngleAxis<Scalar>(M_PI / 2, Vec3s::UnitX()).toRotationMatrix();
  const Case capsule{"capsule", std::make_shared<Capsule>(0.02, 0.06), across};
  const Case sphere{"sphere", std::make_shared<Sphere>(0.02), Matrix3s::Identity()};
  struct SetCase {
    const char* name;
    std::shared_ptr<CollisionGeometry> field;
    Case shape;
    Transform3s tf;
    Vec3s up;
    Scalar depth;
    std::size_t most;  // contacts at most
  };
  const Vec3s on_slope(-0.2375, -0.1125, 0.25 + 0.2 * -0.2375);
  const auto flat_field = std::make_shared<HeightField<OBBRSS>>(1., 1., gridHeights(&flat), -0.2);
  const SetCase cases[] = {
      {"capsule on the slope", std::make_shared<HeightField<OBBRSS>>(2., 1., terrace, -0.05), capsule,
       sunk(capsule, on_slope, slope_up, 0.0005), slope_up, 0.0005, 64},
      {"capsule on the slope (AABB)", std::make_shared<HeightField<AABB>>(2., 1., terrace, -0.05), capsule,
       sunk(capsule, on_slope, slope_up, 0.0005), slope_up, 0.0005, 64},
      {"sphere in a cell", flat_field, sphere, Transform3s(Vec3s(0.01, 0.003, 0.02 - 1e-6)), Vec3s::UnitZ(), 1e-6, 1},
      {"sphere on a corner", flat_field, sphere, Transform3s(Vec3s(0, 0, 0.02 - 1e-6)), Vec3s::UnitZ(), 1e-6, 1},
  };
  for (const SetCase& c : cases)
    for (const Scalar margin : {0.0, 0.005})
      for (const std::size_t asked : {std::size_t(4), std::size_t(64)}) {
        const std::string where = std::string(c.name) + ", " + std::to_string(asked) + " asked within " +
                                  std::to_string(margin);
        CollisionRequest request;
        request.security_margin = margin;
        CollisionResult one;
        collide(c.field.get(), Transform3s(), c.shape.shape.get(), c.tf, request, one);
        request.num_max_contacts = asked;
        CollisionResult result;
        collide(c.field.get(), Transform3s(), c.shape.shape.get(), c.tf, request, result);
        ASSERT_TRUE(one.isCollision() && result.isCollision()) << where;
        EXPECT_NEAR(one.getContact(0).penetration_depth, c.depth, kTol) << where;
        EXPECT_LE(result.numContacts(), std::min(asked, c.most)) << where;
        EXPECT_EQ(result.getContact(0).pos, one.getContact(0).pos) << where;
        for (const Contact& contact : result.getContacts()) {
          EXPECT_LE((contact.normal - c.up).norm(), kTol) << where;
          EXPECT_NEAR(contact.penetration_depth, c.depth, kTol) << where;
        }
      }
}

TEST(HeightFieldContacts, DistanceIsTheDepthOfASunkShapeAndTheGapAboveFlatGround) {
  // 401 x 401 heights over 2 m x 2 m: a 1.4 m box sunk into rough heights 0.3 + 0.01 U(-1, 1) (its distance
  // is minus the one contact's depth, in both argument orders), and boxes 1 cm above flat ground and above a
  // roof of four planes whose peak lies under them (the nearest points make a face, and one point).
  const int n = 401;
  std::mt19937 rng(3);
  std::uniform_real_distribution<Scalar> noise(-1, 1);
  MatrixXs rough(n, n), level = MatrixXs::Zero(n, n), roof(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      rough(i, j) = 0.3 + 0.01 * noise(rng);
      roof(i, j) = -0.3 * std::abs(-1 + 0.005 * j) - 0.3 * std::abs(1 - 0.005 * i);
    }
  const Box big(1.4, 1.4, 0.2);
  const Transform3s sunk_tf(Vec3s(0, 0, 0.36));
  for (const auto& field : {std::shared_ptr<CollisionGeometry>(std::make_shared<HeightField<OBBRSS>>(2., 2., rough, -1.)),
                            std::shared_ptr<CollisionGeometry>(std::make_shared<HeightField<AABB>>(2., 2., rough, -1.))})
    for (const bool field_first : {true, false}) {
      const CollisionGeometry* g1 = field_first ? field.get() : &big;
      const CollisionGeometry* g2 = field_first ? static_cast<const CollisionGeometry*>(&big) : field.get();
      const Transform3s tf1 = field_first ? Transform3s() : sunk_tf, tf2 = field_first ? sunk_tf : Transform3s();
      CollisionRequest request;
      CollisionResult result;
      ASSERT_TRUE(collide(g1, tf1, g2, tf2, request, result));
      EXPECT_GT(result.getContact(0).penetration_depth, 0.04);
      DistanceRequest drequest;
      DistanceResult dresult;
      EXPECT_EQ(distance(g1, tf1, g2, tf2, drequest, dresult), -result.getContact(0).penetration_depth);
      EXPECT_EQ(dresult.normal, result.getContact(0).normal);
    }
  // The peak of the roof lies under each box's sole too: 1 cm apart, straight up.
  const HeightField<OBBRSS> flat_field(2., 2., level, -1.), roof_field(2., 2., roof, -1.);
  for (const HeightField<OBBRSS>* field : {&flat_field, &roof_field})
    for (const Scalar side : {0.1, 0.4, 1.4})
      for (const Vec3s& centre : {Vec3s(0, 0, 0.11), Vec3s(0.013, 0.007, 0.11)}) {
        const std::string where = std::string(field == &flat_field ? "flat" : "roof") + ", side " + std::to_string(side);
        const Box box(side, side, 0.2);
        DistanceRequest request;
        DistanceResult result;
        EXPECT_NEAR(distance(field, Transform3s(), &box, Transform3s(centre), request, result), 0.01, 1e-12) << where;
        EXPECT_LE((result.normal - Vec3s::UnitZ()).norm(), 1e-9) << where;
      }
}

}  // namespace height_field_contacts_tests
