// Occupancy octrees: building from points, occupied boxes, bytes and the checked reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ostrel/octree/octree.hpp"

namespace ostrel {
namespace octree_tests {

// Gives one row per point, so an empty list makes a 0×3 matrix; each column vector is transposed
// to fit its row.
Matrixx3s points(std::initializer_list<Vec3s> list) {
  Matrixx3s m(list.size(), 3);
  int i = 0;
  for (const Vec3s& p : list) m.row(i++) = p.transpose();
  return m;
}

TEST(OcTree, PointsGiveTheirCellsAsOccupiedBoxes) {
  // Two points share a cell; the third is one cell further along x and one below the origin in z.
  const auto tree = makeOctree(points({Vec3s(0.1, 0.1, 0.1), Vec3s(0.4, 0.2, 0.3), Vec3s(1.2, 0.1, -0.2)}), 0.5);
  const std::vector<Vector6s> boxes = tree->toBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  // A set compares the centres whatever order the boxes come in. With edge 0.5, 0.1 and 0.4 both
  // fall in cell 0 (centre 0.25), 1.2 falls in cell 2 (centre 1.25), and -0.2 rounds down to cell
  // -1 (centre -0.25).
  std::set<std::vector<Scalar>> centres;
  for (const Vector6s& b : boxes) {
    centres.insert({b[0], b[1], b[2]});
    EXPECT_EQ(b[3], 0.5);                            // edge
    EXPECT_GE(b[4], tree->getOccupancyThres());      // occupancy
    EXPECT_EQ(b[5], tree->getOccupancyThres());      // threshold
  }
  EXPECT_EQ(centres, (std::set<std::vector<Scalar>>{{0.25, 0.25, 0.25}, {1.25, 0.25, -0.25}}));
  // The local box holds the two cells.
  EXPECT_TRUE(tree->aabb_local.min_.isApprox(Vec3s(0, 0, -0.5)));
  // The cell centred at x = 1.25 reaches half an edge further, to 1.5.
  EXPECT_TRUE(tree->aabb_local.max_.isApprox(Vec3s(1.5, 0.5, 0.5)));
  EXPECT_EQ(tree->getTreeDepth(), 16u);
  // Sixteen levels give 2^16 cells along each axis, 2^15 = 32768 on either side of the origin, so
  // the root spans -16384 to 16384 here.
  EXPECT_EQ(tree->getRootBV().max_, Vec3s::Constant(0.5 * 32768));
  EXPECT_EQ(tree->getRootBV().min_, Vec3s::Constant(-0.5 * 32768));
}

TEST(OcTree, BadResolutionsAndPointsAreRefused) {
  const Scalar nan = std::numeric_limits<Scalar>::quiet_NaN(), inf = std::numeric_limits<Scalar>::infinity();
  // The last two values are positive and finite, yet unusable: 1 / 1e-320 overflows, and so does
  // 1e305 times the 32768 cells of a half axis. A check for sign and finiteness alone would let
  // them pass.
  for (Scalar res : {0., -1., nan, inf, 1e-320, 1e305}) {
    EXPECT_THROW(OcTree tree(res), std::invalid_argument) << res;
    EXPECT_THROW(makeOctree(points({Vec3s::Zero()}), res), std::invalid_argument) << res;
  }
  // At resolution 0.1 the tree reaches 3276.8 from the origin, so -3276.9 is just outside and the
  // ±3276.7 below just inside. The bad point follows a good one, so checking only the first row
  // would not do.
  for (const Vec3s& p : {Vec3s(nan, 0, 0), Vec3s(0, inf, 0), Vec3s(0, 0, 1e9), Vec3s(-3276.9, 0, 0)})
    EXPECT_THROW(makeOctree(points({Vec3s::Zero(), p}), 0.1), std::invalid_argument) << p.transpose();
  EXPECT_NO_THROW(makeOctree(points({Vec3s(-3276.7, 3276.7, 0)}), 0.1));
  // No points at all is valid input and gives a tree without boxes.
  EXPECT_EQ(makeOctree(Matrixx3s(0, 3), 0.1)->toBoxes().size(), 0u);
}

TEST(OcTree, ThresholdsBelongToEachCopy) {
  const auto tree = makeOctree(points({Vec3s::Zero()}), 0.2);
  std::unique_ptr<OcTree> clone(tree->clone());
  EXPECT_TRUE(*clone == *tree);
  // The threshold applies when the boxes are listed: the same cell drops out of the clone's list
  // and stays in that of the source tree.
  clone->setOccupancyThres(0.99);  // above the occupancy of the cell
  clone->setFreeThres(0.1);
  clone->setCellDefaultOccupancy(0.3);
  EXPECT_EQ(clone->toBoxes().size(), 0u);
  EXPECT_EQ(tree->toBoxes().size(), 1u);
  EXPECT_EQ(tree->getFreeThres(), 0.);
  EXPECT_EQ(clone->getDefaultOccupancy(), 0.3);
  // The two were equal before the setters ran, so equality takes these settings into account.
  EXPECT_FALSE(*clone == *tree);
}

TEST(OcTree, BytesReadBackThroughTheReader) {
  const auto tree = makeOctree(points({Vec3s(1, 2, 3), Vec3s(-1, 0.5, 0), Vec3s(4, 4, -4)}), 0.25);
  const std::vector<std::uint8_t> bytes = tree->tobytes();
  // Built from a byte range, since the data can hold zero bytes that would end a C string.
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  const auto back = readOctree(in);
  EXPECT_EQ(back->toBoxes(), tree->toBoxes());
  EXPECT_EQ(back->getResolution(), 0.25);
  EXPECT_EQ(back->size(), tree->size());
  // The binary format (occupied or free per leaf) reads too, its cells at the clamped occupancy.
  std::ostringstream binary;
  tree->tree()->writeBinaryConst(binary);
  std::istringstream binary_in(binary.str());
  const std::vector<Vector6s> cells = readOctree(binary_in)->toBoxes();
  ASSERT_EQ(cells.size(), 3u);
  // Only centre and edge are compared, because this format does not keep each leaf's own
  // occupancy. Matching by index relies on both trees listing their boxes in the same order.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(cells[i].head<4>(), tree->toBoxes()[i].head<4>());
  // An empty tree writes and reads back empty.
  const std::vector<std::uint8_t> empty = OcTree(0.1).tobytes();
  std::istringstream empty_in(std::string(empty.begin(), empty.end()));
  EXPECT_EQ(readOctree(empty_in)->size(), 0u);
}

TEST(OcTree, MalformedStreamsAreRefused) {
  const auto tree = makeOctree(points({Vec3s(1, 2, 3), Vec3s(-1, 0.5, 0)}), 0.25);
  const std::vector<std::uint8_t> bytes = tree->tobytes();
  const std::string good(bytes.begin(), bytes.end());
  std::ostringstream binary;
  tree->tree()->writeBinaryConst(binary);
  // The 5 is the length of "data\n", so the header keeps its newline and node bytes can follow
  // directly.
  const std::string header = binary.str().substr(0, binary.str().find("data\n") + 5);
  // Binary nodes are two bytes; 0xff 0xff says every child has children, without end.
  const std::string deep = header + std::string(4096, '\xff');
  std::string full_deep = good.substr(0, good.find("data\n") + 5);
  // The explicit length 5 keeps the leading zero bytes, at which a plain C string would end. Forty
  // nested nodes go well past the tree's depth of 16.
  for (int i = 0; i < 40; ++i) full_deep += std::string("\x00\x00\x00\x00\x01", 5);  // one child each
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not an octree", "solid mesh\n"},
      {"truncated nodes", good.substr(0, good.size() - 3)},
      {"nesting deeper than the tree", deep},
      {"full format nesting deeper than the tree", full_deep},
      {"no data line", good.substr(0, good.find("data"))},
      {"zero resolution", "# Octomap OcTree binary file\nid OcTree\nsize 1\nres 0\ndata\n\x01\x00"},
      {"another tree kind", "# Octomap OcTree binary file\nid ColorOcTree\nsize 1\nres 0.1\ndata\n\x01\x00"},
      {"negative size", "# Octomap OcTree binary file\nid OcTree\nsize -4\nres 0.1\ndata\n"},
      {"full format, non-finite value", std::string("# Octomap OcTree file\nid OcTree\nsize 1\nres 0.1\ndata\n") +
                                            std::string("\x00\x00\xc0\x7f\x00", 5)},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    // Each kind of damage has to surface as the same exception type, so callers need a single
    // handler.
    EXPECT_THROW(readOctree(in), std::invalid_argument) << c.name;
  }
}

}  // namespace octree_tests
}  // namespace ostrel
