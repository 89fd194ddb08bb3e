// Support function of a 1000-vertex convex polytope (scan of every vertex, climb from the stored warm
// starts, climb from the previous answer as the narrow phase calls it) and AABB overlap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "ostrel/bv/aabb.hpp"
#include "ostrel/shape/convex.hpp"

using namespace ostrel;

namespace {

/// 1000 points on a sphere (31 rings of 32 and the two poles), with the triangles between the rings.
const Convex<Triangle>& sphere1000() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const Convex<Triangle>* polytope = [] {
    const int rings = 31, segments = 32;
    const Scalar pi = std::acos(Scalar(-1));
    auto points = std::make_shared<std::vector<Vec3s>>();
    points->push_back(Vec3s(0, 0, 1));
    for (int i = 1; i <= rings; ++i)
      for (int j = 0; j < segments; ++j) {
        // Dividing by rings + 1 = 32 keeps rings 1 to 31 strictly between the poles, which are
        // added separately.
        const Scalar theta = pi * i / (rings + 1), phi = 2 * pi * j / segments;
        points->push_back(Vec3s(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)));
      }
    points->push_back(Vec3s(0, 0, -1));
    // Vertex 0 is the north pole, so ring 1 starts at index 1 and ring 2 at 33. The modulo closes
    // a ring: at(1, 32) is at(1, 0).
    const auto at = [&](int ring, int j) { return Triangle::index_type(1 + (ring - 1) * segments + j % segments); };
    // Read after the last push_back, so this is the south pole: 1 + 31 * 32 = 993.
    const Triangle::index_type south = points->size() - 1;
    auto faces = std::make_shared<std::vector<Triangle>>();
    // Each segment gives one triangle at either pole and two for each of the 30 gaps between
    // rings, 32 * 62 = 1984 in all, wound counter-clockwise seen from outside.
    for (int j = 0; j < segments; ++j) {
      faces->emplace_back(0, at(1, j), at(1, j + 1));
      for (int i = 1; i < rings; ++i) {
        faces->emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
        faces->emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
      }
      faces->emplace_back(at(rings, j), south, at(rings, j + 1));
    }
    return new Convex<Triangle>(points, unsigned(points->size()), faces, unsigned(faces->size()));
  }();
  return *polytope;
}

/// Directions turning slowly, as between successive iterations of a distance query.
std::vector<Vec3s> slowlyTurningDirections() {
  std::vector<Vec3s> dirs;
  for (int k = 0; k < 1024; ++k) {
    const Scalar t = 0.01 * k;
    // These vectors are not of unit length, which does not change the vertex lying farthest along
    // them.
    dirs.push_back(Vec3s(std::cos(t), std::sin(t) * std::cos(0.3 * t), std::sin(0.3 * t)));
  }
  return dirs;
}

void SupportScan(benchmark::State& state) {
  const Convex<Triangle>& poly = sphere1000();
  const std::vector<Vec3s> dirs = slowlyTurningDirections();
  std::size_t k = 0;
  int index;
  for (auto _ : state) {
    // The mask wraps k over the 1024 directions without a division.
    benchmark::DoNotOptimize(poly.supportBruteForce(dirs[k++ & 1023], index));
  }
}
BENCHMARK(SupportScan);

void SupportFromStoredWarmStarts(benchmark::State& state) {
  const Convex<Triangle>& poly = sphere1000();
  const std::vector<Vec3s> dirs = slowlyTurningDirections();
  std::size_t k = 0;
  int index;
  for (auto _ : state) {
    benchmark::DoNotOptimize(poly.support(dirs[k++ & 1023], -1, index));
  }
}
BENCHMARK(SupportFromStoredWarmStarts);

void SupportFromPreviousAnswer(benchmark::State& state) {
  const Convex<Triangle>& poly = sphere1000();
  const std::vector<Vec3s> dirs = slowlyTurningDirections();
  std::size_t k = 0;
  // There is no earlier answer for the first call. Afterwards the variable serves as both hint and
  // result, so a climb starts from the vertex found 0.01 earlier in t, except when k wraps to the
  // first direction.
  int index = -1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(poly.support(dirs[k++ & 1023], index, index));
  }
}
BENCHMARK(SupportFromPreviousAnswer);

void AABBOverlap(benchmark::State& state) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<Scalar> u(-1, 1);
  std::vector<AABB> boxes;
  for (int i = 0; i < 1024; ++i) {
    const Vec3s c(u(rng), u(rng), u(rng));
    boxes.emplace_back(c, Vec3s(c + Vec3s::Constant(0.5)));
  }
  std::size_t k = 0;
  for (auto _ : state) {
    // k = 0 pairs boxes 0 and 3, k = 1 pairs 1 and 10. The indices differ by 6k + 3, which is odd,
    // so a box never meets itself.
    benchmark::DoNotOptimize(boxes[k & 1023].overlap(boxes[(k * 7 + 3) & 1023]));
    ++k;
  }
}
BENCHMARK(AABBOverlap);

}  // namespace

BENCHMARK_MAIN();
