// Cost of crossing the Python boundary: a 6-vector NumPy -> Eigen -> NumPy round trip through a bound
// function, with the argument taken by value and by constant reference.
#include <Python.h>
#include <benchmark/benchmark.h>

#include "vexil/vexil.hpp"

namespace bp = boost::python;
typedef Eigen::Matrix<double, 6, 1> Vector6;

namespace {
bp::object g_byValue, g_byRef, g_argument;

void callRoundTrip(benchmark::State& state, const bp::object& function) {
  for (auto _ : state) {
    PyObject* result = PyObject_CallOneArg(function.ptr(), g_argument.ptr());
    if (!result) {
      PyErr_Print();
      state.SkipWithError("call failed");
      break;
    }
    Py_DECREF(result);
  }
}

void BM_RoundTripVector6ByValue(benchmark::State& state) { callRoundTrip(state, g_byValue); }
void BM_RoundTripVector6ByConstRef(benchmark::State& state) { callRoundTrip(state, g_byRef); }
BENCHMARK(BM_RoundTripVector6ByValue);
BENCHMARK(BM_RoundTripVector6ByConstRef);
}  // namespace

int main(int argc, char** argv) {
  Py_Initialize();
  vexil::enableVexil();
  vexil::registerMatrixConverters<Vector6>();
  g_byValue = bp::make_function(+[](const Vector6& v) -> Vector6 { return v; });
  g_byRef = bp::make_function(+[](Eigen::Ref<const Vector6> v) -> Vector6 { return v; });
  bp::object ns = bp::import("__main__").attr("__dict__");
  g_argument = bp::eval("__import__('numpy').arange(6.)", ns);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
