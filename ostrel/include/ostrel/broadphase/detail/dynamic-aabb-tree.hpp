#pragma once
// A dynamic tree of boxes over collision objects, written once over its node storage.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "ostrel/broadphase/broadphase-collision-manager.hpp"
#include "ostrel/broadphase/detail/candidates.hpp"

namespace ostrel {
namespace detail {

/// A node of the tree: its box (for a leaf, the object's box grown by a margin), its parent and children.
template <typename Handle>
struct TreeNode {
  AABB box;
  Handle parent, child[2];
  CollisionObject* obj;  // null for inner nodes
  bool isLeaf() const { return obj != nullptr; }
};

/// A node whose links are the addresses of other nodes.
struct PointerTreeNode {
  AABB box;
  PointerTreeNode* parent;
  PointerTreeNode* child[2];
  CollisionObject* obj;  // null for inner nodes
  bool isLeaf() const { return obj != nullptr; }
};

/// Nodes allocated in blocks (neighbours in memory, not one allocation each); a handle is the node's
/// address, which never moves. Released nodes are kept for reuse.
class PointerNodeStore {
 public:
  typedef PointerTreeNode* Handle;
  typedef PointerTreeNode NodeBase;
  static Handle null() { return nullptr; }
  Handle reuseOrCreate() {
    Handle h;
    if (!free_.empty()) {
      h = free_.back();
      free_.pop_back();
    } else {
      if (blocks_.empty() || used_ == kBlock) {
        blocks_.emplace_back(new PointerTreeNode[kBlock]);
        used_ = 0;
      }
      h = &blocks_.back()[used_++];
    }
    h->parent = h->child[0] = h->child[1] = nullptr;
    h->obj = nullptr;
    return h;
  }
  void destroy(Handle h) { free_.push_back(h); }
  NodeBase& at(Handle h) { return *h; }
  const NodeBase& at(Handle h) const { return *h; }
  void clear() {
    blocks_.clear();
    free_.clear();
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = 256;
  std::vector<std::unique_ptr<PointerTreeNode[]>> blocks_;
  std::size_t used_ = 0;  // nodes handed out from the last block
  std::vector<Handle> free_;
};

/// Nodes in one array; a handle is an index, so growing the array never invalidates one.
class ArrayNodeStore {
 public:
  typedef std::uint32_t Handle;
  typedef TreeNode<std::uint32_t> NodeBase;
  static Handle null() { return std::numeric_limits<std::uint32_t>::max(); }
  Handle reuseOrCreate() {
    Handle h;
    if (!free_.empty()) {
      h = free_.back();
      free_.pop_back();
    } else {
      h = static_cast<Handle>(nodes_.size());
      nodes_.emplace_back();
    }
    nodes_[h].parent = nodes_[h].child[0] = nodes_[h].child[1] = null();
    nodes_[h].obj = nullptr;
    return h;
  }
  void destroy(Handle h) { free_.push_back(h); }
  NodeBase& at(Handle h) { return nodes_[h]; }
  const NodeBase& at(Handle h) const { return nodes_[h]; }
  void clear() {
    nodes_.clear();
    free_.clear();
  }

 private:
  std::vector<NodeBase> nodes_;
  std::vector<Handle> free_;
};

/// The tree: leaves inserted where they enlarge the tree least, removed by splicing their sibling into
/// their parent's place, rebuilt top down (median split on the longest axis) by `build`. Every walk uses
/// an explicit stack, so an unbalanced tree cannot exhaust the call stack. A leaf's box is its object's
/// box grown by `margin` times the box size, so that small motions need no reinsertion; the searches test
/// the objects' own boxes before offering a pair.
template <typename Store>
class DynamicAABBTree {
 public:
  typedef typename Store::Handle Handle;
  typedef typename Store::NodeBase Node;

  explicit DynamicAABBTree(Scalar margin = 0.1) : margin_(margin), root_(Store::null()) {}
  DynamicAABBTree(const DynamicAABBTree&) = delete;
  DynamicAABBTree& operator=(const DynamicAABBTree&) = delete;

  void clear() {
    store_.clear();
    root_ = Store::null();
  }

  /// The box a leaf of obj gets.
  AABB fatBox(const CollisionObject* obj) const {
    const AABB& box = obj->getAABB();
    if (box.isEmpty() || !box.min_.allFinite() || !box.max_.allFinite()) return box;
    return AABB(box, Vec3s((box.max_ - box.min_) * margin_));
  }

  /// A leaf of obj that is not in the tree yet: `place`, or `rebuild` over it, puts it there.
  Handle makeLeaf(CollisionObject* obj) {
    const Handle leaf = store_.reuseOrCreate();
    store_.at(leaf).obj = obj;
    store_.at(leaf).box = fatBox(obj);
    return leaf;
  }

  /// Inserts a leaf made by makeLeaf, with its object's box as it is now.
  void place(Handle leaf) {
    store_.at(leaf).box = fatBox(store_.at(leaf).obj);
    insertLeaf(leaf);
  }

  void remove(Handle leaf) {
    removeLeaf(leaf);
    store_.destroy(leaf);
  }

  /// Whether the leaf's object left the leaf's box.
  bool escaped(Handle leaf) const {
    const Node& node = store_.at(leaf);
    return !node.box.contain(node.obj->getAABB());
  }

  /// Whether the leaf's box still holds its object's box; otherwise the leaf is moved.
  bool refit(Handle leaf) {
    if (!escaped(leaf)) return false;
    removeLeaf(leaf);
    store_.at(leaf).box = fatBox(store_.at(leaf).obj);
    insertLeaf(leaf);
    return true;
  }

  /// Rebuilds the tree balanced over its own leaves (all of them, in `leaves`, together with leaves made
  /// by makeLeaf since), their boxes taken anew. The leaves keep their handles; only the inner nodes are
  /// made again.
  void rebuild(const std::vector<Handle>& leaves) {
    std::vector<Handle> stack;
    if (root_ != Store::null() && !store_.at(root_).isLeaf()) stack.push_back(root_);
    while (!stack.empty()) {
      const Handle h = stack.back();
      stack.pop_back();
      for (const Handle c : store_.at(h).child)
        if (!store_.at(c).isLeaf()) stack.push_back(c);
      store_.destroy(h);
    }
    for (const Handle h : leaves) store_.at(h).box = fatBox(store_.at(h).obj);
    buildTopDown(leaves);
  }

  /// Builds a balanced tree over the objects; `leaves` receives each object's leaf, in order.
  void build(const std::vector<CollisionObject*>& objs, std::vector<Handle>& leaves) {
    clear();
    leaves.clear();
    for (CollisionObject* obj : objs) leaves.push_back(makeLeaf(obj));
    buildTopDown(leaves);
  }

  /// Calls f(leaf object) for every leaf whose box is near `box` (near(node box, box) true); stops when f
  /// returns true. `near` must hold for a node whenever it holds for a leaf below it.
  template <typename Near, typename F>
  bool query(const AABB& box, Near near, F f) const {
    if (root_ == Store::null()) return false;
    std::vector<Handle> stack;
    stack.reserve(64);
    stack.push_back(root_);
    while (!stack.empty()) {
      const Node& node = store_.at(stack.back());
      stack.pop_back();
      if (!near(node.box, box)) continue;
      if (node.isLeaf()) {
        if (f(node.obj)) return true;
      } else {
        stack.push_back(node.child[0]);
        stack.push_back(node.child[1]);
      }
    }
    return false;
  }

  /// Calls f(a, b) once for every pair of leaves whose boxes are near each other (near(box, box) true, read
  /// anew at each step: a distance pass tightens it); stops when f returns true.
  template <typename F, typename Near>
  bool selfPairs(F f, Near near) const {
    if (root_ == Store::null()) return false;
    std::vector<std::pair<Handle, Handle>> stack;
    stack.reserve(128);
    stack.emplace_back(root_, root_);
    while (!stack.empty()) {
      const std::pair<Handle, Handle> p = stack.back();
      stack.pop_back();
      const Node& a = store_.at(p.first);
      if (p.first == p.second) {
        if (a.isLeaf()) continue;
        stack.emplace_back(a.child[0], a.child[0]);
        stack.emplace_back(a.child[1], a.child[1]);
        stack.emplace_back(a.child[0], a.child[1]);
        continue;
      }
      const Node& b = store_.at(p.second);
      if (!near(a.box, b.box)) continue;
      if (a.isLeaf()) {
        if (b.isLeaf()) {
          if (f(a.obj, b.obj)) return true;
        } else {
          stack.emplace_back(p.first, b.child[0]);
          stack.emplace_back(p.first, b.child[1]);
        }
      } else if (b.isLeaf()) {
        stack.emplace_back(a.child[0], p.second);
        stack.emplace_back(a.child[1], p.second);
      } else {
        // Both inner: the four pairs of children at once, one test of the pair saved on each.
        stack.emplace_back(a.child[0], b.child[0]);
        stack.emplace_back(a.child[0], b.child[1]);
        stack.emplace_back(a.child[1], b.child[0]);
        stack.emplace_back(a.child[1], b.child[1]);
      }
    }
    return false;
  }

  /// Whether two boxes share a point, without the emptiness tests of AABB::overlap: an empty box (min
  /// above max) fails the comparisons by itself, and so does a NaN bound, as the distance test did.
  static bool touch(const AABB& a, const AABB& b) {
    return a.min_[0] <= b.max_[0] && b.min_[0] <= a.max_[0] && a.min_[1] <= b.max_[1] && b.min_[1] <= a.max_[1] &&
           a.min_[2] <= b.max_[2] && b.min_[2] <= a.max_[2];
  }

 private:
  static Scalar cost(const AABB& box) {
    if (box.isEmpty()) return 0;
    const Vec3s d = box.max_ - box.min_;
    return d[0] * d[1] + d[1] * d[2] + d[2] * d[0];  // half the surface area
  }

  /// The cost of a node over a and b: cost(a + b), without making the box.
  static Scalar mergedCost(const AABB& a, const AABB& b) {
    if (b.isEmpty()) return cost(a);
    Scalar d[3];
    for (int k = 0; k < 3; ++k) d[k] = std::max(a.max_[k], b.max_[k]) - std::min(a.min_[k], b.min_[k]);
    if (d[0] < 0 || d[1] < 0 || d[2] < 0) return 0;
    return d[0] * d[1] + d[1] * d[2] + d[2] * d[0];
  }

  /// Takes the boxes anew from h up, after a child of h changed; stops at the first box that comes out
  /// as it was, since every box above was made from it.
  void refitUpwards(Handle h) {
    while (h != Store::null()) {
      Node& node = store_.at(h);
      const AABB box = store_.at(node.child[0]).box + store_.at(node.child[1]).box;
      if (box.min_ == node.box.min_ && box.max_ == node.box.max_) return;
      node.box = box;
      h = node.parent;
    }
  }

  void insertLeaf(Handle leaf) {
    if (root_ == Store::null()) {
      root_ = leaf;
      store_.at(leaf).parent = Store::null();
      return;
    }
    const AABB box = store_.at(leaf).box;
    // Walk down while going into a child (the cheaper one) costs less than adding a parent here; costs
    // are surface areas, the growth of every ancestor included.
    Handle sibling = root_;
    while (!store_.at(sibling).isLeaf()) {
      const Node& node = store_.at(sibling);
      const Scalar combined = mergedCost(node.box, box);
      const Scalar here = 2 * combined;
      const Scalar inherited = 2 * (combined - cost(node.box));
      Scalar into[2];
      for (int k = 0; k < 2; ++k) {
        const Node& c = store_.at(node.child[k]);
        const Scalar grown = mergedCost(c.box, box);
        into[k] = (c.isLeaf() ? grown : grown - cost(c.box)) + inherited;
      }
      if (here < into[0] && here < into[1]) break;
      sibling = into[0] <= into[1] ? node.child[0] : node.child[1];
    }
    const Handle parent = store_.reuseOrCreate();  // may move the array: no node reference is held here
    const Handle old_parent = store_.at(sibling).parent;
    store_.at(parent).parent = old_parent;
    store_.at(parent).child[0] = sibling;
    store_.at(parent).child[1] = leaf;
    store_.at(parent).box = store_.at(sibling).box + box;  // a reused node's old box must not stop the refit
    store_.at(sibling).parent = parent;
    store_.at(leaf).parent = parent;
    if (old_parent == Store::null()) {
      root_ = parent;
    } else {
      Node& op = store_.at(old_parent);
      op.child[op.child[0] == sibling ? 0 : 1] = parent;
      refitUpwards(old_parent);
    }
  }

  void removeLeaf(Handle leaf) {
    if (leaf == root_) {
      root_ = Store::null();
      return;
    }
    const Handle parent = store_.at(leaf).parent;
    const Node& pnode = store_.at(parent);
    const Handle sibling = pnode.child[0] == leaf ? pnode.child[1] : pnode.child[0];
    const Handle grand = pnode.parent;
    store_.at(sibling).parent = grand;
    if (grand == Store::null()) {
      root_ = sibling;
    } else {
      Node& g = store_.at(grand);
      g.child[g.child[0] == parent ? 0 : 1] = sibling;
      refitUpwards(grand);
    }
    store_.destroy(parent);
    store_.at(leaf).parent = Store::null();
  }

  /// A leaf to place, with the sort keys of its box centre (twice the centre: only the order counts).
  struct Placed {
    Scalar key[3];
    Handle leaf;
  };
  typedef typename std::vector<Placed>::iterator PlacedIt;

  /// The root becomes a balanced tree over the leaves, built top down: the placements are split at their
  /// median on the longest axis of their centres, in a contiguous array of keys, so that the partitions
  /// read nothing but that array.
  void buildTopDown(const std::vector<Handle>& leaves) {
    root_ = Store::null();
    if (leaves.empty()) return;
    std::vector<Placed> work(leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      const AABB& box = store_.at(leaves[i]).box;
      for (int k = 0; k < 3; ++k) work[i].key[k] = sortKey(box.min_[k] + box.max_[k]);
      work[i].leaf = leaves[i];
    }
    root_ = split(work.begin(), work.end());
    store_.at(root_).parent = Store::null();
  }

  Handle split(PlacedIt begin, PlacedIt end) {
    if (end - begin == 1) return begin->leaf;
    Scalar lo[3], hi[3];
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = begin->key[k];
    for (PlacedIt it = begin + 1; it != end; ++it)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], it->key[k]);
        hi[k] = std::max(hi[k], it->key[k]);
      }
    // Keys at infinity make an extent infinite or NaN: any axis gives a valid tree, only a worse one.
    int axis = 0;
    if (hi[1] - lo[1] > hi[axis] - lo[axis]) axis = 1;
    if (hi[2] - lo[2] > hi[axis] - lo[axis]) axis = 2;
    const PlacedIt mid = begin + (end - begin) / 2;
    std::nth_element(begin, mid, end, [axis](const Placed& a, const Placed& b) { return a.key[axis] < b.key[axis]; });
    const Handle left = split(begin, mid);
    const Handle right = split(mid, end);
    const Handle node = store_.reuseOrCreate();
    Node& inner = store_.at(node);
    inner.child[0] = left;
    inner.child[1] = right;
    inner.box = store_.at(left).box + store_.at(right).box;
    store_.at(left).parent = node;
    store_.at(right).parent = node;
    return node;
  }

  Store store_;
  Scalar margin_;
  Handle root_;
};

}  // namespace detail
}  // namespace ostrel
