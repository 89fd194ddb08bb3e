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
    fs::create_directories(root / "src" / "hand" / "meshes");
    fs::create_directories(root / "outside" / "deep");
    for (const fs::path& file : {root / "robots/arm/meshes/link.stl", root / "share/gripper/meshes/finger.stl",
                                 root / "secret.stl", root / "src/hand/meshes/palm.stl", root / "outside/thumb.stl",
                                 root / "outside/hidden.stl"})
      std::ofstream(file) << "solid x\nendsolid x\n";
    // A workspace installed as links: a package folder that is a link to its sources, a mesh that is a link
    // to a file elsewhere, and a linked folder whose ".." would lead out of the package on the file system.
    fs::create_directory_symlink(root / "src/hand", root / "share/hand");
    fs::create_symlink(root / "outside/thumb.stl", root / "share/gripper/meshes/thumb.stl");
    fs::create_directory_symlink(root / "outside/deep", root / "share/gripper/meshes/deep");
  }
  void TearDown() override { fs::remove_all(root); }
  std::string lexical(const fs::path& p) { return fs::absolute(p).lexically_normal().string(); }
};

TEST_F(MeshPath, ResolvesAndConfines) {
  const std::string arm = (root / "robots" / "arm").string();
  const std::vector<std::string> packages = {(root / "share").string()};
  struct Case { std::string reference; std::string expected; };  // expected "" means refused
  const Case cases[] = {
      {"meshes/link.stl", lexical(root / "robots/arm/meshes/link.stl")},
      {"./meshes/../meshes/link.stl", lexical(root / "robots/arm/meshes/link.stl")},
      {"package://gripper/meshes/finger.stl", lexical(root / "share/gripper/meshes/finger.stl")},
      {(root / "robots/arm/meshes/link.stl").string(), lexical(root / "robots/arm/meshes/link.stl")},
      {"file://" + (root / "share/gripper/meshes/finger.stl").string(), lexical(root / "share/gripper/meshes/finger.stl")},
      {"../../secret.stl", ""},
      {(root / "secret.stl").string(), ""},
      {"package://gripper/../../secret.stl", ""},
      {"meshes/missing.stl", ""},
      // Links the caller placed are followed; the path handed on is the one the file writes.
      {"package://hand/meshes/palm.stl", lexical(root / "share/hand/meshes/palm.stl")},
      {"package://gripper/meshes/thumb.stl", lexical(root / "share/gripper/meshes/thumb.stl")},
      {(root / "share/hand/meshes/palm.stl").string(), lexical(root / "share/hand/meshes/palm.stl")},
      {(root / "src/hand/meshes/palm.stl").string(), ""},  // where the link points is no allowed folder
      {"package://hand/../../secret.stl", ""},
      {"package://gripper/meshes/deep/../hidden.stl", ""},  // the ".." is folded by name, not after the link
      {"package://gripper/meshes/deep/../../../../outside/thumb.stl", ""},
      {"file://" + (root / "outside/thumb.stl").string(), ""},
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
            lexical(root / "share/gripper/meshes/finger.stl"));
}

}  // namespace mesh_path_tests
