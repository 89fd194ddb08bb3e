// Building a workspace allocates each block of storage once, at its final size: no temporary, no regrowth.
// The copy constructor allocates exactly one block per non-empty buffer the workspace owns, so a constructor
// that allocates as many blocks and bytes as a copy of its result allocated nothing beyond them. malloc,
// calloc and realloc of this program are counted (calls and requested bytes).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/sample-models.hpp"

#include "allocation-counter.hpp"

namespace data_allocation_tests {

using namespace velkor;
typedef Data::JointDataVector JointDataVector;

struct Count {
  long allocations, bytes;
};

template <typename F>
Count measure(F&& f) {
  const long a = g_allocations.load(), b = g_bytes.load();
  f();
  return {g_allocations.load() - a, g_bytes.load() - b};
}

TEST(DataAllocation, EachBlockAllocatedOnce) {
  const std::vector<std::pair<std::string, std::function<void(Model&)>>> builders = {
      {"humanoid", [](Model& m) { buildModels::humanoid(m, true); }},
      {"humanoid fixed base", [](Model& m) { buildModels::humanoid(m, false); }},
      {"manipulator", [](Model& m) { buildModels::manipulator(m, false); }},
      {"manipulator mimic", [](Model& m) { buildModels::manipulator(m, true); }},
      {"humanoidRandom mimic", [](Model& m) { buildModels::humanoidRandom(m, true, true); }},
  };
  for (const auto& [name, build] : builders) {
    SCOPED_TRACE(name);
    Model model;
    build(model);
    Data* data = nullptr;
    const Count built = measure([&] { data = new Data(model); });
    Data* copy = nullptr;
    const Count copied = measure([&] { copy = new Data(*data); });
    // What making a boxed (mimic or composite) joint data costs beyond its copy: the joint's createData
    // builds the payload, then boxes a copy of it, and the box moves into the vector through a new box.
    Count boxed{0, 0};
    for (const JointModel& jm : model.joints) {
      if (jm.which() < 22) continue;
      JointDataVector made;
      made.reserve(1);
      const Count creating = measure([&] { made.push_back(jm.createData()); });
      const Count copying = measure([&] { JointData again(made[0]); });
      boxed.allocations += creating.allocations - copying.allocations;
      boxed.bytes += creating.bytes - copying.bytes;
    }
    // Both counts include the block of the Data object itself.
    EXPECT_EQ(built.allocations - boxed.allocations, copied.allocations) << "blocks beyond those the workspace owns";
    EXPECT_EQ(built.bytes - boxed.bytes, copied.bytes);
    if (name.find("mimic") == std::string::npos) {
      EXPECT_EQ(boxed.allocations, 0);
    }
    // At most one block per member, plus one per element of the two members whose elements own storage
    // (the njoints 6 x nv force sets of Fcrb and the nvExtended support lists of supports_fromRow).
    EXPECT_LE(built.allocations, 1 + 143 + model.njoints + model.nvExtended);
    std::cout << "[ footprint ] " << name << ": njoints " << model.njoints << ", nv " << model.nv
              << ", nframes " << model.nframes << ": " << built.allocations << " allocations, sizeof(Data) "
              << sizeof(Data) << " bytes, " << built.bytes << " bytes requested in all (" << boxed.allocations
              << " allocations, " << boxed.bytes << " bytes of them spent making boxed joint data)\n";
    RecordProperty(name + " allocations", int(built.allocations));
    RecordProperty(name + " bytes", int(built.bytes));
    const Count freed = measure([&] {
      delete copy;
      delete data;
    });
    EXPECT_EQ(freed.allocations, 0);
  }
  // The counter does see allocations.
  const long before = g_allocations.load();
  void* volatile p = std::malloc(16);
  EXPECT_GT(g_allocations.load(), before);
  std::free(p);
}

// The workspace of a chain whose nv doubles needs at most four times the bytes: nothing in it grows faster
// than nv squared (the square matrices, the 6 x nv x nv kinematic Hessians, the n x nv regressor and force sets);
// one member of nv x nv x nv coefficients would make the ratio near eight.
TEST(DataAllocation, StorageGrowsAsNvSquared) {
  std::vector<long> bytes;
  for (const int nv : {64, 128, 256}) {
    Model chain;
    JointIndex parent = 0;
    for (int i = 0; i < nv; ++i) {
      parent = chain.addJoint(parent, JointModelRY(), SE3(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0, 0.1)),
                              "j" + std::to_string(i));
      chain.appendBodyToJoint(parent, Inertia::Random(), SE3::Identity());
    }
    Data* data = nullptr;
    bytes.push_back(measure([&] { data = new Data(chain); }).bytes);
    delete data;
  }
  for (std::size_t k = 1; k < bytes.size(); ++k)
    EXPECT_LE(double(bytes[k]) / double(bytes[k - 1]), 4.0) << bytes[k - 1] << " then " << bytes[k] << " bytes";
}

}  // namespace data_allocation_tests
