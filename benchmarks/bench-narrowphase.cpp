// Narrow phase: collision and distance of convex polytopes, boxes, a sphere and a capsule, meshes, and
// shapes on a height field.
// When libccd is found at configure time (HAVE_LIBCCD), the same polytope pairs also run through its GJK.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/hfield/height-field.hpp"

#ifdef HAVE_LIBCCD
#include <ccd/ccd.h>
#endif

namespace {

using namespace ostrel;

/// n points on a unit sphere, jittered: every point is a vertex of the hull.
std::shared_ptr<Convex<Triangle>> polytope(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<Scalar> g;
  auto points = std::make_shared<std::vector<Vec3s>>();
  for (int i = 0; i < n; ++i) points->push_back(Vec3s(g(rng), g(rng), g(rng)).normalized());
  return std::make_shared<Convex<Triangle>>(points, unsigned(n), std::make_shared<std::vector<Triangle>>(), 0u);
}

/// The same points with their hull's faces (every triple whose plane has all points on one side, oriented
/// outwards), so that supports climb the vertex graph from their hint.
std::shared_ptr<Convex<Triangle>> polytopeWithFaces(int n, unsigned seed) {
  const auto cloud = polytope(n, seed);
  const std::vector<Vec3s>& P = *cloud->points;
  auto faces = std::make_shared<std::vector<Triangle>>();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k) {
        const Vec3s normal = (P[j] - P[i]).cross(P[k] - P[i]);
        bool above = false, below = false;
        for (const Vec3s& q : P) {
          const Scalar side = normal.dot(q - P[i]);
          above |= side > 1e-12;
          below |= side < -1e-12;
        }
        if (above && below) continue;
        if (above)
          faces->emplace_back(i, k, j);
        else
          faces->emplace_back(i, j, k);
      }
  return std::make_shared<Convex<Triangle>>(cloud->points, unsigned(n), faces, unsigned(faces->size()));
}

/// A UV sphere mesh of 2·rings·sectors triangles.
std::shared_ptr<BVHModel<OBBRSS>> sphereMesh(int rings, int sectors, Scalar radius) {
  auto model = std::make_shared<BVHModel<OBBRSS>>();
  std::vector<Vec3s> v;
  std::vector<Triangle> t;
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j < sectors; ++j) {
      const Scalar th = M_PI * i / rings, ph = 2 * M_PI * j / sectors;
      v.emplace_back(radius * std::sin(th) * std::cos(ph), radius * std::sin(th) * std::sin(ph),
                     radius * std::cos(th));
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sectors; ++j) {
      const unsigned a = i * sectors + j, b = i * sectors + (j + 1) % sectors;
      t.emplace_back(a, b, b + sectors);
      t.emplace_back(a, b + sectors, a + sectors);
    }
  model->beginModel();
  model->addSubModel(v, t);
  model->endModel();
  return model;
}

/// Placements of the second object: a fixed set of rotations at the given distance of centres.
std::vector<Transform3s> placements(Scalar centre_distance) {
  std::vector<Transform3s> tfs;
  std::srand(1);
  for (int i = 0; i < 64; ++i) {
    Transform3s tf = Transform3s::Random();
    tf.setTranslation(tf.getTranslation().normalized() * centre_distance);
    tfs.push_back(tf);
  }
  return tfs;
}

void runDistance(benchmark::State& state, const CollisionGeometry& a, const CollisionGeometry& b, Scalar gap) {
  const std::vector<Transform3s> tfs = placements(gap);
  const ComputeDistance f(&a, &b);
  DistanceRequest request;
  DistanceResult result;
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f(Transform3s(), tfs[k++ & 63], request, result));
  }
}

/// Collision of b placed by each of tfs in turn against a, one contact asked, within a security margin.
void runCollisionAt(benchmark::State& state, const CollisionGeometry& a, const CollisionGeometry& b,
                    const std::vector<Transform3s>& tfs, Scalar margin) {
  const ComputeCollision f(&a, &b);
  CollisionRequest request;
  request.security_margin = margin;
  CollisionResult result;
  std::size_t k = 0;
  for (auto _ : state) {
    result.clear();
    benchmark::DoNotOptimize(f(Transform3s(), tfs[k++ & 63], request, result));
  }
}
void runCollision(benchmark::State& state, const CollisionGeometry& a, const CollisionGeometry& b, Scalar gap) {
  runCollisionAt(state, a, b, placements(gap), 0);
}

/// The rotations of `placements`, each centre of b moved along its direction until b lies `gap` from a
/// (a nearly round solid about the origin within the unit ball, b smaller than it: from 2 away, a few steps
/// by the distance's error settle it).
std::vector<Transform3s> placementsApart(const CollisionGeometry& a, const CollisionGeometry& b, Scalar gap) {
  std::vector<Transform3s> tfs = placements(1);
  const ComputeDistance f(&a, &b);
  for (Transform3s& tf : tfs) {
    const Vec3s u = tf.getTranslation().normalized();
    Scalar centre = 2;
    for (int step = 0; step < 20; ++step) {
      tf.setTranslation(u * centre);
      DistanceRequest request;
      DistanceResult result;
      const Scalar error = gap - f(Transform3s(), tf, request, result);
      if (std::abs(error) < 1e-12) break;
      centre += error;
    }
  }
  return tfs;
}

const Convex<Triangle>& poly(int k) {
  static const auto a = polytope(100, 1), b = polytope(100, 2);
  return k == 0 ? *a : *b;
}
const Convex<Triangle>& polyWithFaces(int k) {
  static const auto a = polytopeWithFaces(100, 1), b = polytopeWithFaces(100, 2);
  return k == 0 ? *a : *b;
}
const BVHModel<OBBRSS>& mesh(int k) {
  // 2 × 70 × 72 = 10 080 triangles each.
  static const auto a = sphereMesh(70, 72, 1), b = sphereMesh(70, 72, 0.8);
  return k == 0 ? *a : *b;
}

void BM_ConvexDistance(benchmark::State& s) { runDistance(s, poly(0), poly(1), 2.5); }
void BM_ConvexCollisionApart(benchmark::State& s) { runCollision(s, poly(0), poly(1), 2.5); }
void BM_ConvexCollisionOverlap(benchmark::State& s) { runCollision(s, poly(0), poly(1), 1.5); }
void BM_ConvexWithFacesDistance(benchmark::State& s) { runDistance(s, polyWithFaces(0), polyWithFaces(1), 2.5); }
void BM_ConvexWithFacesCollisionOverlap(benchmark::State& s) {
  runCollision(s, polyWithFaces(0), polyWithFaces(1), 1.5);
}
void BM_BoxBoxCollision(benchmark::State& s) {
  static const Box a(1, 2, 3), b(1.5, 1, 0.5);
  runCollision(s, a, b, 1.5);
}
void BM_BoxBoxDistance(benchmark::State& s) {
  static const Box a(1, 2, 3), b(1.5, 1, 0.5);
  runDistance(s, a, b, 4);
}
void BM_SphereCapsuleCollision(benchmark::State& s) {
  static const Sphere a(0.5);
  static const Capsule b(0.3, 1);
  runCollision(s, a, b, 0.9);
}
void BM_SphereCapsuleDistance(benchmark::State& s) {
  static const Sphere a(0.5);
  static const Capsule b(0.3, 1);
  runDistance(s, a, b, 2);
}
// Curved pairs overlapping: EPA over supports that are not polytope vertices.
void BM_SphereCylinderCollision(benchmark::State& s) {
  static const Sphere a(0.5);
  static const Cylinder b(0.6, 1.5);
  runCollision(s, a, b, 0.6);
}
void BM_CapsuleCylinderCollision(benchmark::State& s) {
  static const Capsule a(0.3, 1);
  static const Cylinder b(0.6, 1.5);
  runCollision(s, a, b, 0.7);
}
void BM_CylinderConeCollision(benchmark::State& s) {
  static const Cylinder a(0.5, 1);
  static const Cone b(0.6, 1.5);
  runCollision(s, a, b, 0.7);
}
void BM_EllipsoidEllipsoidCollision(benchmark::State& s) {
  static const Ellipsoid a(1, 0.5, 0.3), b(0.8, 0.6, 0.4);
  runCollision(s, a, b, 0.8);
}
void BM_MeshMeshCollision(benchmark::State& s) { runCollision(s, mesh(0), mesh(1), 1.7); }
void BM_MeshMeshDistance(benchmark::State& s) { runDistance(s, mesh(0), mesh(1), 2.5); }
void BM_MeshBoxCollision(benchmark::State& s) {
  static const Box b(0.4, 0.4, 0.4);
  runCollision(s, mesh(0), b, 1.1);
}
// A mesh with a security margin of 0.1 (a user's safety distance): a box, a sphere and a capsule 0.05 apart
// from it, within the margin, one contact asked (the nearest triangle's).
constexpr Scalar kMargin = 0.1;
void BM_MeshBoxApartWithinMargin(benchmark::State& s) {
  static const Box b(0.4, 0.4, 0.4);
  static const std::vector<Transform3s> tfs = placementsApart(mesh(0), b, kMargin / 2);
  runCollisionAt(s, mesh(0), b, tfs, kMargin);
}
void BM_MeshSphereApartWithinMargin(benchmark::State& s) {
  static const Sphere b(0.2);
  static const std::vector<Transform3s> tfs = placementsApart(mesh(0), b, kMargin / 2);
  runCollisionAt(s, mesh(0), b, tfs, kMargin);
}
void BM_MeshCapsuleApartWithinMargin(benchmark::State& s) {
  static const Capsule b(0.1, 0.4);
  static const std::vector<Transform3s> tfs = placementsApart(mesh(0), b, kMargin / 2);
  runCollisionAt(s, mesh(0), b, tfs, kMargin);
}
void BM_MeshBoxDistance(benchmark::State& s) {
  static const Box b(0.4, 0.4, 0.4);
  runDistance(s, mesh(0), b, 2);
}

/// A terrain of 2.5 cm cells over 1 m² (41 × 41 heights), a gentle swell of ±2 cm; its solid reaches 0.2 m down.
const HeightField<OBBRSS>& terrain() {
  static const HeightField<OBBRSS> field = [] {
    MatrixXs heights(41, 41);
    for (int i = 0; i < 41; ++i)
      for (int j = 0; j < 41; ++j) heights(i, j) = 0.02 * std::sin(0.3 * i) * std::cos(0.2 * j);
    return HeightField<OBBRSS>(1, 1, heights, -0.2);
  }();
  return field;
}
/// 64 placements over the terrain's middle, the centre `height` above the swell's crests.
std::vector<Transform3s> overTerrain(Scalar height) {
  std::vector<Transform3s> tfs;
  std::mt19937 rng(5);
  std::uniform_real_distribution<Scalar> u(-0.3, 0.3);
  for (int i = 0; i < 64; ++i) tfs.emplace_back(Vec3s(u(rng), u(rng), 0.02 + height));
  return tfs;
}
void runOnTerrain(benchmark::State& state, const ShapeBase& shape, Scalar height, std::size_t contacts,
                  bool distance, Scalar margin = 0) {
  const std::vector<Transform3s> tfs = overTerrain(height);
  const ComputeCollision collide(&terrain(), &shape);
  const ComputeDistance measure(&terrain(), &shape);
  CollisionRequest request;
  request.num_max_contacts = contacts;
  request.security_margin = margin;
  CollisionResult result;
  DistanceRequest drequest;
  DistanceResult dresult;
  std::size_t k = 0;
  for (auto _ : state) {
    if (distance) {
      benchmark::DoNotOptimize(measure(Transform3s(), tfs[k++ & 63], drequest, dresult));
    } else {
      result.clear();
      benchmark::DoNotOptimize(collide(Transform3s(), tfs[k++ & 63], request, result));
    }
  }
}
// A 2 cm sphere whose centre lies 1.5 cm above the swell's crests (sunk up to 5 mm near them, apart
// elsewhere), at the crests' height (sunk up to 2 cm), and 7 cm above them (distance, 5 cm at least); a box
// foot of 10 × 10 × 4 cm whose centre lies 1 cm above the crests (its sole sunk up to 1 cm), every contact asked for.
void BM_HeightFieldSphereResting(benchmark::State& s) {
  static const Sphere sphere(0.02);
  runOnTerrain(s, sphere, 0.015, 1, false);
}
void BM_HeightFieldSphereSunk(benchmark::State& s) {
  static const Sphere sphere(0.02);
  runOnTerrain(s, sphere, 0.0, 1, false);
}
void BM_HeightFieldBoxFootContacts(benchmark::State& s) {
  static const Box box(0.1, 0.1, 0.04);
  runOnTerrain(s, box, 0.01, 100, false);
}
void BM_HeightFieldSphereDistance(benchmark::State& s) {
  static const Sphere sphere(0.02);
  runOnTerrain(s, sphere, 0.07, 1, true);
}
// The box foot with four contacts asked within a 5 mm margin (its sole over the crests sunk up to 1 cm, apart
// elsewhere), and its distance (minus its depth where it is sunk).
void BM_HeightFieldBoxFootFourWithinMargin(benchmark::State& s) {
  static const Box box(0.1, 0.1, 0.04);
  runOnTerrain(s, box, 0.01, 4, false, 0.005);
}
void BM_HeightFieldBoxFootOneContact(benchmark::State& s) {
  static const Box box(0.1, 0.1, 0.04);
  runOnTerrain(s, box, 0.01, 1, false);
}
void BM_HeightFieldBoxFootDistance(benchmark::State& s) {
  static const Box box(0.1, 0.1, 0.04);
  runOnTerrain(s, box, 0.01, 1, true);
}

/// 401 x 401 heights over 2 m x 2 m (5 mm cells), the solid down to -1: rough heights 0.3 + 0.01 U(-1, 1), flat
/// ground at 0, and a roof of four planes (slopes of 0.3) whose peak at the middle is 0.
const HeightField<OBBRSS>& fineField(int kind) {
  static const std::vector<std::unique_ptr<HeightField<OBBRSS>>> fields = [] {
    const int n = 401;
    std::mt19937 rng(11);
    std::uniform_real_distribution<Scalar> u(-1, 1);
    MatrixXs rough(n, n), roof(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        rough(i, j) = 0.3 + 0.01 * u(rng);
        roof(i, j) = -0.3 * std::abs(-1 + 0.005 * j) - 0.3 * std::abs(1 - 0.005 * i);
      }
    std::vector<std::unique_ptr<HeightField<OBBRSS>>> out;
    out.push_back(std::make_unique<HeightField<OBBRSS>>(2, 2, rough, -1));
    out.push_back(std::make_unique<HeightField<OBBRSS>>(2, 2, MatrixXs::Zero(n, n), -1));
    out.push_back(std::make_unique<HeightField<OBBRSS>>(2, 2, roof, -1));
    return out;
  }();
  return *fields[kind];
}
// A 1.4 x 1.4 x 0.2 m box sunk into the rough field (its sole at 0.26, 4 cm under the lowest heights): one
// contact, and the distance, which is minus its depth.
void runSunkInRough(benchmark::State& state, bool distance) {
  static const Box box(1.4, 1.4, 0.2);
  const Transform3s tf(Vec3s(0, 0, 0.36));
  const ComputeCollision collide(&fineField(0), &box);
  const ComputeDistance measure(&fineField(0), &box);
  CollisionRequest request;
  CollisionResult result;
  DistanceRequest drequest;
  DistanceResult dresult;
  for (auto _ : state) {
    if (distance) {
      benchmark::DoNotOptimize(measure(Transform3s(), tf, drequest, dresult));
    } else {
      result.clear();
      benchmark::DoNotOptimize(collide(Transform3s(), tf, request, result));
    }
  }
}
void BM_HeightFieldSunkBoxCollide(benchmark::State& s) { runSunkInRough(s, false); }
void BM_HeightFieldSunkBoxDistance(benchmark::State& s) { runSunkInRough(s, true); }
// Boxes of 0.1, 0.4 and 1.4 m sides, 0.2 m high, 1 cm above flat ground and above the roof's peak, off the grid
// lines (centre at (0.013, 0.007)): the distance, 1 cm either way.
void runBoxAbove(benchmark::State& state, int kind) {
  const Box box(Scalar(state.range(0)) / 10, Scalar(state.range(0)) / 10, 0.2);
  const Transform3s tf(Vec3s(0.013, 0.007, 0.11));
  const ComputeDistance measure(&fineField(kind), &box);
  DistanceRequest request;
  DistanceResult result;
  for (auto _ : state) benchmark::DoNotOptimize(measure(Transform3s(), tf, request, result));
}
void BM_HeightFieldBoxAboveFlat(benchmark::State& s) { runBoxAbove(s, 1); }
void BM_HeightFieldBoxAboveRoof(benchmark::State& s) { runBoxAbove(s, 2); }

/// A 50 × 50 × 10 cm box sunk 1 cm into a flat field of n × n heights over 1 m (2.5 mm cells at 401: 40,000
/// cells under it; 1.7 mm at 601: 90,000, more than the convex block about a shape holds whole), one contact:
/// 64 placements within 20 cm of the middle, turned up to 0.3 rad about z.
void runLargeBoxOnFineField(benchmark::State& state, int n) {
  static std::map<int, std::unique_ptr<HeightField<OBBRSS>>> fields;
  auto& field = fields[n];
  if (!field) field = std::make_unique<HeightField<OBBRSS>>(1, 1, MatrixXs::Zero(n, n), -0.5);
  static const Box box(0.5, 0.5, 0.1);
  std::vector<Transform3s> tfs;
  std::mt19937 rng(11);
  std::uniform_real_distribution<Scalar> u(-0.2, 0.2), yaw(-0.3, 0.3);
  for (int i = 0; i < 64; ++i)
    tfs.emplace_back(Eigen::AngleAxis<Scalar>(yaw(rng), Vec3s::UnitZ()).toRotationMatrix(),
                     Vec3s(u(rng), u(rng), 0.05 - 0.01));
  const ComputeCollision collide(field.get(), &box);
  CollisionRequest request;
  CollisionResult result;
  std::size_t k = 0;
  for (auto _ : state) {
    result.clear();
    benchmark::DoNotOptimize(collide(Transform3s(), tfs[k++ & 63], request, result));
  }
}
void BM_HeightFieldLargeBox401(benchmark::State& s) { runLargeBoxOnFineField(s, 401); }
void BM_HeightFieldLargeBox601(benchmark::State& s) { runLargeBoxOnFineField(s, 601); }

BENCHMARK(BM_ConvexDistance);
BENCHMARK(BM_ConvexCollisionApart);
BENCHMARK(BM_ConvexCollisionOverlap);
BENCHMARK(BM_ConvexWithFacesDistance);
BENCHMARK(BM_ConvexWithFacesCollisionOverlap);
BENCHMARK(BM_BoxBoxCollision);
BENCHMARK(BM_BoxBoxDistance);
BENCHMARK(BM_SphereCapsuleCollision);
BENCHMARK(BM_SphereCapsuleDistance);
BENCHMARK(BM_SphereCylinderCollision);
BENCHMARK(BM_CapsuleCylinderCollision);
BENCHMARK(BM_CylinderConeCollision);
BENCHMARK(BM_EllipsoidEllipsoidCollision);
BENCHMARK(BM_MeshMeshCollision);
BENCHMARK(BM_MeshMeshDistance);
BENCHMARK(BM_MeshBoxCollision);
BENCHMARK(BM_MeshBoxApartWithinMargin);
BENCHMARK(BM_MeshSphereApartWithinMargin);
BENCHMARK(BM_MeshCapsuleApartWithinMargin);
BENCHMARK(BM_MeshBoxDistance);
BENCHMARK(BM_HeightFieldSphereResting);
BENCHMARK(BM_HeightFieldSphereSunk);
BENCHMARK(BM_HeightFieldBoxFootContacts);
BENCHMARK(BM_HeightFieldSphereDistance);
BENCHMARK(BM_HeightFieldBoxFootFourWithinMargin);
BENCHMARK(BM_HeightFieldBoxFootOneContact);
BENCHMARK(BM_HeightFieldBoxFootDistance);
BENCHMARK(BM_HeightFieldSunkBoxCollide);
BENCHMARK(BM_HeightFieldSunkBoxDistance);
BENCHMARK(BM_HeightFieldBoxAboveFlat)->Arg(1)->Arg(4)->Arg(14);
BENCHMARK(BM_HeightFieldBoxAboveRoof)->Arg(1)->Arg(4)->Arg(14);
BENCHMARK(BM_HeightFieldLargeBox401);
BENCHMARK(BM_HeightFieldLargeBox601);

#ifdef HAVE_LIBCCD
// The same polytope pairs through libccd. Its Debian version offers intersection and penetration, not a
// distance: the separated pair is timed with ccdGJKIntersect (a cheaper question than the distance).
struct CcdPolytope {
  const Convex<Triangle>* shape;
  Transform3s tf;
};
void ccdSupport(const void* obj, const ccd_vec3_t* dir, ccd_vec3_t* out) {
  const CcdPolytope& p = *static_cast<const CcdPolytope*>(obj);
  const Vec3s d(dir->v[0], dir->v[1], dir->v[2]);
  int index = 0;
  const Vec3s v = p.tf.transform(p.shape->supportBruteForce(p.tf.getRotation().transpose() * d, index));
  ccdVec3Set(out, v[0], v[1], v[2]);
}
void ccdCenter(const void* obj, ccd_vec3_t* out) {
  const CcdPolytope& p = *static_cast<const CcdPolytope*>(obj);
  const Vec3s c = p.tf.transform(p.shape->center);
  ccdVec3Set(out, c[0], c[1], c[2]);
}
void runCcd(benchmark::State& state, Scalar gap, bool penetration) {
  const std::vector<Transform3s> tfs = placements(gap);
  ccd_t ccd;
  CCD_INIT(&ccd);
  ccd.support1 = ccd.support2 = ccdSupport;
  ccd.center1 = ccd.center2 = ccdCenter;
  ccd.max_iterations = 128;
  CcdPolytope a{&poly(0), Transform3s()}, b{&poly(1), Transform3s()};
  std::size_t k = 0;
  for (auto _ : state) {
    b.tf = tfs[k++ & 63];
    if (penetration) {
      ccd_real_t depth;
      ccd_vec3_t dir, pos;
      benchmark::DoNotOptimize(ccdGJKPenetration(&a, &b, &ccd, &depth, &dir, &pos));
    } else {
      benchmark::DoNotOptimize(ccdGJKIntersect(&a, &b, &ccd));
    }
  }
}
void BM_LibccdConvexIntersectApart(benchmark::State& s) { runCcd(s, 2.5, false); }
void BM_LibccdConvexPenetration(benchmark::State& s) { runCcd(s, 1.5, true); }
BENCHMARK(BM_LibccdConvexIntersectApart);
BENCHMARK(BM_LibccdConvexPenetration);
#endif

}  // namespace

BENCHMARK_MAIN();
