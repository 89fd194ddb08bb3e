#include "ostrel/narrowphase/traversal.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/bv/obb.hpp"
#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/hfield/height-field.hpp"
#include "tree.hpp"
#include "volume-bounds.hpp"

namespace ostrel {
namespace details {

namespace {

const Scalar kInf = std::numeric_limits<Scalar>::infinity();

/// Box of a bounding volume, in the geometry's frame.
void localBox(const AABB& bv, Vec3s& c, Matrix3s& R, Vec3s& e) {
  c = bv.center();
  R.setIdentity();
  e = (bv.max_ - bv.min_) / 2;
}
void localBox(const OBB& bv, Vec3s& c, Matrix3s& R, Vec3s& e) {
  c = bv.To;
  R = bv.axes;
  e = bv.extent;
}
void localBox(const RSS& bv, Vec3s& c, Matrix3s& R, Vec3s& e) {
  c = bv.center();
  R = bv.axes;
  e = Vec3s(bv.length[0] / 2 + bv.radius, bv.length[1] / 2 + bv.radius, bv.radius);
}
void localBox(const OBBRSS& bv, Vec3s& c, Matrix3s& R, Vec3s& e) { localBox(bv.obb, c, R, e); }
void localBox(const kIOS& bv, Vec3s& c, Matrix3s& R, Vec3s& e) { localBox(bv.obb, c, R, e); }
template <int N>
void localBox(const KDOP<N>& bv, Vec3s& c, Matrix3s& R, Vec3s& e) {
  const Vec3s lo(bv.dist_[0], bv.dist_[1], bv.dist_[2]);
  const Vec3s hi(bv.dist_[N / 2], bv.dist_[N / 2 + 1], bv.dist_[N / 2 + 2]);
  c = (lo + hi) / 2;
  R.setIdentity();
  e = (hi - lo) / 2;
}

/// The half extents of a volume's box, as localBox gives them.
template <typename BV>
Vec3s halfExtents(const BV& bv) {
  Vec3s c, e;
  Matrix3s R;
  localBox(bv, c, R, e);
  return e;
}
inline Vec3s halfExtents(const OBBRSS& bv) { return bv.obb.extent; }

/// The swept rectangle of a bounding volume that has one, placed by tf (as stored when `identity`).
template <typename BV>
void placeSwept(const BV&, const Transform3s&, bool, WorldBox&) {}
void placeSwept(const RSS& bv, const Transform3s& tf, bool identity, WorldBox& b) {
  b.swept = true;
  b.sc = identity ? bv.center() : tf.transform(bv.center());
  b.sR = identity ? bv.axes : Matrix3s(tf.getRotation() * bv.axes);
  b.sl[0] = bv.length[0] / 2;
  b.sl[1] = bv.length[1] / 2;
  b.sr = bv.radius;
}
/// Both halves are fitted to the same points, so that their axes (and often their centres) are the same
/// numbers: then the box already placed gives the rectangle's, without a second product.
void placeSwept(const OBBRSS& bv, const Transform3s& tf, bool identity, WorldBox& b) {
  if (identity || bv.rss.axes != bv.obb.axes) return placeSwept(bv.rss, tf, identity, b);
  const Vec3s centre = bv.rss.center();
  b.swept = true;
  b.sc = centre == bv.obb.To ? b.c : tf.transform(centre);
  b.sR = b.R;
  b.sl[0] = bv.rss.length[0] / 2;
  b.sl[1] = bv.rss.length[1] / 2;
  b.sr = bv.rss.radius;
}

/// Writes every field of a bounded box that the walk reads, in place (a box is written once per visit).
template <typename BV>
void placeBox(const BV& bv, const Transform3s& tf, bool identity, WorldBox& b) {
  b.kind = WorldBox::Bounded;
  b.swept = false;
  b.hull = 0;
  Vec3s c;
  Matrix3s R;
  localBox(bv, c, R, b.e);
  if (identity) {
    b.c = c;
    b.R = R;
  } else {
    b.c = tf.transform(c);
    b.R = tf.getRotation() * R;
  }
  placeSwept(bv, tf, identity, b);
}
template <typename BV>
WorldBox placedBox(const BV& bv, const Transform3s& tf, bool identity = false) {
  WorldBox b;
  placeBox(bv, tf, identity, b);
  return b;
}

class ShapeTree : public Tree {
 public:
  ShapeTree(const ShapeBase& s, const Transform3s& tf_, const Transform3s& frame_) : Tree(tf_, frame_), shape(s) {
    const NODE_TYPE t = s.getNodeType();
    if (t == GEOM_HALFSPACE || t == GEOM_PLANE) {
      const Halfspace* h = dynamic_cast<const Halfspace*>(&s);
      const Plane* p = dynamic_cast<const Plane*>(&s);
      const Vec3s n_local = h ? h->n : p->n;
      const Scalar d_local = h ? h->d : p->d;
      bounding.kind = h ? WorldBox::HalfspaceBoundary : WorldBox::PlaneBoundary;
      bounding.n = frame.getRotation() * n_local;
      bounding.d = d_local + bounding.n.dot(frame.getTranslation());
      bounding.e = Vec3s::Constant(s.swept_sphere_radius);
    } else {
      // The box is taken from the shape's supports along the axes, not from its stored local box, which a
      // shape changed after construction (or never computed) would leave stale.
      Scalar radius;
      const SupportFunction f = supportFunctionOf(s, radius);
      radius += s.swept_sphere_radius;
      AABB local;
      int hint = 0;
      for (int k = 0; k < 3; ++k) {
        local.max_[k] = f(s, Vec3s::Unit(k), hint)[k] + radius;
        local.min_[k] = f(s, -Vec3s::Unit(k), hint)[k] - radius;
      }
      bounding = placedBox(local, frame);
      // Balls and capsules are swept points and segments: their exact volume bounds far better than the box.
      if (t == GEOM_SPHERE || t == GEOM_CAPSULE) {
        bounding.swept = true;
        bounding.sc = frame.getTranslation();
        bounding.sR = frame.getRotation();
        if (t == GEOM_CAPSULE) {
          const Capsule& capsule = static_cast<const Capsule&>(s);
          bounding.sR.col(0) = frame.getRotation().col(2);
          bounding.sR.col(2) = frame.getRotation().col(0);
          bounding.sl[0] = capsule.halfLength;
          bounding.sr = capsule.radius + s.swept_sphere_radius;
        } else {
          bounding.sr = static_cast<const Sphere&>(s).radius + s.swept_sphere_radius;
        }
      }
      if (t == GEOM_TRIANGLE && !(s.swept_sphere_radius > 0)) {
        const TriangleP& triangle = static_cast<const TriangleP&>(s);
        corners[0] = frame.transform(triangle.a);
        corners[1] = frame.transform(triangle.b);
        corners[2] = frame.transform(triangle.c);
        bounding.hull = 3;
        bounding.hp = corners;
      }
    }
  }
  bool isLeaf(int) const override { return true; }
  int children(int, int*) const override { return 0; }
  const WorldBox& box(int) const override { return bounding; }
  Scalar size(int) const override { return bounding.kind == WorldBox::Bounded ? bounding.e.squaredNorm() : kInf; }
  const ShapeBase& piece(int, int) override { return shape; }
  int primitive(int) const override { return -1; }

 private:
  const ShapeBase& shape;
  WorldBox bounding;
  Vec3s corners[3];
};

template <typename BV>
class BVHTree : public Tree {
 public:
  BVHTree(const BVHModel<BV>& m, const Transform3s& tf_, const Transform3s& frame_) : Tree(tf_, frame_), model(m) {
    if (m.getNumBVs() == 0 || !m.nodes() || m.nodes()->empty() || !m.vertices ||
        (m.getModelType() != BVH_MODEL_POINTCLOUD && !m.tri_indices))
      throw std::invalid_argument("Collision with a BVH model that is not built (call endModel first).");
    nodes = m.nodes().get();
    points_cloud = m.getModelType() == BVH_MODEL_POINTCLOUD;
  }
  bool isLeaf(int node) const override { return (*nodes)[node].isLeaf(); }
  int children(int node, int* out) const override {
    out[0] = checked(node, (*nodes)[node].leftChild());
    out[1] = checked(node, (*nodes)[node].rightChild());
    return 2;
  }
  const WorldBox& box(int node) const override {
    // A node meets many nodes of the other tree in a walk: its last placements are kept.
    Placed& slot = placed_[node % kPlaced];
    if (slot.node != node) {
      new (&slot.box) WorldBox;
      const auto& n = (*nodes)[node];
      placeBox(n.bv, frame, identity_frame, slot.box);
      if (leaf_points && n.isLeaf()) placeHull(n.primitiveId(), slot.box, hull_points_[node % kPlaced]);
      slot.node = node;
    }
    return slot.box;
  }
  Scalar size(int node) const override { return halfExtents((*nodes)[node].bv).squaredNorm(); }
  const ShapeBase& piece(int node, int) override {
    const int prim = (*nodes)[node].primitiveId();
    const auto& V = *model.vertices;
    if (points_cloud) {
      triangle.a = triangle.b = triangle.c = V.at(prim);
    } else {
      const Triangle& t = model.tri_indices->at(prim);
      triangle.a = V.at(t[0]);
      triangle.b = V.at(t[1]);
      triangle.c = V.at(t[2]);
    }
    return triangle;
  }
  int primitive(int node) const override { return (*nodes)[node].primitiveId(); }

 private:
  /// A leaf's own points, placed as its box: its triangle is far tighter than any volume around it.
  void placeHull(int prim, WorldBox& b, Vec3s* points) const {
    const auto& V = *model.vertices;
    if (points_cloud) {
      b.hull = 1;
      points[0] = V.at(prim);
    } else {
      const Triangle& t = model.tri_indices->at(prim);
      b.hull = 3;
      for (int k = 0; k < 3; ++k) points[k] = V.at(t[k]);
    }
    if (!identity_frame)
      for (int k = 0; k < b.hull; ++k) points[k] = frame.transform(points[k]);
    b.hp = points;
  }
  // Child indices are checked on the way down: a crafted node array must not send the walk out of it, nor
  // round in a cycle (children always come after their parent).
  int checked(int node, int child) const {
    if (child <= node || static_cast<std::size_t>(child) >= nodes->size())
      throw std::invalid_argument("BVH model: a node's child index is out of range.");
    return child;
  }
  /// A placed box, built in place on first use (the slots are many, a walk fills few).
  struct Placed {
    Placed() {}
    int node = -1;
    union {
      WorldBox box;
    };
  };
  static constexpr int kPlaced = 32;
  const BVHModel<BV>& model;
  const typename BVHModel<BV>::Nodes* nodes;
  bool points_cloud;
  TriangleP triangle;
  mutable Placed placed_[kPlaced];
  mutable Vec3s hull_points_[kPlaced][3];  // the leaf points of the placed boxes, slot by slot
};

template <typename BV>
class HeightFieldTree : public Tree {
 public:
  HeightFieldTree(const HeightField<BV>& h, const Transform3s& tf_, const Transform3s& frame_)
      : Tree(tf_, frame_), hf(h) {
    // Every index the walk uses is checked on use (a loaded height field may be inconsistent).
    if (h.bvs.empty() || h.x_grid.size() < 2 || h.y_grid.size() < 2 || h.heights.rows() != h.y_grid.size() ||
        h.heights.cols() != h.x_grid.size())
      throw std::invalid_argument("Height field: its grids, heights and nodes do not agree.");
    for (auto& prism : prisms) {
      prism_points[&prism - prisms] = std::make_shared<std::vector<Vec3s>>(6);
      prism = std::make_unique<Convex<Triangle>>(prism_points[&prism - prisms], 6u,
                                                 std::make_shared<std::vector<Triangle>>(), 0u);
    }
  }
  bool isLeaf(int node) const override { return hf.bvs[node].isLeaf(); }
  int children(int node, int* out) const override {
    out[0] = checked(node, hf.bvs[node].leftChild());
    out[1] = checked(node, hf.bvs[node].rightChild());
    return 2;
  }
  const WorldBox& box(int node) const override {
    placeBox(hf.bvs[node].bv, frame, identity_frame, last_);
    return last_;
  }
  Scalar size(int node) const override {
    Vec3s c, e;
    Matrix3s R;
    localBox(hf.bvs[node].bv, c, R, e);
    return e.squaredNorm();
  }
  /// A cell is two triangular prisms from the bottom height up to the surface's two triangles.
  int pieces(int) const override { return 2; }
  const ShapeBase& piece(int node, int k) override {
    const auto& n = hf.bvs[node];
    const Eigen::DenseIndex i = n.y_id, j = n.x_id;
    if (i < 0 || j < 0 || i + 1 >= hf.heights.rows() || j + 1 >= hf.heights.cols())
      throw std::invalid_argument("Height field: a cell index is out of range.");
    const Scalar x0 = hf.x_grid[j], x1 = hf.x_grid[j + 1], y0 = hf.y_grid[i], y1 = hf.y_grid[i + 1];
    const Vec3s c00(x0, y0, hf.heights(i, j)), c01(x1, y0, hf.heights(i, j + 1)),
        c10(x0, y1, hf.heights(i + 1, j)), c11(x1, y1, hf.heights(i + 1, j + 1));
    const Vec3s top[2][3] = {{c00, c01, c11}, {c00, c11, c10}};
    std::vector<Vec3s>& P = *prism_points[k];
    for (int m = 0; m < 3; ++m) {
      P[m] = top[k][m];
      P[3 + m] = Vec3s(top[k][m][0], top[k][m][1], hf.min_height);
    }
    prisms[k]->center = (P[0] + P[1] + P[2] + P[3] + P[4] + P[5]) / 6;
    return *prisms[k];
  }
  int primitive(int node) const override {
    const auto& n = hf.bvs[node];
    return static_cast<int>(n.y_id * (hf.x_grid.size() - 1) + n.x_id);
  }

 private:
  int checked(int node, std::size_t child) const {
    if (child <= static_cast<std::size_t>(node) || child >= hf.bvs.size())
      throw std::invalid_argument("Height field: a node's child index is out of range.");
    return static_cast<int>(child);
  }
  const HeightField<BV>& hf;
  std::shared_ptr<std::vector<Vec3s>> prism_points[2];
  std::unique_ptr<Convex<Triangle>> prisms[2];
  mutable WorldBox last_;
};

template <typename BV>
std::unique_ptr<Tree> bvhTree(const CollisionGeometry& g, const Transform3s& tf, const Transform3s& frame) {
  return std::make_unique<BVHTree<BV>>(static_cast<const BVHModel<BV>&>(g), tf, frame);
}

/// The tree of a geometry placed by tf, its boxes placed by frame; null for kinds the narrow phase cannot walk.
std::unique_ptr<Tree> makeTree(const CollisionGeometry& g, const Transform3s& tf, const Transform3s& frame) {
  switch (g.getObjectType()) {
    case OT_GEOM:
      if (!shapePairFunction(g.getNodeType(), GEOM_HALFSPACE)) return nullptr;
      return std::make_unique<ShapeTree>(static_cast<const ShapeBase&>(g), tf, frame);
    case OT_BVH:
      switch (g.getNodeType()) {
        case BV_AABB: return bvhTree<AABB>(g, tf, frame);
        case BV_OBB: return bvhTree<OBB>(g, tf, frame);
        case BV_RSS: return bvhTree<RSS>(g, tf, frame);
        case BV_kIOS: return bvhTree<kIOS>(g, tf, frame);
        case BV_OBBRSS: return bvhTree<OBBRSS>(g, tf, frame);
        case BV_KDOP16: return bvhTree<KDOP<16>>(g, tf, frame);
        case BV_KDOP18: return bvhTree<KDOP<18>>(g, tf, frame);
        case BV_KDOP24: return bvhTree<KDOP<24>>(g, tf, frame);
        default: return nullptr;
      }
    case OT_HFIELD:
      if (g.getNodeType() == HF_AABB)
        return std::make_unique<HeightFieldTree<AABB>>(static_cast<const HeightField<AABB>&>(g), tf, frame);
      if (g.getNodeType() == HF_OBBRSS)
        return std::make_unique<HeightFieldTree<OBBRSS>>(static_cast<const HeightField<OBBRSS>&>(g), tf, frame);
      return nullptr;
    case OT_OCTREE:
      return makeOcTreeTree(g, tf, frame);
    default:
      return nullptr;
  }
}

[[noreturn]] void unsupported(const CollisionGeometry& g1, const CollisionGeometry& g2) {
  throw std::invalid_argument(std::string("No collision or distance routine for the pair (") +
                              nodeTypeName(g1.getNodeType()) + ", " + nodeTypeName(g2.getNodeType()) + ").");
}

/// Every pair of walkable kinds is walked the same way, leaf against leaf; only kinds without a tree
/// (unknown geometries) are refused, by makeTree.
bool walkable(const CollisionGeometry&, const CollisionGeometry&) { return true; }

struct NodePair {
  Scalar bound;
  int a, b;
  bool operator<(const NodePair& o) const { return bound > o.bound; }  // smallest bound on top
};

/// Leaf against leaf: the closest pair of pieces. Each pair runs in the caller's order (B's piece first
/// when `swapped`), so that it answers exactly as the two pieces queried alone.
void leafPair(Tree& A, int na, Tree& B, int nb, const GJKSolver& solver, bool pen, bool swapped,
              LeafContact& out) {
  out.witness.distance = kInf;
  for (int i = 0; i < A.pieces(na); ++i)
    for (int j = 0; j < B.pieces(nb); ++j) {
      Witness w;
      if (swapped) {
        shapePair(B.piece(nb, j), B.placement(nb), A.piece(na, i), A.placement(na), solver, pen, w);
        flip(w);
      } else {
        shapePair(A.piece(na, i), A.placement(na), B.piece(nb, j), B.placement(nb), solver, pen, w);
      }
      if (w.distance < out.witness.distance) out.witness = w;
    }
  out.b1 = A.primitive(na);
  out.b2 = B.primitive(nb);
}

/// Which tree to descend in a pair of nodes (whether each is a leaf given): the one whose node is not a
/// leaf and is larger.
bool descendFirst(const Tree& A, int a, bool a_leaf, const Tree& B, int b, bool b_leaf) {
  if (a_leaf) return false;
  if (b_leaf) return true;
  return A.size(a) >= B.size(b);
}

/// The separation of the two root volumes of a walk. A placement or a geometry that is not finite gives
/// boxes that seem to overlap everything, so the walk would open every pair of the two trees (for large
/// trees, for minutes) and then report nothing found: it is refused instead.
Scalar rootSeparation(const WorldBox& a, const WorldBox& b) {
  for (const WorldBox* w : {&a, &b}) {
    const bool finite = w->kind == WorldBox::Bounded
                            ? w->c.allFinite() && w->R.allFinite() && w->e.allFinite()
                            : w->n.allFinite() && std::isfinite(w->d) && std::isfinite(w->e[0]);
    if (!finite)
      throw std::invalid_argument("Collision or distance of geometries whose placement or size is not finite.");
  }
  return separation(a, b);
}

/// The pairs of nodes still to open, nearest bound on top.
/// Its room is the thread's, kept from one walk to the next, so that a query allocates nothing for it (a
/// walk started while another is under way on the thread has room of its own).
class Front {
 public:
  Front() {
    static thread_local std::vector<NodePair> kept;
    static thread_local bool lent = false;
    if (!lent) {
      lent = true;
      lent_ = &lent;
      heap_ = &kept;
    } else {
      own_.reserve(64);
      heap_ = &own_;
    }
    heap_->clear();
  }
  ~Front() {
    if (lent_) *lent_ = false;
  }
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;
  bool empty() const { return heap_->empty(); }
  const NodePair& top() const { return heap_->front(); }
  void push(const NodePair& p) {
    heap_->push_back(p);
    std::push_heap(heap_->begin(), heap_->end());
  }
  NodePair pop() {
    std::pop_heap(heap_->begin(), heap_->end());
    const NodePair p = heap_->back();
    heap_->pop_back();
    return p;
  }

 private:
  std::vector<NodePair>* heap_;
  std::vector<NodePair> own_;
  bool* lent_ = nullptr;
};

/// The bounds of the two walks, as types so that descend calls them directly.
struct ByAxes {
  Scalar operator()(const WorldBox& a, const WorldBox& b, Scalar enough) const { return separation(a, b, enough); }
};
struct Near {
  Scalar operator()(const WorldBox& a, const WorldBox& b, Scalar enough) const { return distanceBound(a, b, enough); }
};

/// Opens the pair p by one level of the tree chosen by descendFirst, pushing the child pairs that `keep`
/// accepts by their bound (`bound_of` the two volumes; the others are pruned at once rather than queued);
/// `keep` refuses every bound above `enough`.
template <typename Bound, typename Keep>
void descend(const Tree& A, const Tree& B, const NodePair& p, bool a_leaf, bool b_leaf, Front& front, Scalar enough,
             Bound&& bound_of, Keep&& keep) {
  int kids[8];
  if (descendFirst(A, p.a, a_leaf, B, p.b, b_leaf)) {
    const int n = A.children(p.a, kids);
    const WorldBox& b = B.box(p.b);
    for (int k = 0; k < n; ++k) {
      const Scalar bound = bound_of(A.box(kids[k]), b, enough);
      if (keep(bound)) front.push({bound, kids[k], p.b});
    }
  } else {
    const int n = B.children(p.b, kids);
    const WorldBox& a = A.box(p.a);
    for (int k = 0; k < n; ++k) {
      const Scalar bound = bound_of(a, B.box(kids[k]), enough);
      if (keep(bound)) front.push({bound, p.a, kids[k]});
    }
  }
}

}  // namespace

bool supportsPair(const CollisionGeometry& g1, const CollisionGeometry& g2) {
  auto walkableKind = [](const CollisionGeometry& g) {
    switch (g.getObjectType()) {
      case OT_GEOM:
        return shapePairFunction(g.getNodeType(), GEOM_HALFSPACE) != nullptr;
      case OT_BVH:
        return g.getNodeType() >= BV_AABB && g.getNodeType() <= BV_KDOP24;
      case OT_HFIELD:
        return g.getNodeType() == HF_AABB || g.getNodeType() == HF_OBBRSS;
      case OT_OCTREE:
        return g.getNodeType() == GEOM_OCTREE;
      default:
        return false;
    }
  };
  return walkable(g1, g2) && walkableKind(g1) && walkableKind(g2);
}

void collideGeometries(const CollisionGeometry& g1, const Transform3s& tf1, const CollisionGeometry& g2,
                       const Transform3s& tf2, const GJKSolver& solver, Scalar margin, std::size_t max_contacts,
                       bool compute_penetration, bool caller_swapped, std::vector<LeafContact>& contacts,
                       Scalar& lower_bound) {
  if (!walkable(g1, g2)) unsupported(g1, g2);
  std::unique_ptr<Tree> A = makeTree(g1, tf1, Transform3s()), B = makeTree(g2, tf2, tf1.inverseTimes(tf2));
  if (!A || !B) unsupported(g1, g2);
  lower_bound = kInf;
  if (A->empty() || B->empty()) return;  // nothing occupied: no contact, no finite bound
  Front front;
  Scalar pruned = kInf;  // smallest separation of a pruned pair
  auto keep = [&](Scalar bound) {
    if (!(bound > margin)) return true;
    pruned = std::min(pruned, bound);
    return false;
  };
  const Scalar root = rootSeparation(A->box(0), B->box(0));
  if (keep(root)) front.push({root, 0, 0});
  while (!front.empty()) {
    const NodePair p = front.pop();
    const bool a_leaf = A->isLeaf(p.a), b_leaf = B->isLeaf(p.b);
    if (a_leaf && b_leaf) {
      LeafContact c;
      leafPair(*A, p.a, *B, p.b, solver, compute_penetration, caller_swapped, c);
      lower_bound = std::min(lower_bound, c.witness.distance);
      if (c.witness.distance <= margin) {
        if (contacts.size() < max_contacts) contacts.push_back(c);
        if (contacts.size() >= max_contacts) return;
      }
      continue;
    }
    descend(*A, *B, p, a_leaf, b_leaf, front, margin, ByAxes(), keep);
  }
  lower_bound = std::min(lower_bound, std::max(Scalar(0), pruned));
}

LeafContact distanceGeometries(const CollisionGeometry& g1, const Transform3s& tf1, const CollisionGeometry& g2,
                               const Transform3s& tf2, const GJKSolver& solver, bool signed_distance,
                               bool caller_swapped, Scalar rel_err, Scalar abs_err) {
  // A negative or undefined tolerance asks for nothing looser than the exact answer.
  rel_err = std::max(Scalar(0), rel_err);
  abs_err = std::max(Scalar(0), abs_err);
  if (!walkable(g1, g2)) unsupported(g1, g2);
  std::unique_ptr<Tree> A = makeTree(g1, tf1, Transform3s()), B = makeTree(g2, tf2, tf1.inverseTimes(tf2));
  if (!A || !B) unsupported(g1, g2);
  LeafContact best;
  best.witness.distance = kInf;
  if (A->empty() || B->empty()) return best;  // nothing occupied: infinitely far
  A->leaf_points = B->leaf_points = true;
  // Nearest boxes first: a pair whose bound could improve the best leaf by no more than the tolerated error
  // is not opened (whatever lies in it is at least `bound` away, so the best is within the tolerance of the
  // true distance). Overlapping boxes (bound ≤ 0) are always opened so that the deepest overlap is found.
  auto keep = [&](Scalar bound) { return !(bound > 0 && bound * (1 + rel_err) + abs_err >= best.witness.distance); };
  Front front;
  front.push({rootSeparation(A->box(0), B->box(0)), 0, 0});
  while (!front.empty()) {
    const NodePair p = front.pop();
    if (!keep(p.bound)) break;  // the best improved since the pair was queued: so did it for every other
    const bool a_leaf = A->isLeaf(p.a), b_leaf = B->isLeaf(p.b);
    if (a_leaf && b_leaf) {
      LeafContact c;
      leafPair(*A, p.a, *B, p.b, solver, signed_distance, caller_swapped, c);
      if (c.witness.distance < best.witness.distance) best = c;
      if (!signed_distance && best.witness.distance <= 0) break;  // unsigned, nothing is nearer than touching
      continue;
    }
    descend(*A, *B, p, a_leaf, b_leaf, front, std::max(Scalar(0), best.witness.distance), Near(), keep);
  }
  return best;
}

}  // namespace details
}  // namespace ostrel
