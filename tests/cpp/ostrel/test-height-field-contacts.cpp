// Height fields against shapes: contacts come from the field's surface (and its border walls), with the
// depth of the shape below the surface, whichever cell the shape sits in and however deep, for both
// volume kinds and both argument orders; `distance` agrees with `collide`.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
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
  // The three-argument form's base is 0: heights of -0.1 lower it to -0.1, and contacts come from the top.
  const HeightField<BV> hf(1., 1., MatrixXs::Constant(11, 11, -0.1));
  EXPECT_EQ(hf.getMinHeight(), -0.1) << label;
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
  HeightField<BV> raised(1., 1., MatrixXs::Constant(3, 3, 0.2), 0.);
  raised.updateHeights(MatrixXs::Constant(3, 3, -0.3));
  EXPECT_EQ(raised.getMinHeight(), -0.3) << label;
}

TEST(HeightFieldContacts, HeightsBelowTheBaseLowerIt) {
  expectSlabTop<OBBRSS>("OBBRSS");
  expectSlabTop<AABB>("AABB");
}

}  // namespace height_field_contacts_tests
