// The joint kinematics run without touching the heap, for every kind and through the generic variant, once
// the joint data exists: malloc, calloc and realloc of this program are counted around the calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "velkor/multibody/joint/joints.hpp"

#include "allocation-counter.hpp"

namespace joint_allocation_tests {

using namespace velkor;

// Models, data, vectors and Ref objects are built before the first counter reading, because
// creating them may allocate. Only the calc calls lie between the two readings.
TEST(JointAllocation, CalcAllocatesNothing) {
  const Eigen::Vector3d axis = Eigen::Vector3d(1, 2, 3).normalized();
  JointModelComposite composite{JointModelRX()};
  composite.addJoint(JointModelSpherical(), SE3::Random());
  // A composite inside a composite, so the recursion into child joints is counted too.
  JointModelComposite nested{JointModelPZ()};
  nested.addJoint(composite, SE3::Random());
  JointModelRUBZ mimicked;
  mimicked.setIndexes(0, 0, 0);
  std::vector<JointModel> models = {JointModelRX(),
                                    JointModelFreeFlyer(),
                                    JointModelPlanar(),
                                    JointModelRevoluteUnaligned(axis),
                                    JointModelSpherical(),
                                    JointModelSphericalZYX(),
                                    JointModelPY(),
                                    JointModelPrismaticUnaligned(axis),
                                    JointModelTranslation(),
                                    JointModelRUBX(),
                                    JointModelRevoluteUnboundedUnaligned(axis),
                                    JointModelHZ(0.2),
                                    JointModelHelicalUnaligned(axis, 0.2),
                                    JointModelUniversal(axis, Eigen::Vector3d::UnitX()),
                                    composite,
                                    nested,
                                    JointModelMimic(mimicked, 2.0, 0.1)};
  std::vector<JointData> data;
  for (JointModel& j : models) {
    // The mimic is the entry skipped here; it reads its coordinates through the joint it mimics,
    // placed at 0 above.
    if (j.which() != 23) j.setIndexes(1, 0, 0);
    data.push_back(j.createData());
  }
  const Eigen::VectorXd q = Eigen::VectorXd::Random(20) * 0.5, v = Eigen::VectorXd::Random(20);
  // These Ref objects view q and v without copying, and give calc a second argument type.
  const Eigen::Ref<const Eigen::VectorXd> qref(q), vref(v);
  JointDataHelicalUnaligned direct = JointModelHelicalUnaligned(axis, 0.3).createData();
  JointModelHelicalUnaligned helical(axis, 0.3);
  helical.setIndexes(1, 0, 0);

  const long before = g_allocations.load();
  double sink = 0;
  for (int k = 0; k < 3; ++k) {
    for (std::size_t i = 0; i < models.size(); ++i) {
      models[i].calc(data[i], q);
      models[i].calc(data[i], q, v);
      models[i].calc(data[i], qref, vref);
    }
    // Block expressions instead of vectors, on the concrete type rather than the variant.
    helical.calc(direct, q.head(3), v.segment(1, 2));
    // The result is used, so the calculation cannot be discarded as dead code.
    sink += direct.M.translation().sum();
  }
  // Read before the expectations, whose own work might allocate.
  const long after = g_allocations.load();
  EXPECT_EQ(after - before, 0) << "heap allocations during joint calc";
  EXPECT_TRUE(std::isfinite(sink));
  // The counter does see allocations.
  void* volatile p = std::malloc(16);
  // The volatile pointer keeps the compiler from removing the malloc and free pair; without this
  // check a dead counter would also report zero.
  EXPECT_GT(g_allocations.load(), after);
  std::free(p);
}

}  // namespace joint_allocation_tests
