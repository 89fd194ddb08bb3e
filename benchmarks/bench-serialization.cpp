// Binary archives of a vector of 1000 dense 6x6 matrices through a growable stream buffer and a static
// buffer: save, load, and the round trip; binary save and load of the sample humanoid.
#include <benchmark/benchmark.h>

#include "velkor/multibody/sample-models.hpp"
#include "velkor/serialization/model.hpp"
#include "velkor/serialization/standard-containers.hpp"

namespace vs = velkor::serialization;

namespace {

vs::StdVecMatrixXd sampleMatrices() { return vs::StdVecMatrixXd(1000, Eigen::MatrixXd::Random(6, 6)); }

void saveToStreamBuffer(benchmark::State& state) {
  const vs::StdVecMatrixXd matrices = sampleMatrices();
  boost::asio::streambuf buffer;
  for (auto _ : state) {
    vs::saveToBinary(matrices, buffer);
    buffer.consume(buffer.size());
  }
}

void loadFromStreamBuffer(benchmark::State& state) {
  const vs::StdVecMatrixXd matrices = sampleMatrices();
  boost::asio::streambuf archive;
  vs::saveToBinary(matrices, archive);
  const std::size_t n = archive.size();
  boost::asio::streambuf buffer;
  vs::StdVecMatrixXd loaded;
  for (auto _ : state) {
    state.PauseTiming();
    buffer.consume(buffer.size());
    buffer.sputn(static_cast<const char*>(archive.data().data()), static_cast<std::streamsize>(n));
    state.ResumeTiming();
    vs::loadFromBinary(loaded, buffer);
  }
}

void roundTripStaticBuffer(benchmark::State& state) {
  const vs::StdVecMatrixXd matrices = sampleMatrices();
  vs::StaticBuffer buffer(1 << 20);
  vs::StdVecMatrixXd loaded;
  for (auto _ : state) {
    vs::saveToBinary(matrices, buffer);
    vs::loadFromBinary(loaded, buffer);
  }
}

velkor::Model sampleHumanoid() {
  velkor::Model model;
  velkor::buildModels::humanoid(model, true);
  return model;
}

void saveHumanoidToStaticBuffer(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  vs::StaticBuffer buffer(1 << 20);
  for (auto _ : state) vs::saveToBinary(model, buffer);
}

void loadHumanoidFromStaticBuffer(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  vs::StaticBuffer buffer(1 << 20);
  vs::saveToBinary(model, buffer);
  velkor::Model loaded;
  for (auto _ : state) vs::loadFromBinary(loaded, buffer);
}

}  // namespace

BENCHMARK(saveHumanoidToStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadHumanoidFromStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(saveToStreamBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadFromStreamBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(roundTripStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
