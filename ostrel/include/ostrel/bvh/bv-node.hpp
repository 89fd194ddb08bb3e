#pragma once
// Nodes of a bounding-volume hierarchy, and fitting a bounding volume of any kind to points.

#include <cstdint>
#include <type_traits>
#include <vector>

#include "ostrel/bv/aabb.hpp"
#include "ostrel/bv/kdop.hpp"
#include "ostrel/bv/kios.hpp"
#include "ostrel/bv/obbrss.hpp"
#include "ostrel/geometry-types.hpp"

namespace ostrel {

/// Index part of a node, 16 bytes with no padding (node arrays are archived as raw bytes).
///
/// A leaf holds one primitive (a triangle, or a vertex of a point cloud): `first_child` is
/// -(primitive + 1). An inner node's children sit at `first_child` and `first_child + 1`, always after the
/// node itself. [first_primitive, first_primitive + num_primitives) is the node's range in the order of the
/// leaves, left to right.
struct BVNodeBase {
  std::int32_t first_child = 0;
  std::int32_t first_primitive = 0;
  std::int32_t num_primitives = 0;
  std::int32_t reserved = 0;  ///< always 0

  bool isLeaf() const { return first_child < 0; }
  std::int32_t primitiveId() const { return -(first_child + 1); }
  std::int32_t leftChild() const { return first_child; }
  std::int32_t rightChild() const { return first_child + 1; }
};

/// A node: its index part, then its bounding volume (in the model's frame).
template <typename BV>
struct BVNode : BVNodeBase {
  BV bv;
};

/// Fits `bv` to the points (at least one).
template <typename BV>
void fitVolume(BV& bv, const std::vector<Vec3s>& points) {
  bv.fit(points);
}

inline void fitVolume(AABB& bv, const std::vector<Vec3s>& points) {
  bv = AABB(points.front());
  for (const Vec3s& p : points) bv += p;
}

/// Whether `a + b` gives a volume holding both (so a parent can be refitted from its children alone);
/// other kinds are refitted to the points below the node.
template <typename BV>
struct MergesVolumes : std::false_type {};
template <> struct MergesVolumes<AABB> : std::true_type {};
template <> struct MergesVolumes<OBB> : std::true_type {};
template <> struct MergesVolumes<RSS> : std::true_type {};
template <> struct MergesVolumes<OBBRSS> : std::true_type {};
template <int N> struct MergesVolumes<KDOP<N>> : std::true_type {};

/// The node type of each volume kind.
template <typename BV>
struct BVNodeType;
template <> struct BVNodeType<AABB> { static constexpr NODE_TYPE value = BV_AABB; };
template <> struct BVNodeType<OBB> { static constexpr NODE_TYPE value = BV_OBB; };
template <> struct BVNodeType<RSS> { static constexpr NODE_TYPE value = BV_RSS; };
template <> struct BVNodeType<kIOS> { static constexpr NODE_TYPE value = BV_kIOS; };
template <> struct BVNodeType<OBBRSS> { static constexpr NODE_TYPE value = BV_OBBRSS; };
template <> struct BVNodeType<KDOP<16>> { static constexpr NODE_TYPE value = BV_KDOP16; };
template <> struct BVNodeType<KDOP<18>> { static constexpr NODE_TYPE value = BV_KDOP18; };
template <> struct BVNodeType<KDOP<24>> { static constexpr NODE_TYPE value = BV_KDOP24; };

}  // namespace ostrel
