// Joint kinematics with velocity (calc(data, q, v)) of every kind, called directly on the typed joint and
// through the generic joint variant; the difference of a pair is the cost of the dispatch on the kind.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "velkor/multibody/joint/joints.hpp"

namespace {

using namespace velkor;

// A configuration of the joint placed at 0 with unit quaternions and angle pairs, and a velocity.
void randomState(const JointModel& j, Eigen::VectorXd& q, Eigen::VectorXd& v) {
  q = Eigen::VectorXd::Random(j.nq() + 1);
  v = Eigen::VectorXd::Random(j.nv() + 1);
  const std::string name = j.shortname();
  if (name == "JointModelFreeFlyer") q.segment<4>(3).normalize();
  if (name == "JointModelSpherical") q.head<4>().normalize();
  if (name == "JointModelPlanar") q.segment<2>(2).normalize();
  if (name.rfind("JointModelRUB", 0) == 0 || name == "JointModelRevoluteUnboundedUnaligned") q.head<2>().normalize();
}

template <typename JM>
void calcDirect(benchmark::State& state, JM jmodel) {
  Eigen::VectorXd q, v;
  randomState(JointModel(jmodel), q, v);
  auto data = jmodel.createData();
  for (auto _ : state) {
    // the joint and the vectors escape, so that nothing derived from them is hoisted out of the loop
    benchmark::DoNotOptimize(jmodel);
    benchmark::DoNotOptimize(q.data());
    benchmark::DoNotOptimize(v.data());
    jmodel.calc(data, q, v);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
}

void calcVariant(benchmark::State& state, JointModel jmodel) {
  Eigen::VectorXd q, v;
  randomState(jmodel, q, v);
  JointData data = jmodel.createData();
  for (auto _ : state) {
    // the joint and the vectors escape, so that nothing derived from them is hoisted out of the loop
    benchmark::DoNotOptimize(jmodel);
    benchmark::DoNotOptimize(q.data());
    benchmark::DoNotOptimize(v.data());
    jmodel.calc(data, q, v);
    benchmark::DoNotOptimize(data);
    benchmark::ClobberMemory();
  }
}

template <typename JM>
void registerKind(const std::string& name, JM jmodel) {
  if (jmodel.idx_q() < 0) jmodel.setIndexes(1, 0, 0);
  benchmark::RegisterBenchmark(("calc/direct/" + name).c_str(), [jmodel](benchmark::State& s) { calcDirect(s, jmodel); });
  benchmark::RegisterBenchmark(("calc/variant/" + name).c_str(),
                               [jmodel](benchmark::State& s) { calcVariant(s, JointModel(jmodel)); });
}

}  // namespace

int main(int argc, char** argv) {
  std::srand(1);
  const Eigen::Vector3d axis = Eigen::Vector3d(1, 2, 3).normalized();
  registerKind("RX", JointModelRX());
  registerKind("RY", JointModelRY());
  registerKind("RZ", JointModelRZ());
  registerKind("FreeFlyer", JointModelFreeFlyer());
  registerKind("Planar", JointModelPlanar());
  registerKind("RevoluteUnaligned", JointModelRevoluteUnaligned(axis));
  registerKind("Spherical", JointModelSpherical());
  registerKind("SphericalZYX", JointModelSphericalZYX());
  registerKind("PX", JointModelPX());
  registerKind("PY", JointModelPY());
  registerKind("PZ", JointModelPZ());
  registerKind("PrismaticUnaligned", JointModelPrismaticUnaligned(axis));
  registerKind("Translation", JointModelTranslation());
  registerKind("RUBX", JointModelRUBX());
  registerKind("RUBY", JointModelRUBY());
  registerKind("RUBZ", JointModelRUBZ());
  registerKind("RevoluteUnboundedUnaligned", JointModelRevoluteUnboundedUnaligned(axis));
  registerKind("HX", JointModelHX(0.2));
  registerKind("HY", JointModelHY(0.2));
  registerKind("HZ", JointModelHZ(0.2));
  registerKind("HelicalUnaligned", JointModelHelicalUnaligned(axis, 0.2));
  registerKind("Universal", JointModelUniversal(axis, Eigen::Vector3d::UnitZ()));
  JointModelComposite composite{JointModelRX()};
  composite.addJoint(JointModelRY(), SE3::Random());
  registerKind("Composite(RX,RY)", composite);
  JointModelRX mimicked;
  mimicked.setIndexes(0, 0, 0);
  JointModelMimic mimic(mimicked, 2.0, 0.5);
  mimic.setIndexes(1, 0, 0);
  registerKind("Mimic(RX)", mimic);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
