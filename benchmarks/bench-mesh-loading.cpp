// Reading a mesh file of 10 000 triangles (binary STL, a closed tessellated sphere written here) into
// vertices and triangles, shared corners merged.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "ostrel/mesh/load-mesh.hpp"

namespace {

// A UV sphere of `rings` x `sectors` quads split in two triangles (the pole quads degenerate into one
// triangle each): 2 * sectors * (rings - 1) triangles.
std::string writeSphereStl(int rings, int sectors, std::uint32_t& count) {
  const std::string path = "/tmp/bench-mesh-loading-sphere.stl";
  // Ring 0 is the pole at z = 1 and ring `rings` the pole at z = -1. Sector `sectors` comes back
  // round to sector 0.
  auto vertex = [&](int r, int s) {
    const double theta = M_PI * r / rings, phi = 2 * M_PI * s / sectors;
    return Eigen::Vector3f(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
  };
  std::ofstream out(path.c_str(), std::ios::binary);
  char header[80] = {0};
  out.write(header, 80);
  count = 0;
  // The number of facets is not known yet: a zero holds its place at byte 80 and is overwritten
  // once all facets are out.
  const std::streampos count_position = out.tellp();
  out.write(reinterpret_cast<const char*>(&count), 4);
  // A facet takes 50 bytes: 12 for the normal, 36 for the corners and 2 for the attributes. The
  // fields are written one by one because a struct of them would normally be padded to 52. For 10
  // 000 facets the file has 80 + 4 + 500 000 = 500 084 bytes.
  auto facet = [&](const Eigen::Vector3f& a, const Eigen::Vector3f& b, const Eigen::Vector3f& c) {
    const Eigen::Vector3f n = (b - a).cross(c - a).normalized();
    out.write(reinterpret_cast<const char*>(n.data()), 12);
    out.write(reinterpret_cast<const char*>(a.data()), 12);
    out.write(reinterpret_cast<const char*>(b.data()), 12);
    out.write(reinterpret_cast<const char*>(c.data()), 12);
    const std::uint16_t attributes = 0;
    out.write(reinterpret_cast<const char*>(&attributes), 2);
    ++count;
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < sectors; ++s) {
      // At r = 0 the corners a and c of this triangle are both the pole, so it is left out; in the
      // last ring the same holds for b and c of the other one. Both windings turn the normal
      // outwards.
      if (r > 0) facet(vertex(r, s), vertex(r + 1, s), vertex(r, s + 1));
      if (r + 1 < rings) facet(vertex(r, s + 1), vertex(r + 1, s), vertex(r + 1, s + 1));
    }
  // The stream is closed when the function returns, so the corrected count is on file before the
  // caller opens the path.
  out.seekp(count_position);
  out.write(reinterpret_cast<const char*>(&count), 4);
  return path;
}

void BM_LoadStl10kTriangles(benchmark::State& state) {
  std::uint32_t count = 0;
  const std::string path = writeSphereStl(51, 100, count);  // 2 * 100 * 50 = 10 000 triangles
  std::size_t triangles = 0, vertices = 0;
  for (auto _ : state) {
    const ostrel::MeshGeometry mesh = ostrel::loadMesh(path, ostrel::Vec3s(0.5, 1, 2));
    // The mesh dies with each iteration, so its sizes are copied out for the counters, which
    // report those of the last load.
    triangles = mesh.triangles.size();
    vertices = mesh.vertices.size();
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.counters["triangles_in_file"] = count;
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["vertices"] = static_cast<double>(vertices);
  // The library may call this function several times while it settles the number of iterations;
  // each call writes the file anew and removes it here.
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadStl10kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
