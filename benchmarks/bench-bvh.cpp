// Building the OBBRSS hierarchy of a 100k-triangle mesh, and refitting it after every vertex moved.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ostrel/bvh/bvh-model.hpp"

namespace {

using ostrel::Vec3s;

/// A UV sphere of 2 × rings × sectors triangles (rings = 224, sectors = 224: 100 352 triangles).
struct Sphere {
  std::vector<Vec3s> vertices;
  std::vector<ostrel::Triangle> triangles;
  Sphere(int rings, int sectors) {
    // i includes both ends, giving 225 rows of 224 vertices. A pole is stored once per sector,
    // which keeps the index arithmetic the same for every row.
    for (int i = 0; i <= rings; ++i)
      for (int j = 0; j < sectors; ++j) {
        const double th = M_PI * i / rings, ph = 2 * M_PI * j / sectors;
        vertices.emplace_back(std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th));
      }
    for (int i = 0; i < rings; ++i)
      for (int j = 0; j < sectors; ++j) {
        // The modulo closes each row: at j = 223, b returns to the first vertex of row i. Adding
        // sectors to an index gives the same sector in the next row.
        const unsigned a = i * sectors + j, b = i * sectors + (j + 1) % sectors;
        triangles.emplace_back(a, b, b + sectors);
        triangles.emplace_back(a, b + sectors, a + sectors);
      }
  }
};

const Sphere& mesh() {
  static const Sphere sphere(224, 224);
  return sphere;
}

void BM_BuildOBBRSS(benchmark::State& state) {
  for (auto _ : state) {
    // Constructed inside the loop, so every iteration starts from an empty model, and its
    // destruction is timed too.
    ostrel::BVHModel<ostrel::OBBRSS> model;
    model.beginModel(unsigned(mesh().triangles.size()), unsigned(mesh().vertices.size()));
    model.addSubModel(mesh().vertices, mesh().triangles);
    model.endModel();
    benchmark::DoNotOptimize(model.getNumBVs());
  }
  state.counters["triangles"] = double(mesh().triangles.size());
}
BENCHMARK(BM_BuildOBBRSS)->Unit(benchmark::kMillisecond);

void BM_RefitOBBRSS(benchmark::State& state) {
  ostrel::BVHModel<ostrel::OBBRSS> model;
  model.beginModel();
  model.addSubModel(mesh().vertices, mesh().triangles);
  model.endModel();
  std::vector<Vec3s> moved = mesh().vertices;
  double t = 0;
  for (auto _ : state) {
    t += 0.01;
    // Scales the original vertex by a factor between 0.9 and 1.1, so the deformation does not
    // build up over iterations. Count and order stay those of the built mesh, as the triangles
    // still index them.
    for (std::size_t k = 0; k < moved.size(); ++k) moved[k] = mesh().vertices[k] * (1 + 0.1 * std::sin(t + k));
    model.beginReplaceModel();
    model.replaceSubModel(moved);
    model.endReplaceModel(true, state.range(0) != 0);
    benchmark::DoNotOptimize(model.getBV(0));
  }
}
BENCHMARK(BM_RefitOBBRSS)->Arg(1)->Arg(0)->ArgName("bottomup")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
