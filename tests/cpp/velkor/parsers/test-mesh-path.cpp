// Mesh references resolved against the description's folder and the package folders, never outside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "velkor/parsers/mesh-path.hpp"

namespace mesh_path_tests {

namespace fs = std::filesystem;

struct MeshPath : ::testing::Test {
  fs::path root;
  void SetUp() override {
    root = fs::temp_directory_path() / ("mesh-path-" + std::to_string(::getpid()));
    fs::create_directories(root / "robots" / "arm" / "meshes");
    fs::create_directories(root / "share" / "gripper" / "meshes");
    for (const fs::path& file : {root / "robots/arm/meshes/link.stl", root / "share/gripper/meshes/finger.stl",
                                 root / "secret.stl"})
      std::ofstream(file) << "solid x\nendsolid x\n";
  }
  void TearDown() override { fs::remove_all(root); }
  std::string canonical(const fs::path& p) { return fs::weakly_canonical(p).string(); }
};

TEST_F(MeshPath, ResolvesAndConfines) {
  const std::string arm = (root / "robots" / "arm").string();
  const std::vector<std::string> packages = {(root / "share").string()};
  struct Case { std::string reference; std::string expected; };  // expected "" means refused
  const Case cases[] = {
      {"meshes/link.stl", canonical(root / "robots/arm/meshes/link.stl")},
      {"./meshes/../meshes/link.stl", canonical(root / "robots/arm/meshes/link.stl")},
      {"package://gripper/meshes/finger.stl", canonical(root / "share/gripper/meshes/finger.stl")},
      {(root / "robots/arm/meshes/link.stl").string(), canonical(root / "robots/arm/meshes/link.stl")},
      {"file://" + (root / "share/gripper/meshes/finger.stl").string(), canonical(root / "share/gripper/meshes/finger.stl")},
      {"../../secret.stl", ""},
      {(root / "secret.stl").string(), ""},
      {"package://gripper/../../secret.stl", ""},
      {"meshes/missing.stl", ""},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(velkor::resolveMeshPath(c.reference, arm, packages, "arm.urdf"), c.expected) << c.reference;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(c.expected, "") << c.reference << ": " << e.what();
      const std::string message = e.what();
      EXPECT_NE(message.find(c.reference), std::string::npos) << message;
      EXPECT_NE(message.find("arm.urdf"), std::string::npos) << message;
      EXPECT_NE(message.find(packages[0]), std::string::npos) << message;
    }
  }
  // A package folder given as the package itself.
  EXPECT_EQ(velkor::resolveMeshPath("package://gripper/meshes/finger.stl", "", {(root / "share/gripper").string()}, "s"),
            canonical(root / "share/gripper/meshes/finger.stl"));
}

}  // namespace mesh_path_tests
