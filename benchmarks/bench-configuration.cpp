// Configuration-space operations on the sample humanoid (free flyer + revolute limbs) and manipulator:
// integrate, difference, interpolate and the Jacobians, written into preallocated outputs as a controller would.
#include <type_traits>

#include <benchmark/benchmark.h>

#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace {

using namespace velkor;

struct ConfigurationState {
  Model model;
  Eigen::VectorXd q0, q1, v, qout, dout;
  Eigen::MatrixXd J;
  explicit ConfigurationState(bool humanoid) {
    if (humanoid)
      buildModels::humanoid(model);
    else
      buildModels::manipulator(model);
    std::srand(3);
    const Eigen::VectorXd lower = -Eigen::VectorXd::Ones(model.nq);
    q0 = randomConfiguration(model, lower, Eigen::VectorXd(-lower));
    q1 = randomConfiguration(model, lower, Eigen::VectorXd(-lower));
    v = Eigen::VectorXd::Random(model.nv);
    qout.resize(model.nq);
    dout.resize(model.nv);
    J.resize(model.nv, model.nv);
  }
};

ConfigurationState& state(bool humanoid) {
  static ConfigurationState h(true), m(false);
  return humanoid ? h : m;
}

// Each operation is timed on the caller's vectors and matrix (View false) and on views of them (View true,
// Eigen::Ref as callers holding blocks pass them): the two instances the library compiles (the output vector is
// a plain one in both).
template <bool View>
struct Arguments {
  typedef std::conditional_t<View, Eigen::Ref<const Eigen::VectorXd>, const Eigen::VectorXd&> In;
  typedef Eigen::VectorXd& Out;
  typedef std::conditional_t<View, Eigen::Ref<Eigen::MatrixXd>, Eigen::MatrixXd&> Jacobian;
};

template <bool View>
void BM_Integrate(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  typename Arguments<View>::In q0(s.q0), v(s.v);
  typename Arguments<View>::Out qout(s.qout);
  for (auto _ : bs) {
    integrate(s.model, q0, v, qout);
    benchmark::DoNotOptimize(s.qout.data());
  }
}
template <bool View>
void BM_Difference(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  typename Arguments<View>::In q0(s.q0), q1(s.q1);
  typename Arguments<View>::Out dout(s.dout);
  for (auto _ : bs) {
    difference(s.model, q0, q1, dout);
    benchmark::DoNotOptimize(s.dout.data());
  }
}
template <bool View>
void BM_Interpolate(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  typename Arguments<View>::In q0(s.q0), q1(s.q1);
  typename Arguments<View>::Out qout(s.qout);
  for (auto _ : bs) {
    interpolate(s.model, q0, q1, 0.5, qout);
    benchmark::DoNotOptimize(s.qout.data());
  }
}
template <bool View, ArgumentPosition Arg>
void BM_DIntegrate(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  typename Arguments<View>::In q0(s.q0), v(s.v);
  typename Arguments<View>::Jacobian J(s.J);
  for (auto _ : bs) {
    dIntegrate(s.model, q0, v, J, Arg);
    benchmark::DoNotOptimize(s.J.data());
  }
}
template <bool View>
void BM_DIntegrateTransportArg0(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  typename Arguments<View>::In q0(s.q0), v(s.v);
  typename Arguments<View>::Jacobian J(s.J);
  const Eigen::MatrixXd Jin = Eigen::MatrixXd::Random(s.model.nv, s.model.nv);
  for (auto _ : bs) {
    dIntegrateTransport(s.model, q0, v, Jin, J, ARG0);
    benchmark::DoNotOptimize(s.J.data());
  }
}
template <bool View>
void BM_DDifferenceArg0(benchmark::State& bs) {
  ConfigurationState& s = state(bs.range(0));
  typename Arguments<View>::In q0(s.q0), q1(s.q1);
  typename Arguments<View>::Jacobian J(s.J);
  for (auto _ : bs) {
    dDifference(s.model, q0, q1, J, ARG0);
    benchmark::DoNotOptimize(s.J.data());
  }
}

// Argument 1: the humanoid, 0: the manipulator; the template arguments after View follow NAME.
#define VELKOR_CONFIGURATION_BENCHMARK(NAME, ...)                                        \
  BENCHMARK_TEMPLATE(NAME, false, ##__VA_ARGS__)->ArgName("humanoid")->Arg(1)->Arg(0); \
  BENCHMARK_TEMPLATE(NAME, true, ##__VA_ARGS__)->ArgName("humanoid")->Arg(1)->Arg(0);
VELKOR_CONFIGURATION_BENCHMARK(BM_Integrate)
VELKOR_CONFIGURATION_BENCHMARK(BM_Difference)
VELKOR_CONFIGURATION_BENCHMARK(BM_Interpolate)
VELKOR_CONFIGURATION_BENCHMARK(BM_DIntegrate, ARG0)
VELKOR_CONFIGURATION_BENCHMARK(BM_DIntegrate, ARG1)
VELKOR_CONFIGURATION_BENCHMARK(BM_DIntegrateTransportArg0)
VELKOR_CONFIGURATION_BENCHMARK(BM_DDifferenceArg0)
#undef VELKOR_CONFIGURATION_BENCHMARK

}  // namespace

BENCHMARK_MAIN();
