// Binary archives of a vector of 1000 dense 6x6 matrices through a growable stream buffer and a static
// buffer: save, load, and the round trip; binary save and load of the sample humanoid and of its Data
// (after computeAllTerms), and the Data's text archive.
#include <benchmark/benchmark.h>

#include "velkor/algorithm/compute-all-terms.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/multibody/sample-models.hpp"
#include "velkor/serialization/data.hpp"
#include "velkor/serialization/model.hpp"
#include "velkor/serialization/standard-containers.hpp"

namespace vs = velkor::serialization;

namespace {

vs::StdVecMatrixXd sampleMatrices() { return vs::StdVecMatrixXd(1000, Eigen::MatrixXd::Random(6, 6)); }

void saveToStreamBuffer(benchmark::State& state) {
  const vs::StdVecMatrixXd matrices = sampleMatrices();
  boost::asio::streambuf buffer;
  for (auto _ : state) {
    skald::saveToBinary(matrices, buffer);
    buffer.consume(buffer.size());
  }
}

void loadFromStreamBuffer(benchmark::State& state) {
  const vs::StdVecMatrixXd matrices = sampleMatrices();
  boost::asio::streambuf archive;
  skald::saveToBinary(matrices, archive);
  const std::size_t n = archive.size();
  boost::asio::streambuf buffer;
  vs::StdVecMatrixXd loaded;
  for (auto _ : state) {
    state.PauseTiming();
    buffer.consume(buffer.size());
    buffer.sputn(static_cast<const char*>(archive.data().data()), static_cast<std::streamsize>(n));
    state.ResumeTiming();
    skald::loadFromBinary(loaded, buffer);
  }
}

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
  velkor::Model loaded;
  for (auto _ : state) skald::loadFromBinary(loaded, buffer);
}

velkor::Data computedHumanoidData(const velkor::Model& model) {
  velkor::Data data(model);
  const Eigen::VectorXd v = Eigen::VectorXd::LinSpaced(model.nv, -1.0, 1.0);
  const Eigen::VectorXd q = velkor::integrate(model, velkor::neutral(model), v);
  velkor::computeAllTerms(model, data, q, v);
  return data;
}

void saveHumanoidDataToStaticBuffer(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  const velkor::Data data = computedHumanoidData(model);
  skald::StaticBuffer buffer(1 << 22);
  for (auto _ : state) skald::saveToBinary(data, buffer);
}

void loadHumanoidDataFromStaticBuffer(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  skald::StaticBuffer buffer(1 << 22);
  skald::saveToBinary(computedHumanoidData(model), buffer);
  velkor::Data loaded(model);
  for (auto _ : state) skald::loadFromBinary(loaded, buffer);
}

void saveHumanoidDataToString(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  const velkor::Data data = computedHumanoidData(model);
  for (auto _ : state) benchmark::DoNotOptimize(skald::saveToString(data));
}

void loadHumanoidDataFromString(benchmark::State& state) {
  const velkor::Model model = sampleHumanoid();
  const std::string text = skald::saveToString(computedHumanoidData(model));
  velkor::Data loaded(model);
  for (auto _ : state) skald::loadFromString(loaded, text);
}

}  // namespace

BENCHMARK(saveHumanoidToStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadHumanoidFromStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(saveHumanoidDataToStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadHumanoidDataFromStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(saveHumanoidDataToString)->Unit(benchmark::kMillisecond);
BENCHMARK(loadHumanoidDataFromString)->Unit(benchmark::kMillisecond);
BENCHMARK(saveToStreamBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadFromStreamBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(roundTripStaticBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
