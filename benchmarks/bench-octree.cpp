// Octree against a robot-sized mesh: collision and distance between an occupancy map of 100 000 points
// (a floor, a wall and a table top, 2 cm cells) and a forearm-like link mesh of 10 080 triangles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/octree/octree.hpp"

namespace {

using namespace ostrel;

/// A UV ellipsoid mesh of 2·rings·sectors triangles with the given radii.
std::shared_ptr<BVHModel<OBBRSS>> ellipsoidMesh(int rings, int sectors, const Vec3s& radii) {
  auto model = std::make_shared<BVHModel<OBBRSS>>();
  std::vector<Vec3s> v;
  std::vector<Triangle> t;
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j < sectors; ++j) {
      const Scalar th = M_PI * i / rings, ph = 2 * M_PI * j / sectors;
      v.emplace_back(radii[0] * std::sin(th) * std::cos(ph), radii[1] * std::sin(th) * std::sin(ph),
                     radii[2] * std::cos(th));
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

/// 100 000 points as a depth sensor would see a room corner: 60 % on the floor (4 m × 4 m), 20 % on a wall,
/// 20 % on a table top of 1 m × 1 m at 0.7 m.
std::shared_ptr<OcTree> roomOctree() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<Scalar> u(0, 1);
  Matrixx3s points(100000, 3);
  for (Eigen::Index i = 0; i < points.rows(); ++i) {
    if (i < 60000)
      points.row(i) << -2 + 4 * u(rng), -2 + 4 * u(rng), 0.01 * u(rng);
    else if (i < 80000)
      points.row(i) << -2 + 0.01 * u(rng), -2 + 4 * u(rng), 2 * u(rng);
    else
      points.row(i) << u(rng), -0.5 + u(rng), 0.7 + 0.01 * u(rng);
  }
  return makeOctree(points, 0.02);
}

const OcTree& room() {
  static const auto tree = roomOctree();
  return *tree;
}
const BVHModel<OBBRSS>& forearm() {
  static const auto mesh = ellipsoidMesh(70, 72, Vec3s(0.05, 0.05, 0.2));
  return *mesh;
}

/// The forearm tilted by 60° about y over the table, its lowest point `height` above the table's cells
/// (the cells reach z = 0.72); negative heights sink it into the table.
Transform3s overTable(Scalar height) {
  const Matrix3s R = Eigen::AngleAxisd(M_PI / 3, Vec3s::UnitY()).toRotationMatrix();
  // Half the height of the tilted ellipsoid: its support along z.
  const Scalar half_height = std::hypot(0.05 * std::sin(M_PI / 3), 0.2 * std::cos(M_PI / 3));
  return Transform3s(R, Vec3s(0.5, 0.1, 0.72 + height + half_height));
}

void runCollision(benchmark::State& state, Scalar height, std::size_t max_contacts) {
  CollisionRequest request;
  request.num_max_contacts = max_contacts;
  const Transform3s tf = overTable(height);
  std::size_t contacts = 0;
  for (auto _ : state) {
    CollisionResult result;
    contacts = collide(&room(), Transform3s(), &forearm(), tf, request, result);
    benchmark::DoNotOptimize(contacts);
  }
  state.counters["contacts"] = double(contacts);
}

void BM_OctreeMeshCollisionFirstContact(benchmark::State& s) { runCollision(s, -0.03, 1); }
void BM_OctreeMeshCollisionAllContacts(benchmark::State& s) { runCollision(s, -0.03, 100000); }
void BM_OctreeMeshCollisionApart(benchmark::State& s) { runCollision(s, 0.02, 1); }
void BM_OctreeMeshDistance(benchmark::State& s) {
  DistanceRequest request;
  const Transform3s tf = overTable(0.1);
  Scalar d = 0;
  for (auto _ : s) {
    DistanceResult result;
    d = distance(&room(), Transform3s(), &forearm(), tf, request, result);
    benchmark::DoNotOptimize(d);
  }
  s.counters["distance"] = d;
}

BENCHMARK(BM_OctreeMeshCollisionFirstContact)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OctreeMeshCollisionAllContacts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OctreeMeshCollisionApart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OctreeMeshDistance)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
