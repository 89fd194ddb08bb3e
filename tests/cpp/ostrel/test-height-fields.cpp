// Height fields: every node's volume holds the solid of its cells, after construction and after new
// heights; archives round trip; inconsistent height fields from archives are refused.
#include <gtest/gtest.h>

#include <boost/asio/streambuf.hpp>
#include <random>

#include "ostrel/hfield/height-field.hpp"
#include "ostrel/serialization/archive.hpp"
#include "ostrel/serialization/height-field.hpp"

using namespace ostrel;

namespace height_fields_tests {

// Builds height fields from random matrices and tests each tree node against the grid corners it
// covers, with a containment check picked by overload for the volume type. The same check runs
// again after the heights change, and a saved and reloaded copy must compare equal to its source.
// The archive tests spoil a field or its bytes and require a failed load to leave the target as it
// was. kTol is the absolute slack of the containment checks.
constexpr Scalar kTol = 1e-9;

bool holds(const AABB& bv, const Vec3s& p) {
  return ((p - bv.min_).array() >= -kTol).all() && ((bv.max_ - p).array() >= -kTol).all();
}
// The transposed axes take the point into the box frame, where extent is compared with absolute
// coordinates and so acts as half lengths. Both the box and the rounded rectangle must hold the
// point.
bool holds(const OBBRSS& bv, const Vec3s& p) {
  return ((bv.obb.axes.transpose() * (p - bv.obb.To)).cwiseAbs() - bv.obb.extent).maxCoeff() <= kTol &&
         bv.rss.rectangleDistance(p) <= bv.rss.radius + kTol;
}

template <typename BV>
void expectBounding(const HeightField<BV>& hf, const char* label) {
  // Checked first because the loops below use the node ranges as grid indices.
  hf.checkConsistency();
  for (unsigned int i = 0; i < hf.getNumBVs(); ++i) {
    const auto& node = hf.getBV(i);
    // Bounds are inclusive: a node of n cells along an axis touches n + 1 grid lines.
    for (Eigen::DenseIndex r = node.y_id; r <= node.y_id + node.y_size; ++r)
      for (Eigen::DenseIndex c = node.x_id; c <= node.x_id + node.x_size; ++c) {
        const Vec3s top(hf.x_grid[c], hf.y_grid[r], hf.heights(r, c));
        const Vec3s bottom(hf.x_grid[c], hf.y_grid[r], hf.min_height);
        ASSERT_TRUE(holds(node.bv, top) && holds(node.bv, bottom)) << label << ": node " << i;
      }
  }
}

template <typename BV>
void buildAndUpdate(const char* label) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<Scalar> u(-1., 2.);
  MatrixXs heights(7, 11);
  for (Eigen::Index k = 0; k < heights.size(); ++k) heights(k) = u(gen);
  HeightField<BV> hf(4., 2., heights, -0.5);
  // A 7 x 11 matrix of corners has 6 x 10 = 60 cells, and a binary tree with one cell per leaf has
  // 2 * 60 - 1 = 119 nodes.
  EXPECT_EQ(hf.getNumBVs(), 2u * 6 * 10 - 1);
  EXPECT_DOUBLE_EQ(hf.getMaxHeight(), heights.maxCoeff());
  expectBounding(hf, label);
  for (Eigen::Index k = 0; k < heights.size(); ++k) heights(k) = 3 * u(gen);
  hf.updateHeights(heights);
  expectBounding(hf, label);
  EXPECT_THROW(hf.updateHeights(MatrixXs::Zero(7, 10)), std::invalid_argument);
  EXPECT_THROW(hf.getBV(hf.getNumBVs()), std::out_of_range);

  HeightField<BV> loaded;
  serialization::loadFromString(loaded, serialization::saveToString(hf));
  EXPECT_TRUE(loaded == hf);
  EXPECT_EQ(loaded.bvs.size(), hf.bvs.size());
}

TEST(HeightField, EveryNodeHoldsItsCells) {
  buildAndUpdate<OBBRSS>("OBBRSS");
  buildAndUpdate<AABB>("AABB");
}

TEST(HeightField, RefusesBadShapes) {
  EXPECT_THROW(HeightField<AABB>(1., 1., MatrixXs::Zero(1, 4)), std::invalid_argument);
  EXPECT_THROW(HeightField<AABB>(0., 1., MatrixXs::Zero(3, 4)), std::invalid_argument);
  HeightField<AABB> empty;
  EXPECT_NO_THROW(empty.checkConsistency());
  EXPECT_THROW(empty.getBV(0), std::out_of_range);
}

TEST(HeightField, InconsistentArchivesAreRefusedAndLeaveTheTarget) {
  const HeightField<OBBRSS> source(2., 3., MatrixXs::Random(4, 5), 0.);
  struct Case {
    const char* name;
    std::function<void(HeightField<OBBRSS>&)> spoil;
  };
  // The 4 x 5 source has 12 cells, so 23 nodes with indices 0 to 22. The cycle case keeps its
  // index in range, so a bounds check alone would not catch it.
  const Case cases[] = {
      {"grid shorter than heights", [](HeightField<OBBRSS>& h) { h.x_grid.resize(2); }},
      {"node count", [](HeightField<OBBRSS>& h) { h.num_bvs += 1; }},
      {"child past the end", [](HeightField<OBBRSS>& h) { h.bvs[0].first_child = h.bvs.size(); }},
      {"cells outside the grid", [](HeightField<OBBRSS>& h) { h.bvs.back().x_id = 100; }},
      {"child cycle", [](HeightField<OBBRSS>& h) { h.bvs[h.bvs[0].first_child].first_child = 0; }},
  };
  for (const Case& c : cases) {
    HeightField<OBBRSS> spoiled(source);
    c.spoil(spoiled);
    const std::string text = serialization::saveToString(spoiled);
    // The target starts equal to the source, so a partly applied load would show in the
    // comparison.
    HeightField<OBBRSS> target(source);
    EXPECT_THROW(serialization::loadFromString(target, text), std::invalid_argument) << c.name;
    EXPECT_TRUE(target == source) << c.name;
  }
}

TEST(HeightField, EveryCutAndEveryByteChangeOfABinaryArchiveIsSafe) {
  const HeightField<AABB> source(2., 3., MatrixXs::Random(3, 3), 0.), reference;
  boost::asio::streambuf buffer;
  serialization::saveToBuffer(source, buffer);
  const std::string bytes(static_cast<const char*>(buffer.data().data()), buffer.size());
  auto load = [&](const std::string& archive) {
    boost::asio::streambuf in;
    std::ostream(&in).write(archive.data(), static_cast<std::streamsize>(archive.size()));
    HeightField<AABB> target = reference;
    try {
      serialization::loadFromBuffer(target, in);
    } catch (const std::exception&) {
      EXPECT_TRUE(target == reference);
      return false;
    }
    EXPECT_NO_THROW(target.checkConsistency());
    return true;
  };
  // Cuts are one byte apart up to 64, then the step grows, for example to 3 at cut 128. The full
  // length is never tried, so each load must fail.
  for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 64) EXPECT_FALSE(load(bytes.substr(0, cut))) << cut;
  for (std::size_t k = 0; k < bytes.size(); ++k)
    for (const char value : {'\xff', '\x7f', '\x00'}) {
      std::string changed = bytes;
      changed[k] = value;
      // The result is ignored, since a changed byte may still give a valid field; load itself
      // checks either outcome.
      load(changed);
    }
}

}  // namespace height_fields_tests
