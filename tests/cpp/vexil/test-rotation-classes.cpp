// The bridge's rotation classes seen from native code: arguments declared as Eigen's rotation base
// classes receive the whole value, and the index error of Quaternion is Python's IndexError.
#include <gtest/gtest.h>

#include "vexil/angle-axis.hpp"
#include "vexil/quaternion.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace rotation_classes_tests {

// The suite setup runs once, before the first TEST_F; each test then builds its object from a
// Python expression and inspects it through bp::extract. The message test needs no interpreter, so
// it is a plain TEST.
struct RotationClasses : ::testing::Test {
  static void SetUpTestSuite() {
    vexil::enableVexil();
    bp::object main = bp::import("__main__");
    // While this scope lives, classes are exposed as attributes of __main__, the same namespace
    // that eval uses, so expressions can name Quaternion and AngleAxis without an import.
    bp::scope inMain(main);
    if (!vexil::linkRegisteredQuaternion()) vexil::exposeQuaternion();
    if (!vexil::linkRegisteredAngleAxis()) vexil::exposeAngleAxis();
  }
  static bp::object eval(const char* expression) {
    bp::object ns = bp::import("__main__").attr("__dict__");
    bp::exec("import numpy as np", ns);
    return bp::eval(expression, ns);
  }
};

TEST_F(RotationClasses, BaseClassArgumentsHoldTheWholeValue) {
  bp::object q = eval("Quaternion(0.5, 1.0, -2.0, 3.0)");
  bp::extract<Eigen::QuaternionBase<Eigen::Quaterniond>> asBase(q);  // the rvalue path of arguments
  ASSERT_TRUE(asBase.check());
  // The Python constructor takes w first, while Eigen's coeffs() stores x, y, z, w, so the leading
  // 0.5 comes last here.
  EXPECT_EQ(asBase().coeffs(), Eigen::Vector4d(1.0, -2.0, 3.0, 0.5));

  bp::object aa = eval("AngleAxis(0.25, np.array([0.0, 2.0, 0.0]))");
  bp::extract<Eigen::RotationBase<Eigen::AngleAxisd, 3>> asRotation(aa);
  ASSERT_TRUE(asRotation.check());
  EXPECT_EQ(asRotation().derived().angle(), 0.25);
  // The axis keeps its length of 2, so the value passes through without being normalized.
  EXPECT_EQ(asRotation().derived().axis(), Eigen::Vector3d(0.0, 2.0, 0.0));
  EXPECT_FALSE((bp::extract<Eigen::RotationBase<Eigen::AngleAxisd, 3>>(q).check()));
}

TEST_F(RotationClasses, IterationEndsWithIndexError) {
  EXPECT_EQ(bp::extract<int>(eval("len(list(Quaternion()))"))(), 4);
  EXPECT_TRUE(bp::extract<bool>(eval("[c for c in Quaternion(1.0, 2.0, 3.0, 4.0)] == [2.0, 3.0, 4.0, 1.0]"))());
}

TEST(ExceptionIndex, Message) {
  // Both bounds are inclusive: 4 is the first index above 3 and -1 the first below 0.
  const std::pair<int, const char*> cases[] = {{4, "Index 4 out of range 0..3."}, {-1, "Index -1 out of range 0..3."}};
  for (const auto& c : cases) EXPECT_STREQ(vexil::ExceptionIndex(c.first, 0, 3).what(), c.second);
}

}  // namespace rotation_classes_tests
