// BVH models: every node's volume holds every point of the primitives below it, after a build, a refit
// and a rebuild, for every volume kind, on random meshes, point clouds and a mesh read through assimp;
// the build protocol's states; node arrays from archives are checked before use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <boost/asio/streambuf.hpp>
#include <random>
#include <sstream>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/mesh/load-mesh.hpp"
#include "ostrel/mesh/mesh-loader.hpp"
#include "ostrel/serialization/archive.hpp"
#include "ostrel/serialization/bvh-model.hpp"
#include "../velkor/archive-text.hpp"

using namespace ostrel;

namespace bvh_models_tests {

// Slack for points lying on a volume's surface, where rounding in the fit can put them just
// outside. It is absolute, in the mesh's own length unit.
constexpr Scalar kTol = 1e-9;

bool holds(const AABB& bv, const Vec3s& p) {
  return ((p - bv.min_).array() >= -kTol).all() && ((bv.max_ - p).array() >= -kTol).all();
}
bool holds(const OBB& bv, const Vec3s& p) {
  // The transposed axes turn the offset from the centre To into box coordinates, so extent acts as
  // a half-length per axis. The largest excess decides: a local coordinate of -1.5 against an
  // extent of 1 gives 0.5 and fails.
  return ((bv.axes.transpose() * (p - bv.To)).cwiseAbs() - bv.extent).maxCoeff() <= kTol;
}
// The volume is every point within radius of a rectangle, so one distance settles it.
bool holds(const RSS& bv, const Vec3s& p) { return bv.rectangleDistance(p) <= bv.radius + kTol; }
bool holds(const OBBRSS& bv, const Vec3s& p) { return holds(bv.obb, p) && holds(bv.rss, p); }
bool holds(const kIOS& bv, const Vec3s& p) {
  // The volume is the intersection of its spheres and its box, so one sphere that misses the point
  // is enough to fail. The slack grows with the radius, as rounding does: r = 100 allows 1.01e-7.
  for (unsigned int i = 0; i < bv.num_spheres; ++i)
    if ((p - bv.spheres[i].o).norm() > bv.spheres[i].r + kTol * (1 + bv.spheres[i].r)) return false;
  return holds(bv.obb, p);
}
template <int N>
bool holds(const KDOP<N>& bv, const Vec3s& p) {
  // kTol plays no part here; the volume's own contain decides alone.
  return bv.contain(p);
}

/// Every node holds every point of every primitive in its range; leaves name distinct primitives.
template <typename BV>
void expectBounding(const BVHModel<BV>& model, const std::string& label) {
  // A model without triangles is a point cloud, whose primitives are its vertices.
  const unsigned int n = model.num_tris ? model.num_tris : model.num_vertices;
  // A binary tree with one primitive per leaf has n leaves and n - 1 inner nodes: 300 triangles
  // give 599 nodes.
  ASSERT_EQ(model.getNumBVs(), 2 * n - 1) << label;
  std::vector<Vec3s> points;
  for (unsigned int i = 0; i < model.getNumBVs(); ++i) {
    const auto& node = model.getBV(i);
    // The range is half open. The list is reused for every node, so the check relies on
    // gatherPoints leaving only this node's points in it; points left over from the root would
    // fail against its children.
    model.gatherPoints(unsigned(node.first_primitive), unsigned(node.first_primitive + node.num_primitives), points);
    for (const Vec3s& p : points) ASSERT_TRUE(holds(node.bv, p)) << label << ": node " << i;
  }
}

struct Mesh {
  std::vector<Vec3s> vertices;
  std::vector<Triangle> triangles;
};

// Needs at least one vertex, since num_vertices - 1 would wrap at zero. Corners are drawn
// independently, so a triangle may name one vertex twice. The distributions' output differs
// between standard libraries, so no test should rely on exact coordinates.
Mesh randomMesh(unsigned int num_vertices, unsigned int num_tris, unsigned int seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<Scalar> normal(0., 1.);
  std::uniform_int_distribution<unsigned int> pick(0, num_vertices - 1);
  Mesh mesh;
  for (unsigned int i = 0; i < num_vertices; ++i) mesh.vertices.emplace_back(normal(gen), 3 * normal(gen), normal(gen));
  for (unsigned int t = 0; t < num_tris; ++t) mesh.triangles.emplace_back(pick(gen), pick(gen), pick(gen));
  return mesh;
}

template <typename BV>
void buildAndRefit(const Mesh& mesh, const std::string& label) {
  BVHModel<BV> model;
  ASSERT_EQ(model.beginModel(), BVH_OK);
  ASSERT_EQ(model.addSubModel(mesh.vertices, mesh.triangles), BVH_OK);
  ASSERT_EQ(model.endModel(), BVH_OK);
  EXPECT_EQ(model.build_state, BVH_BUILD_STATE_PROCESSED);
  expectBounding(model, label + " build");

  // Move every vertex, then refit (both sweeps) and rebuild.
  for (int mode = 0; mode < 3; ++mode) {
    ASSERT_EQ(model.beginReplaceModel(), BVH_OK);
    std::vector<Vec3s> moved;
    // Scales by (2, -2, 1) and then shifts: (1, 1, 1) becomes (2, -1, 3) in mode 0. The mirrored y
    // changes the shape's orientation, so volumes kept from the first build would not fit. Each
    // mode starts from the original mesh, and the modes differ only in their x shift.
    for (const Vec3s& v : mesh.vertices) moved.push_back(2 * v.cwiseProduct(Vec3s(1, -1, 0.5)) + Vec3s(mode, 1, 2));
    ASSERT_EQ(model.replaceSubModel(moved), BVH_OK);
    // Mode 0 passes (true, true) and mode 1 (true, false), which are the two refit sweeps; mode 2
    // passes (false, false) and rebuilds the tree.
    ASSERT_EQ(model.endReplaceModel(mode != 2, mode == 0), BVH_OK);
    expectBounding(model, label + " replace mode " + std::to_string(mode));
  }
}

template <typename BV>
void everyMesh(const std::string& name) {
  buildAndRefit<BV>(randomMesh(200, 300, 1), name + " random mesh");
  // With one vertex the triangle can only be (0, 0, 0), so the volume is fitted to a single point
  // and the tree is one node, both root and leaf.
  buildAndRefit<BV>(randomMesh(1, 1, 2), name + " one degenerate triangle");
  // No triangles, so the 150 vertices become the primitives and the tree has 299 nodes.
  Mesh cloud = randomMesh(150, 0, 3);
  cloud.triangles.clear();
  buildAndRefit<BV>(cloud, name + " point cloud");
  Mesh coincident;
  coincident.vertices.assign(9, Vec3s(1, 2, 3));  // every centre equal: the split falls back to the count
  // Gives (0, 1, 2), (3, 4, 5) and (6, 7, 8): the triangles share no index, only positions.
  for (unsigned int t = 0; t < 3; ++t) coincident.triangles.emplace_back(3 * t, 3 * t + 1, 3 * t + 2);
  buildAndRefit<BV>(coincident, name + " coincident triangles");
}

TEST(BVHModel, EveryNodeHoldsItsPrimitivesForEveryVolumeKind) {
  everyMesh<OBB>("OBB");
  everyMesh<RSS>("RSS");
  everyMesh<OBBRSS>("OBBRSS");
  everyMesh<kIOS>("kIOS");
  everyMesh<AABB>("AABB");
  everyMesh<KDOP<16>>("KDOP16");
  everyMesh<KDOP<18>>("KDOP18");
  everyMesh<KDOP<24>>("KDOP24");
}

TEST(BVHModel, MeshReadThroughAssimp) {
  // A UV sphere of 12 x 24 quads, written as OBJ.
  std::ostringstream obj;
  const int rings = 12, sectors = 24;
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j < sectors; ++j) {
      // th runs from 0 to pi inclusive, so the first and last rows collapse onto the poles; ph
      // stops one step short of a full turn, so no seam vertex is repeated.
      const double th = M_PI * i / rings, ph = 2 * M_PI * j / sectors;
      obj << "v " << std::sin(th) * std::cos(ph) << " " << std::sin(th) * std::sin(ph) << " " << 2 * std::cos(th) << "\n";
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sectors; ++j) {
      // OBJ indices start at 1, and the modulo closes each ring: i = 0, j = 23 gives a = 24 and b
      // = 1, hence the face 24 1 25 48.
      const int a = i * sectors + j + 1, b = i * sectors + (j + 1) % sectors + 1;
      obj << "f " << a << " " << b << " " << b + sectors << " " << a + sectors << "\n";
    }
  const std::string path = std::string(::testing::TempDir()) + "bvh-sphere.obj";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before loadMesh opens it.
  std::ofstream(path) << obj.str();
  const MeshGeometry mesh = loadMesh(path, Vec3s(1, 2, 3));
  // 288 quads split into 576 triangles. The 48 that touch a pole with two corners have practically
  // no area, and even without them 528 remain.
  ASSERT_GT(mesh.triangles.size(), 500u);
  buildAndRefit<OBBRSS>(Mesh{mesh.vertices, mesh.triangles}, "assimp sphere OBBRSS");
  buildAndRefit<OBB>(Mesh{mesh.vertices, mesh.triangles}, "assimp sphere OBB");
}

TEST(BVHModel, BuildProtocolStates) {
  BVHModel<OBBRSS> model;
  const Vec3s p(0, 0, 0), q(1, 0, 0), r(0, 1, 0);
  // Before beginModel, adding, ending and replacing are all out of sequence.
  EXPECT_EQ(model.addVertex(p), BVH_ERR_BUILD_OUT_OF_SEQUENCE);
  EXPECT_EQ(model.endModel(), BVH_ERR_BUILD_OUT_OF_SEQUENCE);
  EXPECT_EQ(model.beginReplaceModel(), BVH_ERR_BUILD_OUT_OF_SEQUENCE);
  ASSERT_EQ(model.beginModel(), BVH_OK);
  // Ending an empty model is refused without closing it, so primitives can still be added.
  EXPECT_EQ(model.endModel(), BVH_ERR_BUILD_EMPTY_MODEL);
  EXPECT_EQ(model.build_state, BVH_BUILD_STATE_BEGUN);
  // A triangle naming a vertex that never comes is refused at the end, and the model stays open.
  Eigen::Matrix<std::int64_t, Eigen::Dynamic, 3, Eigen::RowMajor> tris(1, 3);
  // Triangles may arrive before their vertices, so addTriangles accepts index 5; only endModel
  // knows that a single vertex came.
  tris << 0, 1, 5;
  ASSERT_EQ(model.addTriangles(tris), BVH_OK);
  ASSERT_EQ(model.addVertex(p), BVH_OK);
  EXPECT_EQ(model.endModel(), BVH_ERR_INCORRECT_DATA);
  EXPECT_EQ(model.build_state, BVH_BUILD_STATE_BEGUN);
  // No later vertex can make a negative index valid, so this one is refused at once.
  tris << -1, 0, 0;
  EXPECT_EQ(model.addTriangles(tris), BVH_ERR_INCORRECT_DATA);

  // Beginning again discards the open model's vertex and bad triangle; the replacement steps below
  // count on exactly three vertices.
  ASSERT_EQ(model.beginModel(), BVH_OK);
  ASSERT_EQ(model.addTriangle(p, q, r), BVH_OK);
  ASSERT_EQ(model.endModel(), BVH_OK);
  EXPECT_EQ(model.getModelType(), BVH_MODEL_TRIANGLES);
  ASSERT_EQ(model.beginReplaceModel(), BVH_OK);
  EXPECT_EQ(model.build_state, BVH_BUILD_STATE_REPLACE_BEGUN);
  ASSERT_EQ(model.replaceVertex(q), BVH_OK);
  // Only one of three vertices has been replaced. The refusal leaves the replacement open, so the
  // rest can follow.
  EXPECT_EQ(model.endReplaceModel(true, true), BVH_ERR_UNUPDATED_MODEL);
  // The refused triangle must not use up a slot, or the two replaceVertex calls after it could not
  // both succeed.
  EXPECT_EQ(model.replaceTriangle(p, q, r), BVH_ERR_INCORRECT_DATA);  // only two vertices left
  ASSERT_EQ(model.replaceVertex(r), BVH_OK);
  ASSERT_EQ(model.replaceVertex(p), BVH_OK);
  EXPECT_EQ(model.replaceVertex(p), BVH_ERR_INCORRECT_DATA);
  ASSERT_EQ(model.endReplaceModel(true, true), BVH_OK);
  EXPECT_EQ(model.build_state, BVH_BUILD_STATE_PROCESSED);
  // Replacements fill the vertex list in call order, and q was given first.
  EXPECT_EQ((*model.vertices)[0], q);
  EXPECT_THROW(model.getBV(model.getNumBVs()), std::out_of_range);
}

TEST(BVHModel, ChangesNeverResizeAListSomeoneElseHolds) {
  BVHModel<OBB> model;
  model.beginModel();
  model.addVertex(Vec3s(1, 2, 3));
  // A second owner of the list. Later additions must go to a list of the model's own, because
  // growing this one could move its storage and leave the raw pointer below dangling.
  const std::shared_ptr<std::vector<Vec3s>> held = model.vertices;  // as a NumPy view holds it
  const Vec3s* data = held->data();
  for (int i = 0; i < 100; ++i) model.addVertex(Vec3s::Constant(i));
  EXPECT_EQ(held->size(), 1u);
  EXPECT_EQ(held->data(), data);
  EXPECT_EQ(model.num_vertices, 101u);
}

TEST(BVHModel, ArchivesRoundTripAndRefuseInconsistentNodes) {
  const Mesh mesh = randomMesh(40, 60, 7);
  BVHModel<OBBRSS> model;
  model.beginModel();
  model.addSubModel(mesh.vertices, mesh.triangles);
  model.endModel();
  const std::string text = serialization::saveToString(model);
  BVHModel<OBBRSS> loaded;
  serialization::loadFromString(loaded, text);
  EXPECT_TRUE(loaded == model);
  EXPECT_EQ(loaded.primitiveIndices(), model.primitiveIndices());

  // Node images that are not one tree over the primitives are refused and the target keeps its state.
  typedef BVHModel<OBBRSS>::Nodes Nodes;
  // Each case makes one kind of damage to a valid node array.
  struct Case {
    const char* name;
    std::function<void(Nodes&)> spoil;
  };
  // The root's child is set to the node count, the first index out of range. A child index of 0
  // would lead back to the root, so a descent through it would never end.
  const Case cases[] = {
      {"child index past the end", [](Nodes& n) { n[0].first_child = std::int32_t(n.size()); }},
      {"child before its parent", [](Nodes& n) { n[n[0].first_child].first_child = 0; }},
      {"leaf naming a missing triangle", [](Nodes& n) { n.back().first_child = -1000; }},
      {"two leaves naming one triangle",
       [](Nodes& n) {
         // Each leaf's value is acceptable by itself; only a check across leaves can notice that
         // they all name the same triangle.
         for (auto& node : n)
           if (node.isLeaf()) node.first_child = -1;
       }},
      {"root range", [](Nodes& n) { n[0].num_primitives += 1; }},
      {"reserved bytes", [](Nodes& n) { n[3].reserved = 7; }},
  };
  for (const Case& c : cases) {
    // A deep copy, so that the damage reaches neither the model, which the target is compared
    // with, nor the next case.
    auto nodes = std::make_shared<Nodes>(*model.nodes());
    c.spoil(*nodes);
    BVHModel<OBBRSS> target(model);
    EXPECT_THROW(target.setNodes(nodes, model.getNumBVs()), std::invalid_argument) << c.name;
    EXPECT_TRUE(target == model) << c.name;
  }
  BVHModel<OBBRSS> target(model);
  // The nodes are intact here and only the count is wrong: 117 instead of 119. Being odd, 117 is a
  // possible tree size, so the count has to be checked against the primitives.
  EXPECT_THROW(target.setNodes(std::make_shared<Nodes>(*model.nodes()), model.getNumBVs() - 2), std::invalid_argument);
}

// The text and XML archives of a mesh (its node bytes, vertices and triangles written and read directly) are
// the archive library's own, and each reads the other's back to the same model.
TEST(BVHModel, TextAndXmlArchivesAreTheArchiveLibrarysText) {
  const Mesh mesh = randomMesh(30, 40, 9);
  BVHModel<OBBRSS> model;
  model.beginModel();
  model.addSubModel(mesh.vertices, mesh.triangles);
  model.endModel();
  const std::string text = serialization::saveToString(model);
  // Compared as text, not just by loading, so any difference in layout or number formatting fails.
  EXPECT_EQ(text, libraryText(model));
  EXPECT_TRUE(libraryRead<BVHModel<OBBRSS>>(text) == model);
  BVHModel<OBBRSS> loaded;
  serialization::loadFromString(loaded, libraryText(model));
  EXPECT_TRUE(loaded == model);
  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  const std::string xml = std::string(::testing::TempDir()) + "ostrel-mesh-" + std::to_string(::getpid()) + ".xml";
  serialization::saveToXML(model, xml, "mesh");
  EXPECT_EQ(fileText(xml), libraryXml(model, "mesh"));
  EXPECT_TRUE(libraryReadXml<BVHModel<OBBRSS>>(fileText(xml), "mesh") == model);
  BVHModel<OBBRSS> from_xml;
  serialization::loadFromXML(from_xml, xml, "mesh");
  EXPECT_TRUE(from_xml == model);
  std::remove(xml.c_str());
}

TEST(MeshLoader, CachedLoaderReusesModelsUntilTheFileChanges) {
  const std::string path = std::string(::testing::TempDir()) + "cached-tetra.obj";
  std::ofstream(path) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";
  CachedMeshLoader loader(BV_OBB);
  const auto first = loader.load(path);
  // Compares the returned pointers: the same path must give the same object, while another scale
  // argument or a loader without a cache must give a different one.
  EXPECT_EQ(loader.load(path), first);
  EXPECT_NE(loader.load(path, Vec3s(2, 2, 2)), first);
  EXPECT_NE(MeshLoader(BV_OBB).load(path), first);
  EXPECT_EQ(first->getNodeType(), BV_OBB);
  EXPECT_THROW(MeshLoader(GEOM_BOX).load(path), std::invalid_argument);
}

/// Loads every cut and every single-byte change of `archive` into a copy of `reference`: a cut is always
/// refused, a change is refused (target unchanged) or loads an object that `consistent` accepts.
template <typename T, typename Check>
void everyCutAndByteChange(const T& source, const T& reference, Check consistent) {
  boost::asio::streambuf buffer;
  serialization::saveToBuffer(source, buffer);
  const std::string bytes(static_cast<const char*>(buffer.data().data()), buffer.size());
  auto load = [&](const std::string& archive) {
    boost::asio::streambuf in;
    // Writing through an ostream places the bytes in the buffer's readable part, where
    // loadFromBuffer finds them.
    std::ostream(&in).write(archive.data(), static_cast<std::streamsize>(archive.size()));
    // A fresh copy for each archive, so one load cannot affect the next and a refused load can be
    // compared with the reference.
    T target = reference;
    try {
      serialization::loadFromBuffer(target, in);
    } catch (const std::exception&) {
      EXPECT_TRUE(target == reference);
      return false;
    }
    consistent(target);
    return true;
  };
  // Every length below 64 is tried; then the step grows, to 2 from 64 and 3 from 128, which keeps
  // the number of loads low for long archives. The full length is left out because it must load.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 64) EXPECT_FALSE(load(bytes.substr(0, cut))) << cut;
  for (std::size_t k = 0; k < bytes.size(); ++k)
    for (const char value : {'\xff', '\x7f', '\x00'}) {
      std::string changed = bytes;
      changed[k] = value;
      // The result is ignored because either outcome is allowed, and the new value may even equal
      // the old byte. The checks are made inside load.
      load(changed);
    }
}

TEST(BVHModel, EveryCutAndEveryByteChangeOfABinaryArchiveIsSafe) {
  const Mesh mesh = randomMesh(5, 3, 11);
  // The reference is never built, so a refused load must leave an empty model. The mesh is tiny
  // because every byte of its archive costs three loads.
  BVHModel<OBB> model, reference;
  model.beginModel();
  model.addSubModel(mesh.vertices, mesh.triangles);
  model.endModel();
  everyCutAndByteChange(model, reference, [](BVHModel<OBB>& loaded) {
    EXPECT_NO_THROW(loaded.checkGeometry());
    // A changed archive may load as a model without nodes. Where there are nodes, handing them
    // back to setNodes runs its tree checks on what was loaded.
    if (loaded.nodes()) {
      EXPECT_NO_THROW(loaded.setNodes(loaded.nodes(), loaded.getNumBVs()));
    }
  });
}

}  // namespace bvh_models_tests
