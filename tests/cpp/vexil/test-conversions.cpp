// The bridge's views and copies against NumPy arrays made in the embedded interpreter.
#include <gtest/gtest.h>

#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace conversions_tests {
// SetUpTestSuite runs once, before the first test of the fixture, so the bridge is enabled before
// an array is made or mapped.
struct Bridge : ::testing::Test {
  static void SetUpTestSuite() { vexil::enableVexil(); }
  static bp::object eval(const char* expression) {
    bp::object ns = bp::import("__main__").attr("__dict__");
    bp::exec("import numpy as np", ns);
    return bp::eval(expression, ns);
  }
  // Unchecked cast to a borrowed pointer: the object must stay alive while the array is used,
  // which is why the tests keep their arrays in named variables.
  static PyArrayObject* array(const bp::object& o) { return reinterpret_cast<PyArrayObject*>(o.ptr()); }
};

TEST_F(Bridge, CopiesHonourEveryMemoryOrderAndElementType) {
  // The same 3x4 values in row-major, column-major and strided layout, then as integers, float32
  // and uint8. The strided case doubles each column and takes every second one.
  const char* expressions[] = {"np.arange(12.).reshape(3, 4)", "np.asfortranarray(np.arange(12.).reshape(3, 4))",
                               "np.repeat(np.arange(12.).reshape(3, 4), 2, axis=1)[:, ::2]", "np.arange(12).reshape(3, 4)",
                               "np.arange(12, dtype=np.float32).reshape(3, 4)",
                               "np.arange(12, dtype=np.uint8).reshape(3, 4)"};
  Eigen::MatrixXd expected(3, 4);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) expected(i, j) = 4 * i + j;
  for (const char* e : expressions) {
    bp::object a = eval(e);
    // Starts empty, so the copy has to size the matrix as well.
    Eigen::MatrixXd m;
    vexil::copyNumpyToMatrix<Eigen::MatrixXd>(array(a), m);
    EXPECT_TRUE(m.isApprox(expected)) << e;
  }
}

TEST_F(Bridge, VectorAxisIsTheLongerOneWithTiesToAxisOne) {
  bp::object column = eval("np.zeros((6, 1))");
  bp::object flat = eval("np.zeros(6)");
  typedef Eigen::Matrix<double, 6, 1> Vector6;
  EXPECT_EQ(vexil::mapNumpyArray<Vector6>(array(column), false).rows, 6);
  EXPECT_EQ(vexil::mapNumpyArray<Vector6>(array(flat), false).rows, 6);
  // One axis has length six, yet the array holds no elements, so it must be refused.
  bp::object wrong = eval("np.zeros((0, 6))");
  EXPECT_THROW(vexil::mapNumpyArray<Vector6>(array(wrong), false), vexil::Exception);
}

TEST_F(Bridge, WritesOnlyIntoArraysOfTheMatrixScalarType) {
  // Reading converts between element types, as tested above, but writing into an integer array
  // must throw.
  bp::object ints = eval("np.zeros(3, dtype=np.int64)");
  try {
    vexil::copyMatrixToNumpy<Eigen::Vector3d>(Eigen::Vector3d::Ones(), array(ints));
    FAIL() << "no exception";
  } catch (const vexil::Exception& e) {
    EXPECT_STREQ(e.what(), "Scalar conversion from Eigen to Numpy is not implemented.");
  }
  // A view of every second element: the copy has to follow its stride, not write three adjacent
  // doubles.
  bp::object doubles = eval("np.zeros(6)[::2]");
  vexil::copyMatrixToNumpy<Eigen::Vector3d>(Eigen::Vector3d(1, 2, 3), array(doubles));
  EXPECT_EQ(bp::extract<double>(doubles[2])(), 3.);
}

TEST_F(Bridge, ViewsShareMemoryAndCopiesDoNot) {
  Eigen::Matrix3d m = Eigen::Matrix3d::Identity();
  // The switch is global and takes effect when an array is made, so it is set before each call and
  // put back to true at the end for later tests.
  vexil::NumpyType::sharedMemory(true);
  bp::object view = vexil::NumpyType::make(vexil::newArrayFromReference<Eigen::Matrix3d>(m, true));
  view[bp::make_tuple(0, 1)] = 5.;
  EXPECT_EQ(m(0, 1), 5.);
  vexil::NumpyType::sharedMemory(false);
  bp::object copy = vexil::NumpyType::make(vexil::newArrayFromReference<Eigen::Matrix3d>(m, true));
  copy[bp::make_tuple(0, 1)] = 7.;
  // Still 5, the value written through the view; a shared array would have made it 7.
  EXPECT_EQ(m(0, 1), 5.);
  vexil::NumpyType::sharedMemory(true);
}

TEST_F(Bridge, ExceptionIndexNamesTheRange) {
  EXPECT_STREQ(vexil::ExceptionIndex(4, 0, 3).what(), "Index 4 out of range 0..3.");
}

}  // namespace conversions_tests
