/*
 * Checks axis-aligned boxes against values worked out by hand: construction, containment, overlap,
 * distance, merging, measures, expansion and placement. Small whole-number coordinates allow exact
 * comparison in most places. The last test turns to random placements and compares the transformed
 * box, within a tolerance, with one merged from the eight placed corners.
 */
#include <gtest/gtest.h>

#include <random>

#include "ostrel/bv/aabb.hpp"

using namespace ostrel;

TEST(AABB, ConstructorsContainmentAndOverlap) {
  // The corners come in reverse order: the constructor has to sort them per axis.
  const AABB box(Vec3s(1, 2, 3), Vec3s(0, 0, 0));
  EXPECT_EQ(box.min_, Vec3s(0, 0, 0));
  EXPECT_EQ(box.max_, Vec3s(1, 2, 3));
  EXPECT_TRUE(box.contain(Vec3s(1, 2, 3)));  // boundary included
  EXPECT_FALSE(box.contain(Vec3s(1, 2, 3.001)));
  // A box of one point has no volume, yet unlike a default box it is not empty.
  EXPECT_EQ(AABB(Vec3s(1, 1, 1)).volume(), 0);
  EXPECT_EQ(AABB(box, Vec3s(1, 1, 1)).min_, Vec3s(-1, -1, -1));
  EXPECT_EQ(AABB(Vec3s(0, 5, 0), Vec3s(1, 0, 0), Vec3s(0, 0, -1)).max_, Vec3s(1, 5, 0));

  const AABB touching(Vec3s(1, 0, 0), Vec3s(2, 1, 1));
  AABB part;
  // The boxes share only the plane x = 1, which counts as overlap; the common part is flat there.
  EXPECT_TRUE(box.overlap(touching, part));
  EXPECT_EQ(part.min_, Vec3s(1, 0, 0));
  EXPECT_EQ(part.max_, Vec3s(1, 1, 1));
  EXPECT_EQ(box.distance(touching), 0);
  const AABB apart(Vec3s(4, 6, 3), Vec3s(5, 7, 4));
  // Kept to show that a failed overlap leaves the output box as it was.
  const AABB before = part;
  EXPECT_FALSE(box.overlap(apart, part));
  EXPECT_EQ(part, before);
  EXPECT_DOUBLE_EQ(box.distance(apart), 5);  // gaps 3, 4, 0
  EXPECT_TRUE(box.contain(AABB(Vec3s(0.5, 0.5, 0.5), Vec3s(1, 1, 1))));
  EXPECT_FALSE(box.contain(touching));
}

TEST(AABB, EmptyBoxesAndMerging) {
  AABB empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.volume(), 0);
  EXPECT_FALSE(empty.contain(Vec3s::Zero()));
  EXPECT_FALSE(empty.overlap(AABB(Vec3s::Zero())));
  // Merging a point into an empty box must give just that point, with no trace of the initial
  // bounds.
  empty += Vec3s(1, 2, 3);
  EXPECT_EQ(empty, AABB(Vec3s(1, 2, 3)));
  AABB a(Vec3s(0, 0, 0), Vec3s(1, 1, 1));
  const AABB b = a + AABB(Vec3s(2, -1, 0));
  EXPECT_EQ(b.min_, Vec3s(0, -1, 0));
  EXPECT_EQ(b.max_, Vec3s(2, 1, 1));
  EXPECT_EQ(a.max_, Vec3s(1, 1, 1));
  // An empty box is neutral in a merge from the right side too.
  a += AABB();
  EXPECT_EQ(a, AABB(Vec3s(0, 0, 0), Vec3s(1, 1, 1)));
}

TEST(AABB, MeasuresAndExpansion) {
  AABB box(Vec3s(0, 0, 0), Vec3s(1, 2, 3));
  EXPECT_EQ(box.width(), 1);
  EXPECT_EQ(box.height(), 2);
  EXPECT_EQ(box.depth(), 3);
  EXPECT_EQ(box.volume(), 6);
  EXPECT_EQ(box.center(), Vec3s(0.5, 1, 1.5));
  EXPECT_EQ(&box.expand(1.0), &box);
  EXPECT_EQ(box.min_, Vec3s(-1, -1, -1));
  box.expand(Vec3s(1, 0, 0));
  // The first expansion brought the maximum to (2, 3, 4); the second adds 1 along x alone.
  EXPECT_EQ(box.max_, Vec3s(3, 3, 4));
  AABB core(Vec3s(-1, -1, -1), Vec3s(1, 1, 1));
  AABB grown = core;
  grown.expand(core, 2);
  EXPECT_EQ(grown, AABB(Vec3s(-2, -2, -2), Vec3s(2, 2, 2)));
}

TEST(AABB, TranslateAndRotate) {
  const AABB box(Vec3s(0, 0, 0), Vec3s(1, 2, 3));
  const AABB moved = translate(box, Vec3s(1, 1, 1));
  EXPECT_EQ(moved, AABB(Vec3s(1, 1, 1), Vec3s(2, 3, 4)));
  Matrix3s Rz;
  Rz << 0, -1, 0, 1, 0, 0, 0, 0, 1;  // 90 degrees about z
  // The turn sends (x, y, z) to (-y, x, z), so the y range 0 to 2 becomes the x range -2 to 0.
  EXPECT_EQ(rotate(box, Rz), AABB(Vec3s(-2, 0, 0), Vec3s(0, 1, 3)));
  EXPECT_EQ(rotate(box, Matrix3s::Identity()), box);
  // Not a rotation: the negative factor swaps the ends of the y range, 0 to 2 becoming -2 to 0.
  const AABB scaled = rotate(box, Vec3s(2, -1, 1).asDiagonal().toDenseMatrix());
  EXPECT_EQ(scaled, AABB(Vec3s(0, -2, 0), Vec3s(2, 0, 3)));

  // The placed box holds every placed corner of the box, and touches the extremes.
  std::mt19937 rng(1);
  std::normal_distribution<Scalar> g;
  for (int trial = 0; trial < 20; ++trial) {
    const Matrix3s R = Quatf(g(rng), g(rng), g(rng), g(rng)).normalized().toRotationMatrix();
    const Vec3s T(g(rng), g(rng), g(rng));
    const AABB placed = transformed(box, R, T);
    // Starts empty, so the first corner sets both bounds.
    AABB corners;
    for (int k = 0; k < 8; ++k) {
      // Each bit of k chooses one coordinate's end: k = 5 gives (1, 0, 3).
      const Vec3s c((k & 1) ? 1 : 0, (k & 2) ? 2 : 0, (k & 4) ? 3 : 0);
      corners += Vec3s(R * c + T);
    }
    // The two ways round differently, hence a tolerance here instead of equality.
    EXPECT_TRUE(placed.min_.isApprox(corners.min_, 1e-12));
    EXPECT_TRUE(placed.max_.isApprox(corners.max_, 1e-12));
    EXPECT_EQ(rotate(box, R), translate(rotate(box, R), Vec3s::Zero()));
  }
}
