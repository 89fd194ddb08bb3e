// Test runner: the bridge's tests need an interpreter with NumPy, started once for the whole run.
#include <Python.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Py_Initialize();
  const int result = RUN_ALL_TESTS();
  // The interpreter is left running: finalising it after Boost.Python registrations is not supported.
  return result;
}
