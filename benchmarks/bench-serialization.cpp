// Binary archives of a vector of 1000 dense 6x6 matrices through a growable stream buffer and a static
// buffer: save, load, and the round trip; binary save and load of the sample humanoid and of its Data
// (after computeAllTerms), the text archives of both, and the text and binary archives of a UV sphere's BVH
// models (4,720 and 159,200 triangles; the text load against the binary one in benchmarks/README.md).
#include <benchmark/benchmark.h>

#include "velkor/algorithm/compute-all-terms.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/multibody/sample-models.hpp"
#include "velkor/serialization/data.hpp"
#include "velkor/serialization/model.hpp"
#include "velkor/serialization/standard-containers.hpp"
#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/serialization/archive.hpp"
#include "ostrel/serialization/bvh-model.hpp"

namespace vs = velkor::serialization;

namespace {

// The fill constructor draws one random 6x6 matrix and repeats it, so the thousand entries are
// equal. Their coefficients take 1000 × 36 × 8 = 288,000 bytes, before anything the archive adds.
vs::StdVecMatrixXd sampleMatrices() { return vs::StdVecMatrixXd(1000, Eigen::MatrixXd::Random(6, 6)); }

void saveToStreamBuffer(benchmark::State& state) {
  const vs::StdVecMatrixXd matrices = sampleMatrices();
  boost::asio::streambuf buffer;
  for (auto _ : state) {
    skald::saveToBinary(matrices, buffer);
    // Emptied after each save, inside the timed region: otherwise the archives would pile up
    // behind one another and the buffer would grow with the iteration count.
    buffer.consume(buffer.size());
  }
}

// Loading reads the bytes out of a stream buffer, so the archive is written once to a master
// buffer and copied into a working one before each load.
void loadFromStreamBuffer(benchmark::State& state) {
  const vs::StdVecMatrixXd matrices = sampleMatrices();
  boost::asio::streambuf archive;
  skald::saveToBinary(matrices, archive);
  const std::size_t n = archive.size();
  boost::asio::streambuf buffer;
  vs::StdVecMatrixXd loaded;
  for (auto _ : state) {
    // The clock stops while the working buffer is refilled, so that the copy of the archive is not
    // counted as load time.
    state.PauseTiming();
    // Drops whatever the previous load left unread; the next load must find the start of an
    // archive first.
    buffer.consume(buffer.size());
    // Reading through data() does not consume the master archive, so the same n bytes can be
    // copied again on the next iteration.
    buffer.sputn(static_cast<const char*>(archive.data().data()), static_cast<std::streamsize>(n));
    state.ResumeTiming();
    skald::loadFromBinary(loaded, buffer);
  }
}

// Nothing here empties the buffer between iterations, unlike in the stream buffer benchmarks, so
// the loop relies on each save replacing the one before. The 288,000 bytes of coefficients fit in
// the 1 << 20 = 1,048,576 bytes reserved; a larger sample needs a larger buffer.
void roundTripStaticBuffer(benchmark::State& state) {
  const vs::StdVecMatrixXd matrices = sampleMatrices();
  skald::StaticBuffer buffer(1 << 20);
  vs::StdVecMatrixXd loaded;
  for (auto _ : state) {
    skald::saveToBinary(matrices, buffer);
    skald::loadFromBinary(loaded, buffer);
  }
}

velkor::Model sampleHumanoid() {
  velkor::Model model;
  velkor::buildModels::humanoid(model, true);
  return model;
}

void saveHumanoidToStaticBuffer(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  skald::StaticBuffer buffer(1 << 20);
  for (auto _ : state) skald::saveToBinary(model, buffer);
}

void loadHumanoidFromStaticBuffer(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  skald::StaticBuffer buffer(1 << 20);
  skald::saveToBinary(model, buffer);
  // Declared outside the loop: from the second iteration on, the load overwrites a model that is
  // already filled, so the time is not that of filling a fresh one.
  velkor::Model loaded;
  for (auto _ : state) skald::loadFromBinary(loaded, buffer);
}

// Fills a Data with computed values, so that the archives hold results and not just the state left
// by construction. The inputs are fixed, which keeps the archived state the same from run to run.
velkor::Data computedHumanoidData(const velkor::Model& model) {
  velkor::Data data(model);
  const Eigen::VectorXd v = Eigen::VectorXd::LinSpaced(model.nv, -1.0, 1.0);
  // A velocity has nv entries and a configuration nq, and the two differ for joints with a
  // quaternion. Integrating v from the neutral configuration gives a q of the right size with unit
  // quaternions, which a plain vector of numbers would not.
  const Eigen::VectorXd q = velkor::integrate(model, velkor::neutral(model), v);
  velkor::computeAllTerms(model, data, q, v);
  return data;
}

void saveHumanoidDataToStaticBuffer(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  const velkor::Data data = computedHumanoidData(model);
  // Four times the room given to the model: 1 << 22 = 4,194,304 bytes.
  skald::StaticBuffer buffer(1 << 22);
  for (auto _ : state) skald::saveToBinary(data, buffer);
}

void loadHumanoidDataFromStaticBuffer(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  skald::StaticBuffer buffer(1 << 22);
  skald::saveToBinary(computedHumanoidData(model), buffer);
  // Built from the same model as the archived Data, then overwritten by each load.
  velkor::Data loaded(model);
  for (auto _ : state) skald::loadFromBinary(loaded, buffer);
}

void saveHumanoidDataToString(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  const velkor::Data data = computedHumanoidData(model);
  // The string is a temporary, so building it and freeing it both count in the time.
  for (auto _ : state) benchmark::DoNotOptimize(skald::saveToString(data));
}

void loadHumanoidDataFromString(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  // The text is made once, before the loop; the iterations only parse it.
  const std::string text = skald::saveToString(computedHumanoidData(model));
  velkor::Data loaded(model);
  for (auto _ : state) skald::loadFromString(loaded, text);
}

void saveHumanoidToString(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  for (auto _ : state) benchmark::DoNotOptimize(skald::saveToString(model));
}

void loadHumanoidFromString(benchmark::State& state) {
  const std::string text = skald::saveToString(sampleHumanoid());
  velkor::Model loaded;
  for (auto _ : state) skald::loadFromString(loaded, text);
}

/// `rings` circles of latitude of `segments` vertices each (no poles), two triangles a cell.
template <typename BV>
ostrel::BVHModel<BV> uvSphere(int rings, int segments) {
  std::vector<ostrel::Vec3s> vertices;
  std::vector<ostrel::Triangle> triangles;
  for (int i = 0; i < rings; ++i) {
    // Angles run from pi / (rings + 1) to rings · pi / (rings + 1), which leaves out both poles:
    // with 60 rings, from pi/61 to 60 pi/61. No circle shrinks to a point, so no triangle is
    // degenerate, and the surface stays open at both ends.
    const double theta = M_PI * (i + 1) / (rings + 1);
    for (int j = 0; j < segments; ++j) {
      const double phi = 2 * M_PI * j / segments;
      vertices.emplace_back(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    }
  }
  // One band fewer than there are circles, hence 2 · (rings - 1) · segments triangles: 2 · 59 · 40
  // = 4,720 and 2 · 199 · 400 = 159,200.
  for (int i = 0; i + 1 < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      // The modulo closes the band: with 40 segments, j = 39 on the first circle gives a = 39 and
      // b = 0. Vertex k of a circle has its neighbour on the next circle at k + segments.
      const std::size_t a = std::size_t(i * segments + j), b = std::size_t(i * segments + (j + 1) % segments);
      // The two triangles share the edge from b to a + segments and run along it in opposite
      // directions, so the whole mesh is wound one way.
      triangles.emplace_back(a, b, a + segments);
      triangles.emplace_back(b, b + segments, a + segments);
    }
  ostrel::BVHModel<BV> model;
  model.beginModel();
  model.addSubModel(vertices, triangles);
  model.endModel();
  return model;
}

// Args: rings, segments (60 x 40: 4,720 triangles; 200 x 400: 159,200).
template <typename BV>
void loadMeshFromString(benchmark::State& state) {
  const std::string text = ostrel::serialization::saveToString(uvSphere<BV>(int(state.range(0)), int(state.range(1))));
  for (auto _ : state) {
    ostrel::BVHModel<BV> loaded;
    ostrel::serialization::loadFromString(loaded, text);
  }
  // Size of the archive in units of 10^6 bytes, reported beside the time so that text and binary
  // can be compared per byte.
  state.counters["MB"] = double(text.size()) / 1e6;
}

// Same refill scheme as loadFromStreamBuffer, on the mesh and with the arguments of
// loadMeshFromString.
template <typename BV>
void loadMeshFromBuffer(benchmark::State& state) {
  const ostrel::BVHModel<BV> model = uvSphere<BV>(int(state.range(0)), int(state.range(1)));
  boost::asio::streambuf archive;
  ostrel::serialization::saveToBuffer(model, archive);
  const std::size_t n = archive.size();
  boost::asio::streambuf buffer;
  for (auto _ : state) {
    state.PauseTiming();
    buffer.consume(buffer.size());
    buffer.sputn(static_cast<const char*>(archive.data().data()), static_cast<std::streamsize>(n));
    // Constructed while the clock is stopped but destroyed at the end of the body, after it has
    // resumed: freeing the loaded mesh is timed here as it is in loadMeshFromString, which also
    // times the construction.
    ostrel::BVHModel<BV> loaded;
    state.ResumeTiming();
    ostrel::serialization::loadFromBuffer(loaded, buffer);
  }
  state.counters["MB"] = double(n) / 1e6;
}

template <typename BV>
void saveMeshToString(benchmark::State& state) {
  const ostrel::BVHModel<BV> model = uvSphere<BV>(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(ostrel::serialization::saveToString(model));
}

}  // namespace

BENCHMARK(saveHumanoidToStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadHumanoidFromStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(saveHumanoidDataToStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadHumanoidDataFromStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(saveHumanoidDataToString)->Unit(benchmark::kMillisecond);
BENCHMARK(loadHumanoidDataFromString)->Unit(benchmark::kMillisecond);
BENCHMARK(saveHumanoidToString)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadHumanoidFromString)->Unit(benchmark::kMicrosecond);
// Each Args call adds a separate run with its own (rings, segments) pair.
BENCHMARK_TEMPLATE(loadMeshFromString, ostrel::OBBRSS)->Args({60, 40})->Args({200, 400})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(loadMeshFromBuffer, ostrel::OBBRSS)->Args({60, 40})->Args({200, 400})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(loadMeshFromString, ostrel::OBB)->Args({200, 400})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(loadMeshFromBuffer, ostrel::OBB)->Args({200, 400})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(saveMeshToString, ostrel::OBBRSS)->Args({60, 40})->Args({200, 400})->Unit(benchmark::kMillisecond);
BENCHMARK(saveToStreamBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadFromStreamBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(roundTripStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
