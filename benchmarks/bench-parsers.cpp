// Load time of the 30-joint humanoid of models/humanoid from its URDF, from the file and from a string held
// in memory, under a free-flyer root joint.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "velkor/parsers/urdf-geometry.hpp"
#include "velkor/parsers/urdf.hpp"

namespace {

const std::string kHumanoid = std::string(VELKOR_MODELS_DIR) + "/humanoid/humanoid.urdf";

void BM_HumanoidUrdfFile(benchmark::State& state) {
  for (auto _ : state) {
    velkor::Model model;
    velkor::urdf::buildModel(kHumanoid, velkor::JointModelFreeFlyer(), "root_joint", model);
    benchmark::DoNotOptimize(model.nq);
  }
}
BENCHMARK(BM_HumanoidUrdfFile)->Unit(benchmark::kMicrosecond);

void BM_HumanoidUrdfString(benchmark::State& state) {
  std::ifstream file(kHumanoid);
  std::ostringstream text;
  text << file.rdbuf();
  const std::string xml = text.str();
  for (auto _ : state) {
    velkor::Model model;
    velkor::urdf::buildModelFromXML(xml, velkor::JointModelFreeFlyer(), "root_joint", model);
    benchmark::DoNotOptimize(model.nq);
  }
}
BENCHMARK(BM_HumanoidUrdfString)->Unit(benchmark::kMicrosecond);

// The same model, then its collision boxes and its visual meshes (one STL file per link, read from disk
// each time, or once through a caching loader).
void BM_HumanoidUrdfWithGeometry(benchmark::State& state) {
  const std::vector<std::string> packages = {std::string(VELKOR_MODELS_DIR)};
  const auto loader = state.range(0) ? std::make_shared<ostrel::CachedMeshLoader>() : nullptr;
  for (auto _ : state) {
    velkor::Model model;
    velkor::urdf::buildModel(kHumanoid, velkor::JointModelFreeFlyer(), "root_joint", model);
    velkor::GeometryModel collision, visual;
    velkor::urdf::buildGeom(model, kHumanoid, velkor::COLLISION, collision, packages, loader);
    velkor::urdf::buildGeom(model, kHumanoid, velkor::VISUAL, visual, packages, loader);
    benchmark::DoNotOptimize(visual.ngeoms);
  }
}
BENCHMARK(BM_HumanoidUrdfWithGeometry)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
