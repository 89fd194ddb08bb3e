// Mesh files of several formats read into vertices and triangles: node placements and per-axis scale
// applied, shared vertices merged, unreadable files named in the error.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "ostrel/mesh/load-mesh.hpp"

namespace mesh_loading_tests {

// Writes small meshes as text into the test temp directory, loads them back through loadMesh and
// checks counts, bounding corners and orientation. The writer's temporary stream is destroyed at
// the end of its statement, so the content is flushed and the file closed before the path reaches
// the loader. The same tetrahedron is given in three formats with matching face order, which lets
// one loop apply the same expectations to each. Further tests cover a placed node, a quad and
// files that cannot be read.
std::string writeFile(const std::string& name, const std::string& content) {
  const std::string path = std::string(::testing::TempDir()) + name;
  std::ofstream(path.c_str()) << content;
  return path;
}

// The unit tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1), faces outwards.
const char* kTetrahedronObj =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
    "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

// The normal is written as given and need not have unit length, as with "1 1 1".
std::string stlFacet(const char* normal, const char* a, const char* b, const char* c) {
  return std::string("facet normal ") + normal + "\nouter loop\nvertex " + a + "\nvertex " + b + "\nvertex " + c +
         "\nendloop\nendfacet\n";
}

std::string tetrahedronStl() {
  // Each facet has its own normal, as in real files: the corners still merge by position.
  return "solid tetra\n" + stlFacet("0 0 -1", "0 0 0", "0 1 0", "1 0 0") + stlFacet("0 -1 0", "0 0 0", "1 0 0", "0 0 1") +
         stlFacet("-1 0 0", "0 0 0", "0 0 1", "0 1 0") + stlFacet("1 1 1", "1 0 0", "0 1 0", "0 0 1") +
         "endsolid tetra\n";
}

// Each face starts with its corner count and indexes from 0, so "3 0 2 1" is the same face as the
// OBJ line "f 1 3 2".
const char* kTetrahedronOff = "OFF\n4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";

// One triangle under a node translated by (10, 0, 0): the placement of the node applies to the vertices.
const char* kTriangleDae = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>
  <library_geometries>
    <geometry id="tri" name="tri"><mesh>
      <source id="tri-pos"><float_array id="tri-pos-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
        <technique_common><accessor source="#tri-pos-array" count="3" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common></source>
      <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>
  <library_visual_scenes><visual_scene id="scene">
    <node id="n"><translate>10 0 0</translate><instance_geometry url="#tri"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";

// Needs at least one vertex. Starting from the first vertex rather than from zero matters for a
// mesh away from the origin: with x values of 20 to 22, a zero start would give 0.
ostrel::Vec3s lowerCorner(const ostrel::MeshGeometry& mesh) {
  ostrel::Vec3s m = mesh.vertices.front();
  for (const ostrel::Vec3s& v : mesh.vertices) m = m.cwiseMin(v);
  return m;
}
ostrel::Vec3s upperCorner(const ostrel::MeshGeometry& mesh) {
  ostrel::Vec3s m = mesh.vertices.front();
  for (const ostrel::Vec3s& v : mesh.vertices) m = m.cwiseMax(v);
  return m;
}

TEST(MeshLoading, EveryFormatGivesTheScaledTetrahedron) {
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {{"tetra.obj", kTetrahedronObj}, {"tetra.stl", tetrahedronStl()}, {"tetra.off", kTetrahedronOff}};
  const ostrel::Vec3s scale(2, 3, 0.5);
  for (const Case& c : cases) {
    const ostrel::MeshGeometry mesh = ostrel::loadMesh(writeFile(c.name, c.content), scale);
    EXPECT_EQ(mesh.vertices.size(), 4u) << c.name;  // shared corners merged (an STL lists them per facet)
    ASSERT_EQ(mesh.triangles.size(), 4u) << c.name;
    // isZero is used because isApprox is a relative comparison, which gives no tolerance against a
    // zero vector.
    EXPECT_TRUE(lowerCorner(mesh).isZero()) << c.name;
    EXPECT_TRUE(upperCorner(mesh).isApprox(scale)) << c.name;
    for (const ostrel::Triangle& t : mesh.triangles)
      for (int k = 0; k < 3; ++k) EXPECT_LT(t[k], mesh.vertices.size()) << c.name;
    // Orientation kept: the faces enclose a positive volume (sum of the signed tetrahedra from the origin).
    double six_volume = 0;
    for (const ostrel::Triangle& t : mesh.triangles)
      six_volume += mesh.vertices[t[0]].cross(mesh.vertices[t[1]]).dot(mesh.vertices[t[2]]);
    // Only the face away from the origin contributes: (2,0,0) x (0,3,0) = (0,0,6), and its dot
    // product with (0,0,0.5) is 3 = 2 * 3 * 0.5. Reversed winding would give -3.
    EXPECT_NEAR(six_volume, scale.prod(), 1e-9) << c.name;
  }
}

TEST(MeshLoading, NodePlacementsApplyBeforeTheScale) {
  const ostrel::MeshGeometry mesh = ostrel::loadMesh(writeFile("triangle.dae", kTriangleDae), ostrel::Vec3s(2, 1, 1));
  ASSERT_EQ(mesh.triangles.size(), 1u);
  // x runs from (0 + 10) * 2 = 20 to (1 + 10) * 2 = 22; scaling before the translation would give
  // 10 to 12.
  EXPECT_TRUE(lowerCorner(mesh).isApprox(ostrel::Vec3s(20, 0, 0))) << lowerCorner(mesh).transpose();
  EXPECT_TRUE(upperCorner(mesh).isApprox(ostrel::Vec3s(22, 1, 0))) << upperCorner(mesh).transpose();
}

TEST(MeshLoading, QuadsAreSplitIntoTriangles) {
  const ostrel::MeshGeometry mesh =
      ostrel::loadMesh(writeFile("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n"));
  // The two triangles share the ends of the diagonal, so the split adds no vertices.
  EXPECT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.triangles.size(), 2u);
}

TEST(MeshLoading, UnreadableFilesRaiseNamingTheFile) {
  const std::string missing = std::string(::testing::TempDir()) + "no-such-mesh.stl";
  const std::string garbage = writeFile("garbage.stl", "this is not a mesh\n\x01\x02");
  // One path has no file, the other holds text that is not a mesh. A load that returns is recorded
  // as a failure and the loop goes on; an exception of another type ends the loop and fails the
  // test.
  for (const std::string& path : {missing, garbage}) {
    try {
      ostrel::loadMesh(path);
      ADD_FAILURE() << path << " loaded";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

}  // namespace mesh_loading_tests
