// The C++ side of the call-path benchmark (benchmarks/python/bench_call_path.py): the library calls that the
// module's rnea, crba, aba, forwardKinematics (three forms), computeJointJacobians and integrate make, on a
// model at the state the script writes (nq doubles of q, then nv of v, then nv of a).
//
//   bench-call-path MODEL STATE_FILE          one line per call: its name and the fastest of 5 rounds, in ns
//   bench-call-path MODEL STATE_FILE --serve  reads lines "NAME COUNT" and answers each with the ns per call of
//                                             one batch of COUNT calls, so that the script can time its own
//                                             batches between the program's, on the same core, under the
//                                             same load
// MODEL is "humanoid" (the sample humanoid) or the path of a URDF file, read with a free-flyer root named
// "root_joint" as the script reads it. Run with no argument it times the humanoid at a fixed random state.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>

#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/multibody/check-data.hpp"
#include "velkor/multibody/joint/joints.hpp"
#include "velkor/parsers/urdf.hpp"
#include "humanoid-state.hpp"

namespace {

using namespace velkor;

/// Nanoseconds per call of `call`, the fastest of `rounds` rounds of `count` calls.
template <typename Call>
double fastest(Call call, int rounds, int count) {
  double best = std::numeric_limits<double>::infinity();
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) call();
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count() / count);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  bench::HumanoidState s = bench::state();
  if (argc > 1 && std::string(argv[1]) != "humanoid") {
    s.model = Model();
    urdf::buildModel(argv[1], JointModelFreeFlyer(), "root_joint", s.model);
    s.q.resize(s.model.nq);
    s.v.resize(s.model.nv);
    s.a.resize(s.model.nv);
  }
  if (argc > 2) {
    std::ifstream in(argv[2], std::ios::binary);
    in.read(reinterpret_cast<char*>(s.q.data()), s.q.size() * sizeof(double));
    in.read(reinterpret_cast<char*>(s.v.data()), s.v.size() * sizeof(double));
    in.read(reinterpret_cast<char*>(s.a.data()), s.a.size() * sizeof(double));
    if (!in) {
      std::fprintf(stderr, "bench-call-path: %s does not hold the model's q, v and a\n", argv[2]);
      return 2;
    }
  }
  const bool serve = argc > 3 && std::string(argv[3]) == "--serve";
  const Model& model = s.model;
  Data data(model);
  Eigen::VectorXd qout(model.nq);
  volatile double sink = 0;
  const auto placed = [&] { sink = sink + data.oMi[1].translation()[0]; };
  // ns per call of `name`, the fastest of `rounds` rounds of `count` calls; negative for an unknown name.
  const auto time = [&](const std::string& name, int rounds, int count) -> double {
    if (name == "rnea") return fastest([&] { sink = sink + rnea(model, data, s.q, s.v, s.a)[0]; }, rounds, count);
    if (name == "crba") return fastest([&] { sink = sink + crba(model, data, s.q)(0, 0); }, rounds, count);
    if (name == "aba") return fastest([&] { sink = sink + aba(model, data, s.q, s.v, s.a)[0]; }, rounds, count);
    if (name == "forwardKinematics/q")
      return fastest([&] { forwardKinematics(model, data, s.q); placed(); }, rounds, count);
    if (name == "forwardKinematics/qv")
      return fastest([&] { forwardKinematics(model, data, s.q, s.v); placed(); }, rounds, count);
    if (name == "forwardKinematics/qva")
      return fastest([&] { forwardKinematics(model, data, s.q, s.v, s.a); placed(); }, rounds, count);
    if (name == "computeJointJacobians")
      return fastest([&] { sink = sink + computeJointJacobians(model, data, s.q)(0, 0); }, rounds, count);
    if (name == "integrate")
      return fastest([&] { integrate(model, s.q, s.v, qout); sink = sink + qout[0]; }, rounds, count);
    // Not a module call: the model/data check every algorithm call from Python makes first.
    if (name == "dataFitsModel") return fastest([&] { sink = sink + dataFitsModel(model, data); }, rounds, count);
    return -1;
  };
  if (!serve) {
    for (const char* name : {"rnea", "crba", "aba", "forwardKinematics/q", "forwardKinematics/qv",
                             "forwardKinematics/qva", "computeJointJacobians", "integrate", "dataFitsModel"})
      std::printf("%s %.1f\n", name, time(name, 5, 20000));
    return 0;
  }
  std::string name;
  int count = 0;
  while (std::cin >> name >> count) {
    const double ns = count > 0 ? time(name, 1, count) : -1;
    if (ns < 0) {
      std::fprintf(stderr, "bench-call-path: no call %s\n", name.c_str());
      return 2;
    }
    std::printf("%.2f\n", ns);
    std::fflush(stdout);
  }
  return 0;
}
