/*
 * Builds, refits, checks and compares a binary tree of bounding volumes over a model's triangles,
 * or over its vertices when it has no triangles. The tree lives in a node array and in an order of
 * the primitives; a node covers a contiguous range of that order, and its points are gathered
 * through it. Building and installing a stored array both place children after their parent, which
 * lets the bottom-up refit and the change to parent frames work as plain reverse sweeps. Triangle
 * indices are checked before a tree is built, refitted or installed, since gathering points does
 * not check them.
 */
#pragma once
// Definitions of BVHModel<BV>, instantiated once in the collision library for every volume kind.

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

#include "ostrel/bv/volume-checks.hpp"
#include "ostrel/bvh/bvh-model.hpp"

namespace ostrel {

template <typename BV>
BVHModel<BV>::BVHModel() : BVHModelBase(), num_bvs(0) {}

// The node array is duplicated, not shared, because refitting and makeParentRelative write into it
// in place; a shared array would change under the other model.
template <typename BV>
BVHModel<BV>::BVHModel(const BVHModel& other)
    : BVHModelBase(other),
      bvs(other.bvs ? std::make_shared<Nodes>(*other.bvs) : nullptr),
      num_bvs(other.num_bvs),
      primitive_indices(other.primitive_indices) {}

template <typename BV>
BVHModel<BV>& BVHModel<BV>::operator=(const BVHModel& other) {
  if (this != &other) {
    // All of `other` is copied before this model is touched, so a failed allocation here leaves it
    // as it was. The members are then moved out of the temporary.
    BVHModel copy(other);
    BVHModelBase::operator=(copy);
    bvs = std::move(copy.bvs);
    num_bvs = copy.num_bvs;
    primitive_indices = std::move(copy.primitive_indices);
  }
  return *this;
}

template <typename BV>
const typename BVHModel<BV>::Node& BVHModel<BV>::getBV(unsigned int i) const {
  // Both bounds matter: setNodes accepts an array longer than its count, and entries past num_bvs
  // are not part of the tree.
  if (i >= num_bvs || !bvs || i >= bvs->size()) throw std::out_of_range("index is out of range");
  return (*bvs)[i];
}

template <typename BV>
typename BVHModel<BV>::Node& BVHModel<BV>::getBV(unsigned int i) {
  return const_cast<Node&>(static_cast<const BVHModel&>(*this).getBV(i));
}

template <typename BV>
int BVHModel<BV>::memUsage(const bool msg) const {
  // Capacity is counted instead of size, so memory reserved but not filled is included. The sum is
  // kept in 64 bits and clamped only on return.
  const std::uint64_t vertex_bytes = (vertices ? vertices->capacity() : 0) * sizeof(Vec3s);
  const std::uint64_t triangle_bytes = (tri_indices ? tri_indices->capacity() : 0) * sizeof(Triangle);
  const std::uint64_t node_bytes = (bvs ? bvs->capacity() : 0) * sizeof(Node);
  const std::uint64_t total = vertex_bytes + triangle_bytes + node_bytes +
                              primitive_indices.capacity() * sizeof(unsigned int) + sizeof(BVHModel);
  if (msg) {
    std::cerr << "Total for model " << total << " bytes.\n"
              << "BVs: " << num_bvs << " allocated.\n"
              << "Tris: " << num_tris << " allocated.\n"
              << "Vertices: " << num_vertices << " allocated.\n";
  }
  return static_cast<int>(std::min<std::uint64_t>(total, std::numeric_limits<int>::max()));
}

template <typename BV>
void BVHModel<BV>::clearTree() {
  bvs.reset();
  num_bvs = 0;
  primitive_indices.clear();
}

// `begin` and `end` are positions in the leaf order, not primitive numbers. A triangle gives three
// points, so a vertex shared by two triangles of the range appears twice. The old contents of
// `points` are dropped, which lets callers reuse one buffer across nodes.
template <typename BV>
void BVHModel<BV>::gatherPoints(unsigned int begin, unsigned int end, std::vector<Vec3s>& points) const {
  points.clear();
  const Vertices& v = *vertices;
  if (num_tris) {
    for (unsigned int i = begin; i < end; ++i) {
      const Triangle& t = (*tri_indices)[primitive_indices[i]];
      points.push_back(v[t[0]]);
      points.push_back(v[t[1]]);
      points.push_back(v[t[2]]);
    }
  } else {
    for (unsigned int i = begin; i < end; ++i) points.push_back(v[primitive_indices[i]]);
  }
}

template <typename BV>
void BVHModel<BV>::buildTree() {
  // Runs before the old tree is cleared, so a bad triangle index throws while that tree is still
  // in place.
  checkGeometry();
  const unsigned int n = num_tris ? num_tris : num_vertices;
  clearTree();
  if (n == 0) return;
  // Centre of each primitive, the quantity the splits sort by.
  std::vector<Vec3s> centers(n);
  for (unsigned int i = 0; i < n; ++i) {
    if (num_tris) {
      const Triangle& t = (*tri_indices)[i];
      centers[i] = ((*vertices)[t[0]] + (*vertices)[t[1]] + (*vertices)[t[2]]) / 3;
    } else {
      centers[i] = (*vertices)[i];
    }
  }
  primitive_indices.resize(n);
  std::iota(primitive_indices.begin(), primitive_indices.end(), 0u);
  // A binary tree with n leaves and two children per inner node has 2n - 1 nodes: 3 primitives
  // give 5. Sizing the array once also keeps the `node` reference below valid throughout the loop.
  std::shared_ptr<Nodes> nodes = std::make_shared<Nodes>(2 * std::size_t(n) - 1);
  unsigned int count = 1;

  struct Task {
    unsigned int node, begin, end;
  };
  std::vector<Task> stack{{0, 0, n}};
  std::vector<Vec3s> points;
  while (!stack.empty()) {
    const Task task = stack.back();
    stack.pop_back();
    Node& node = (*nodes)[task.node];
    node.first_primitive = std::int32_t(task.begin);
    node.num_primitives = std::int32_t(task.end - task.begin);
    gatherPoints(task.begin, task.end, points);
    fitVolume(node.bv, points);
    if (task.end - task.begin == 1) {
      // The offset of one keeps primitive 0 distinguishable from an inner node: primitive 0 is
      // stored as -1, primitive 4 as -5.
      node.first_child = -std::int32_t(primitive_indices[task.begin]) - 1;
      continue;
    }
    // Split on the longest axis of the centres' box, at their mean.
    Vec3s lo = centers[primitive_indices[task.begin]], hi = lo, sum = Vec3s::Zero();
    for (unsigned int i = task.begin; i < task.end; ++i) {
      const Vec3s& c = centers[primitive_indices[i]];
      lo = lo.cwiseMin(c);
      hi = hi.cwiseMax(c);
      sum += c;
    }
    int axis;
    (hi - lo).maxCoeff(&axis);
    const Scalar mean = sum[axis] / Scalar(task.end - task.begin);
    auto first = primitive_indices.begin() + task.begin, last = primitive_indices.begin() + task.end;
    // Centres at 0, 1, 2 and 9 on the axis have mean 3 and split into three and one. Partitioning
    // reorders only this node's range, so ranges already assigned to other nodes stay intact.
    auto middle = std::partition(first, last, [&](unsigned int p) { return centers[p][axis] < mean; });
    // Happens for instance when all centres coincide, as none is then below the mean. Halving a
    // range of at least two leaves both sides non-empty, so the loop ends; 5 primitives become 2
    // and 3.
    if (middle == first || middle == last) {  // all centres on one side: split the count in half
      middle = first + (last - first) / 2;
      std::nth_element(first, middle, last,
                       [&](unsigned int a, unsigned int b) { return centers[a][axis] < centers[b][axis]; });
    }
    const unsigned int split = static_cast<unsigned int>(middle - primitive_indices.begin());
    // Children take the next two free slots, so they are adjacent and come after their parent. The
    // right one is pushed first, so the left subtree is processed first.
    node.first_child = std::int32_t(count);
    stack.push_back({count + 1, split, task.end});
    stack.push_back({count, task.begin, split});
    count += 2;
  }
  bvs = std::move(nodes);
  num_bvs = count;
}

// Only volumes change here: the split of the primitives and the leaf order stay as they were, even
// if the vertices have moved far.
template <typename BV>
void BVHModel<BV>::refitTree(bool bottomup) {
  if (!bvs || num_bvs == 0) {
    buildTree();
    return;
  }
  checkGeometry();
  std::vector<Vec3s> points;
  Nodes& nodes = *bvs;
  if (bottomup) {
    // Children come after their parent: a reverse sweep sees both children before the parent, which is
    // then the union of their volumes where the volume kind can merge.
    for (unsigned int i = num_bvs; i-- > 0;) {
      Node& node = nodes[i];
      if constexpr (MergesVolumes<BV>::value) {
        if (!node.isLeaf()) {
          node.bv = nodes[node.leftChild()].bv + nodes[node.rightChild()].bv;
          continue;
        }
      }
      // Reached by leaves, and by inner nodes of kinds that cannot merge, such as kIOS.
      gatherPoints(unsigned(node.first_primitive), unsigned(node.first_primitive + node.num_primitives), points);
      fitVolume(node.bv, points);
    }
  } else {
    for (unsigned int i = 0; i < num_bvs; ++i) {
      Node& node = nodes[i];
      gatherPoints(unsigned(node.first_primitive), unsigned(node.first_primitive + node.num_primitives), points);
      fitVolume(node.bv, points);
    }
  }
}

template <typename BV>
void BVHModel<BV>::fitStrayVolumes() {
  // Rounding leaves a fit's faces off the points they touch by a few units in the last place of the
  // coordinates; a stored volume may differ from the fit by no more than this.
  Scalar scale = 0;
  for (unsigned int i = 0; i < num_vertices; ++i) scale = std::max(scale, (*vertices)[i].cwiseAbs().maxCoeff());
  // Relative to the largest coordinate: with vertices reaching 200, the tolerance is 2e-7.
  const Scalar tolerance = 1e-9 * scale;
  // Each node against the vertices of its primitives, each once (`tested` holds the last node that took it):
  // the work of building the tree, never more. Only a node that fails is fitted, to the points building
  // fits it to.
  std::vector<unsigned int> tested(num_vertices, num_bvs);
  std::vector<Vec3s> corners, points;
  Nodes& nodes = *bvs;
  for (unsigned int i = 0; i < num_bvs; ++i) {
    Node& node = nodes[i];
    const unsigned int begin = unsigned(node.first_primitive);
    const unsigned int end = unsigned(node.first_primitive + node.num_primitives);
    corners.clear();
    for (unsigned int k = begin; k < end; ++k) {
      const unsigned int p = primitive_indices[k];
      for (int corner = 0; corner < (num_tris ? 3 : 1); ++corner) {
        const std::size_t vertex = num_tris ? std::size_t((*tri_indices)[p][corner]) : p;
        if (tested[vertex] == i) continue;
        tested[vertex] = i;
        corners.push_back((*vertices)[vertex]);
      }
    }
    // The order matters, as fitsTightly requires a well-formed volume. For kIOS and k-DOPs it
    // returns false, so those nodes are always fitted again.
    if (wellFormed(node.bv) && fitsTightly(node.bv, corners, tolerance)) continue;
    gatherPoints(begin, end, points);
    fitVolume(node.bv, points);
  }
}

// The checks work on local data and install only once all have passed, so a throw from them leaves
// the present tree alone. The array is taken over without copying, and stray volumes are then
// corrected inside it.
template <typename BV>
void BVHModel<BV>::setNodes(std::shared_ptr<Nodes> nodes, unsigned int count) {
  const unsigned int n = num_tris ? num_tris : num_vertices;
  checkGeometry();
  if (count == 0) {
    // Building always makes a tree: a built model without one would answer every query as empty.
    if (n > 0 && (build_state == BVH_BUILD_STATE_PROCESSED || build_state == BVH_BUILD_STATE_UPDATED))
      throw std::invalid_argument("BVH model: a built model comes without its tree.");
    clearTree();
    return;
  }
  if (!nodes || nodes->size() < count) throw std::invalid_argument("BVH model: fewer nodes stored than counted.");
  // Computed in 64 bits, since doubling a large n could wrap in 32.
  if (n == 0 || std::uint64_t(count) != 2 * std::uint64_t(n) - 1)
    throw std::invalid_argument("BVH model: the node count does not match the primitives.");
  std::vector<unsigned int> order(n);
  std::vector<char> seen_node(count, 0), seen_primitive(n, 0);
  std::vector<unsigned int> stack{0};
  const Nodes& v = *nodes;
  if (v[0].first_primitive != 0 || std::int64_t(v[0].num_primitives) != std::int64_t(n))
    throw std::invalid_argument("BVH model: the root does not hold every primitive.");
  unsigned int visited = 0;
  while (!stack.empty()) {
    const unsigned int i = stack.back();
    stack.pop_back();
    const Node& node = v[i];
    if (seen_node[i]++) throw std::invalid_argument("BVH model: a node is reached twice.");
    ++visited;
    if (node.reserved != 0) throw std::invalid_argument("BVH model: a node has a non-zero reserved field.");
    if (node.isLeaf()) {
      const std::int64_t p = node.primitiveId();
      if (node.num_primitives != 1 || p >= std::int64_t(n) || seen_primitive[p]++)
        throw std::invalid_argument("BVH model: a leaf does not name one distinct primitive.");
      // The slot is within `order`: the root covers [0, n) and each inner node's range is split
      // exactly between its children. Leaves of one primitive therefore fill every slot once.
      order[unsigned(node.first_primitive)] = unsigned(p);
      continue;
    }
    const std::int64_t c = node.first_child;
    // Requiring a child to come after its parent rules out cycles and keeps the order that the
    // reverse sweeps rely on.
    if (c <= std::int64_t(i) || c + 1 >= std::int64_t(count))
      throw std::invalid_argument("BVH model: child index " + std::to_string(c) + " out of range.");
    const Node &l = v[c], &r = v[c + 1];
    // A node covering 5 primitives from 0 may have children covering 2 from 0 and 3 from 2; a gap,
    // an overlap or an empty child is refused.
    if (l.num_primitives < 1 || r.num_primitives < 1 || l.first_primitive != node.first_primitive ||
        std::int64_t(r.first_primitive) != std::int64_t(l.first_primitive) + l.num_primitives ||
        std::int64_t(l.num_primitives) + r.num_primitives != node.num_primitives)
      throw std::invalid_argument("BVH model: the children's primitive ranges do not split their parent's.");
    stack.push_back(unsigned(c + 1));
    stack.push_back(unsigned(c));
  }
  if (visited != count) throw std::invalid_argument("BVH model: some nodes are not in the tree.");
  bvs = std::move(nodes);
  num_bvs = count;
  primitive_indices = std::move(order);
  fitStrayVolumes();
}

namespace internal {
// The axes are orthonormal, so the transpose is the inverse rotation. With identity parent axes
// and parent.To at (1, 0, 0), a child at (3, 0, 0) moves to (2, 0, 0). Sizes are unaffected by a
// rigid motion and stay as they are.
inline void toParentFrame(OBB& child, const OBB& parent) {
  child.To = parent.axes.transpose() * (child.To - parent.To);
  child.axes = parent.axes.transpose() * child.axes;
}
inline void toParentFrame(RSS& child, const RSS& parent) {
  child.Tr = parent.axes.transpose() * (child.Tr - parent.Tr);
  child.axes = parent.axes.transpose() * child.axes;
}
inline void toParentFrame(OBBRSS& child, const OBBRSS& parent) {
  toParentFrame(child.obb, parent.obb);
  toParentFrame(child.rss, parent.rss);
}
// Axis-aligned and spherical volumes stay in the model's frame.
template <typename BV>
void toParentFrame(BV&, const BV&) {}
}  // namespace internal

template <typename BV>
void BVHModel<BV>::makeParentRelative() {
  if (!bvs || num_bvs == 0) return;
  Nodes& nodes = *bvs;
  std::vector<unsigned int> parent(num_bvs, 0);
  for (unsigned int i = 0; i < num_bvs; ++i)
    if (!nodes[i].isLeaf()) parent[nodes[i].leftChild()] = parent[nodes[i].rightChild()] = i;
  // Parents come first: a reverse sweep moves every child while its parent is still in the model's frame.
  for (unsigned int i = num_bvs; i-- > 1;) internal::toParentFrame(nodes[i].bv, nodes[parent[i]].bv);
}

// Equality covers the tree as well as the geometry, so the same mesh split differently compares
// unequal. The leaf order needs no comparison of its own, because each leaf stores both its
// position and its primitive.
template <typename BV>
bool BVHModel<BV>::isEqual(const CollisionGeometry& other) const {
  const BVHModel* o = dynamic_cast<const BVHModel*>(&other);
  if (!o || !isEqualBase(*o) || num_bvs != o->num_bvs) return false;
  for (unsigned int i = 0; i < num_bvs; ++i)
    if (std::memcmp(&(*bvs)[i], &(*o->bvs)[i], sizeof(Node)) != 0) return false;
  return true;
}

}  // namespace ostrel
