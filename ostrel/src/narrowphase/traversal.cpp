#include "ostrel/narrowphase/traversal.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ostrel/bv/obb.hpp"
#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/hfield/height-field.hpp"
#include "contact-set.hpp"
#include "height-field-surface.hpp"
#include "tree.hpp"
#include "volume-bounds.hpp"

namespace ostrel {
namespace details {

namespace {

const Scalar kInf = std::numeric_limits<Scalar>::infinity();

/// How near a pair's bound may come to the best leaf found and still be taken to tie with it (relative to the
/// sizes at hand): a walk opens no pair that ties. Exact bounds tie by the thousand where the nearest or
/// deepest points make a face (a box over flat ground: every cell under it, each a rounding below the best).
constexpr Scalar kTie = 1e-10;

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

/// Writes every field of a bounded box that the walk reads, in place (a box is written once per visit); the
/// volume's swept rectangle only where `swept` is set.
template <typename BV>
void placeBox(const BV& bv, const Transform3s& tf, bool identity, WorldBox& b, bool swept = true) {
  b.kind = WorldBox::Bounded;
  b.swept = false;
  b.hull = 0;
  b.shape = false;
  if (identity) {
    localBox(bv, b.c, b.R, b.e);
  } else {
    Vec3s c;
    Matrix3s R;
    localBox(bv, c, R, b.e);
    b.c = tf.transform(c);
    b.R = tf.getRotation() * R;
  }
  if (swept) placeSwept(bv, tf, identity, b);
}

/// Signed distance from p to a box (centre c, axes R, half extents e), negative inside.
inline Scalar boxGap(const Vec3s& p, const Vec3s& c, const Matrix3s& R, const Vec3s& e) {
  const Vec3s u = (R.transpose() * (p - c)).cwiseAbs() - e;
  const Scalar most = u.maxCoeff();
  return most > 0 ? u.cwiseMax(Vec3s::Zero()).norm() : most;
}
/// Distance from p to a swept rectangle less its radius (negative within the radius of the rectangle).
inline Scalar rssGap(const Vec3s& p, const RSS& r) {
  const Vec3s v = r.axes.transpose() * (p - r.Tr);
  const Scalar dx = v[0] - std::clamp(v[0], Scalar(0), r.length[0]), dy = v[1] - std::clamp(v[1], Scalar(0), r.length[1]);
  return std::sqrt(dx * dx + dy * dy + v[2] * v[2]) - r.radius;
}
/// A lower bound of the distance from p (the volume's frame) to the points a volume holds, from the parts
/// that box() places: the box, and the swept rectangle where there is one, the latter tried only while the
/// box leaves the bound at most `enough`.
template <typename BV>
Scalar volumeGap(const BV& bv, const Vec3s& p, Scalar) {
  Vec3s c, e;
  Matrix3s R;
  localBox(bv, c, R, e);
  return boxGap(p, c, R, e);
}
inline Scalar volumeGap(const OBB& bv, const Vec3s& p, Scalar) { return boxGap(p, bv.To, bv.axes, bv.extent); }
inline Scalar volumeGap(const RSS& bv, const Vec3s& p, Scalar) { return rssGap(p, bv); }
inline Scalar volumeGap(const OBBRSS& bv, const Vec3s& p, Scalar enough) {
  const Scalar box = boxGap(p, bv.obb.To, bv.obb.axes, bv.obb.extent);
  return box > enough ? box : std::max(box, rssGap(p, bv.rss));
}
inline Scalar volumeGap(const kIOS& bv, const Vec3s& p, Scalar enough) { return volumeGap(bv.obb, p, enough); }

/// A lower bound of the distance from p to the points of a volume that lie below the plane u·x = h (u a
/// unit vector, p above the plane): p's height over the plane, and across u its gap to the volume's box
/// along the direction from the box's centre. Far from a flat face whose slivers and fillets all lie within
/// a hair of the nearest distance, the volumes' boxes poke past the face by more than the hair, and only the
/// plane parts them; minus infinity where p is not above the plane.
template <typename BV>
Scalar gapBelowPlane(const BV& bv, const Vec3s& p, const Vec3s& u, Scalar h) {
  const Scalar height = u.dot(p) - h;
  if (!(height > 0)) return -kInf;
  Vec3s c, e;
  Matrix3s R;
  localBox(bv, c, R, e);
  Vec3s across = p - c;
  across -= u * u.dot(across);
  const Scalar length = across.norm();
  Scalar side = 0;
  if (length > 0) {
    const Vec3s w = across / length;
    side = std::max(Scalar(0), length - (R.transpose() * w).cwiseAbs().dot(e));
  }
  return std::sqrt(height * height + side * side);
}

class ShapeTree : public Tree {
 public:
  ShapeTree(const ShapeBase& s, const Transform3s& tf_, const Transform3s& frame_) : Tree(tf_, frame_), shape(s) {
    buildBounding(s);
    bounding.shape = true;
  }
  bool isLeaf(int) const override { return true; }
  int children(int, int*) const override { return 0; }
  const WorldBox& box(int) const override { return bounding; }
  Scalar size(int) const override { return bounding.kind == WorldBox::Bounded ? bounding.e.squaredNorm() : kInf; }
  const ShapeBase& piece(int, int) override { return shape; }
  int primitive(int) const override { return -1; }

 private:
  /// The shape's volume in the frame of the walk.
  void buildBounding(const ShapeBase& s) {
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
    } else if (t == GEOM_SPHERE) {
      // A ball (a swept point): its box is the cube about it.
      const Scalar r = static_cast<const Sphere&>(s).radius + s.swept_sphere_radius;
      bounding.c = bounding.sc = frame.getTranslation();
      bounding.R = bounding.sR = frame.getRotation();
      bounding.e = Vec3s::Constant(r);
      bounding.swept = true;
      bounding.sr = r;
    } else {
      // The box is taken from the shape's supports along the axes, not from its stored local box, which a
      // shape changed after construction (or never computed) would leave stale.
      AABB local;
      Scalar radius;
      const SupportFunction f = supportFunctionOf(s, radius);
      radius += s.swept_sphere_radius;
      int hint = 0;
      for (int k = 0; k < 3; ++k) {
        local.max_[k] = f(s, Vec3s::Unit(k), hint)[k] + radius;
        local.min_[k] = f(s, -Vec3s::Unit(k), hint)[k] - radius;
      }
      placeBox(local, frame, false, bounding);
      // A capsule is a swept segment: its exact volume bounds far better than the box.
      if (t == GEOM_CAPSULE) {
        const Capsule& capsule = static_cast<const Capsule&>(s);
        bounding.swept = true;
        bounding.sc = frame.getTranslation();
        bounding.sR.col(0) = frame.getRotation().col(2);
        bounding.sR.col(1) = frame.getRotation().col(1);
        bounding.sR.col(2) = frame.getRotation().col(0);
        bounding.sl[0] = capsule.halfLength;
        bounding.sr = capsule.radius + s.swept_sphere_radius;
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
  const ShapeBase& shape;
  WorldBox bounding;
  Vec3s corners[3];
};

/// Room for the boxes that a tree of a BVH model keeps placed in a walk, a slot per node modulo their number:
/// lent by the thread from one walk to the next, so that a query allocates nothing for them once its thread
/// has walked (a walk's two trees, or a walk within a walk, take rooms of their own; a few are kept).
class PlacedRoom {
 public:
  static constexpr int kSlots = 256;
  static constexpr int kUnbuilt = -2;  // a slot whose box was never built (-1 and above: a node's, or none)
  struct Slots {
    /// A placed box, built in place on first use (the slots are many, a walk fills few).
    union alignas(64) Placed {
      Placed() {}
      WorldBox box;
    };
    int node[kSlots];  // the node whose box each slot holds
    Placed placed[kSlots];
    Vec3s hull[kSlots][3];  // the leaf points of the placed boxes, slot by slot
  };
  PlacedRoom() {
    Kept& kept = keptRooms();
    slots_ = kept.count > 0 ? kept.rooms[--kept.count] : new Slots;
    std::fill(slots_->node, slots_->node + kSlots, kUnbuilt);
  }
  ~PlacedRoom() {
    Kept& kept = keptRooms();
    if (kept.count < Kept::kRooms)
      kept.rooms[kept.count++] = slots_;
    else
      delete slots_;
  }
  PlacedRoom(const PlacedRoom&) = delete;
  PlacedRoom& operator=(const PlacedRoom&) = delete;
  Slots& operator*() const { return *slots_; }

 private:
  struct Kept {
    static constexpr int kRooms = 4;
    Slots* rooms[kRooms];
    int count = 0;
    ~Kept() {
      for (int k = 0; k < count; ++k) delete rooms[k];
    }
  };
  static Kept& keptRooms() {
    static thread_local Kept kept;
    return kept;
  }
  Slots* slots_;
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
    // A node meets many nodes of the other tree in a walk: its last placements are kept. A slot's box is
    // built on its first use and then rewritten in place (placeBox writes every field the walk reads).
    PlacedRoom::Slots& slots = *room_;
    const unsigned k = static_cast<unsigned>(node) % PlacedRoom::kSlots;  // node >= 0: a mask
    WorldBox& box = slots.placed[k].box;
    if (slots.node[k] != node) {
      if (slots.node[k] == PlacedRoom::kUnbuilt) new (&box) WorldBox(WorldBox::Unset());
      const auto& n = (*nodes)[node];
      placeBox(n.bv, frame, identity_frame, box, swept_rectangles);
      if (leaf_points && n.isLeaf()) placeHull(n.primitiveId(), box, slots.hull[k]);
      slots.node[k] = node;
    }
    return box;
  }
  Scalar size(int node) const override { return halfExtents((*nodes)[node].bv).squaredNorm(); }
  /// Straight from the node's volume, in the model's frame (the walk's when the frame is the identity, as
  /// for the first geometry of a walk): the same bound as through box(), without placing the box.
  Scalar ballBound(int node, const WorldBox& ball, Scalar enough) const override {
    if (!identity_frame) return Tree::ballBound(node, ball, enough);
    const auto& n = (*nodes)[node];
    const Vec3s& p = ball.sc;
    Scalar gap = volumeGap(n.bv, p, enough + ball.sr);
    if (cut_ && !(gap > enough + ball.sr)) gap = std::max(gap, gapBelowPlane(n.bv, p, cut_u_, cut_h_));
    if (leaf_points && n.isLeaf() && !(gap > enough + ball.sr)) gap = std::max(gap, (leafNearest(n.primitiveId(), p) - p).norm());
    return gap - ball.sr;
  }
  bool cutBySupport(const Vec3s& u) override {
    if (!identity_frame || model.num_vertices == 0) return false;
    const Scalar h = supportValue(u);
    cut_ = std::isfinite(h);
    cut_u_ = u;
    cut_h_ = h;
    return cut_;
  }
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
  int leafPoints(int node, Vec3s* out) const override { return hullOf((*nodes)[node].primitiveId(), out); }

 private:
  /// The largest u·x over the model's points, by a pass over them with four maxima in turn (a vertex's
  /// products need not wait for the previous comparison).
  Scalar supportValue(const Vec3s& u) const {
    const auto& V = *model.vertices;
    const std::size_t n = std::min<std::size_t>(model.num_vertices, V.size());
    Scalar m[4] = {-kInf, -kInf, -kInf, -kInf};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
      for (int k = 0; k < 4; ++k) {
        const Vec3s& v = V[i + k];
        m[k] = std::max(m[k], u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
      }
    for (; i < n; ++i) m[0] = std::max(m[0], u.dot(V[i]));
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
  }
  /// The point of a leaf's own points (its triangle, or its vertex) nearest to p, in the model's frame.
  Vec3s leafNearest(int prim, const Vec3s& p) const {
    const auto& V = *model.vertices;
    if (points_cloud) return V.at(prim);
    const Triangle& t = model.tri_indices->at(prim);
    TriangleFeature feature;
    return closestOnTriangle(p, V.at(t[0]), V.at(t[1]), V.at(t[2]), feature);
  }
  /// A leaf's own points, placed as its box: its triangle is far tighter than any volume around it.
  void placeHull(int prim, WorldBox& b, Vec3s* points) const {
    b.hull = hullOf(prim, points);
    b.hp = points;
  }
  /// The points of a primitive (its triangle's corners, or its vertex) in the frame of the walk; how many.
  int hullOf(int prim, Vec3s* points) const {
    const auto& V = *model.vertices;
    int n = 1;
    if (points_cloud) {
      points[0] = V.at(prim);
    } else {
      const Triangle& t = model.tri_indices->at(prim);
      n = 3;
      for (int k = 0; k < 3; ++k) points[k] = V.at(t[k]);
    }
    if (!identity_frame)
      for (int k = 0; k < n; ++k) points[k] = frame.transform(points[k]);
    return n;
  }
  // Child indices are checked on the way down: a crafted node array must not send the walk out of it, nor
  // round in a cycle (children always come after their parent).
  int checked(int node, int child) const {
    if (child <= node || static_cast<std::size_t>(child) >= nodes->size())
      throw std::invalid_argument("BVH model: a node's child index is out of range.");
    return child;
  }
  const BVHModel<BV>& model;
  const typename BVHModel<BV>::Nodes* nodes;
  bool points_cloud;
  bool cut_ = false;  // the support plane u·x = h of every point, once the walk asks for it
  Vec3s cut_u_;
  Scalar cut_h_ = 0;
  TriangleP triangle;
  PlacedRoom room_;
};

template <typename BV>
class HeightFieldTree : public Tree {
 public:
  HeightFieldTree(const HeightField<BV>& h, const Transform3s& tf_, const Transform3s& frame_)
      : Tree(tf_, frame_), hf(h) {
    mends = true;
    // Every index the walk uses is checked on use (a loaded height field may be inconsistent).
    if (h.bvs.empty() || h.x_grid.size() < 2 || h.y_grid.size() < 2 || h.heights.rows() != h.y_grid.size() ||
        h.heights.cols() != h.x_grid.size())
      throw std::invalid_argument("Height field: its grids, heights and nodes do not agree.");
    for (auto& prism : prisms) {
      prism_points[&prism - prisms] = std::make_shared<std::vector<Vec3s>>(6, Vec3s::Zero());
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
    Vec3s top[3];
    Scalar bottom;
    surfaceTriangle(cell(node, k), top, bottom);
    std::vector<Vec3s>& P = *prism_points[k];
    for (int m = 0; m < 3; ++m) {
      P[m] = top[m];
      P[3 + m] = Vec3s(top[m][0], top[m][1], bottom);
    }
    prisms[k]->center = (P[0] + P[1] + P[2] + P[3] + P[4] + P[5]) / 6;
    return *prisms[k];
  }
  /// The walls between the field's cells lie inside its solid: contacts come from its surface.
  void mend(int node, int k, const ShapeBase& other, const Transform3s& other_tf, const GJKSolver& solver,
            bool compute_penetration, Witness& w) const override {
    if (other.getNodeType() != GEOM_SPHERE)
      return mendSurfaceContact(cell(node, k), tf, other, other_tf, solver, compute_penetration, w);
    // A sphere's centre is placed in the field once a walk.
    if (sphere_.sphere != &other || sphere_.translation != other_tf.getTranslation())
      sphere_ = sphereInField(grid(), tf, other, other_tf);
    sphereSurfaceContact(cell(node, k), tf, sphere_, w);
  }
  /// A sphere's contact with a cell comes from its centre's nearest point on the solid's boundary.
  bool mendAlone(const ShapeBase& other) const override { return other.getNodeType() == GEOM_SPHERE; }
  bool wholeContact(const ShapeBase& other, const Transform3s& other_tf, const GJKSolver& solver, bool swapped,
                    Scalar reach, Witness& w) const override {
    return convexSolidContact(grid(), tf, other, other_tf, solver, swapped, reach, w);
  }
  bool solidContact(int node, int k, const ShapeBase& other, const Transform3s& other_tf, Witness& w) const override {
    return solidSetContact(cell(node, k), tf, other, other_tf, w);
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
  SurfaceCell cell(int node, int k) const {
    const auto& n = hf.bvs[node];
    const Eigen::DenseIndex i = n.y_id, j = n.x_id;
    if (i < 0 || j < 0 || i + 1 >= hf.heights.rows() || j + 1 >= hf.heights.cols())
      throw std::invalid_argument("Height field: a cell index is out of range.");
    return SurfaceCell{grid(), i, j, k};
  }
  SurfaceGrid grid() const {
    return {hf.heights, hf.x_grid, hf.y_grid, hf.min_height, hf.planes.fits(hf.heights) ? &hf.planes : nullptr};
  }
  const HeightField<BV>& hf;
  std::shared_ptr<std::vector<Vec3s>> prism_points[2];
  std::unique_ptr<Convex<Triangle>> prisms[2];
  mutable WorldBox last_;
  mutable SphereInField sphere_;
};

/// Room for the tree of one geometry of a walk, on the caller's stack, so that a query allocates nothing
/// for its two trees (an octree's, defined beside its walk, is held on the heap).
class TreeRoom {
 public:
  TreeRoom() {}
  TreeRoom(const TreeRoom&) = delete;
  TreeRoom& operator=(const TreeRoom&) = delete;
  ~TreeRoom() {
    if (tree_ && !heap_) tree_->~Tree();
  }
  template <typename T, typename... Args>
  Tree* emplace(Args&&... args) {
    static_assert(sizeof(T) <= sizeof(buffer_) && alignof(T) <= alignof(std::max_align_t), "a tree too large for its room");
    tree_ = new (buffer_) T(std::forward<Args>(args)...);
    return tree_;
  }
  Tree* adopt(std::unique_ptr<Tree> tree) {
    heap_ = std::move(tree);
    return tree_ = heap_.get();
  }

 private:
  static constexpr std::size_t kSize =
      std::max({sizeof(ShapeTree), sizeof(BVHTree<AABB>), sizeof(BVHTree<OBB>), sizeof(BVHTree<RSS>),
                sizeof(BVHTree<kIOS>), sizeof(BVHTree<OBBRSS>), sizeof(BVHTree<KDOP<16>>), sizeof(BVHTree<KDOP<18>>),
                sizeof(BVHTree<KDOP<24>>), sizeof(HeightFieldTree<AABB>), sizeof(HeightFieldTree<OBBRSS>)});
  alignas(std::max_align_t) unsigned char buffer_[kSize];
  Tree* tree_ = nullptr;
  std::unique_ptr<Tree> heap_;
};

/// The bounding volume of a BVH model's type.
template <typename Model>
struct VolumeOf;
template <typename BV>
struct VolumeOf<BVHModel<BV>> {
  typedef BV type;
};

/// Calls f with the BVH model g as its own type (a BVHModel<BV>); returns `none` for an unknown volume kind.
template <typename R, typename F>
R withModel(const CollisionGeometry& g, R none, F&& f) {
  switch (g.getNodeType()) {
    case BV_AABB: return f(static_cast<const BVHModel<AABB>&>(g));
    case BV_OBB: return f(static_cast<const BVHModel<OBB>&>(g));
    case BV_RSS: return f(static_cast<const BVHModel<RSS>&>(g));
    case BV_kIOS: return f(static_cast<const BVHModel<kIOS>&>(g));
    case BV_OBBRSS: return f(static_cast<const BVHModel<OBBRSS>&>(g));
    case BV_KDOP16: return f(static_cast<const BVHModel<KDOP<16>>&>(g));
    case BV_KDOP18: return f(static_cast<const BVHModel<KDOP<18>>&>(g));
    case BV_KDOP24: return f(static_cast<const BVHModel<KDOP<24>>&>(g));
    default: return none;
  }
}

/// The tree of a geometry placed by tf, its boxes placed by frame, built in `room`; null for kinds the narrow
/// phase cannot walk.
Tree* makeTree(const CollisionGeometry& g, const Transform3s& tf, const Transform3s& frame, TreeRoom& room) {
  switch (g.getObjectType()) {
    case OT_GEOM:
      if (!shapePairFunction(g.getNodeType(), GEOM_HALFSPACE)) return nullptr;
      return room.emplace<ShapeTree>(static_cast<const ShapeBase&>(g), tf, frame);
    case OT_BVH:
      return withModel<Tree*>(g, nullptr, [&](const auto& model) -> Tree* {
        return room.emplace<BVHTree<typename VolumeOf<std::decay_t<decltype(model)>>::type>>(model, tf, frame);
      });
    case OT_HFIELD:
      if (g.getNodeType() == HF_AABB)
        return room.emplace<HeightFieldTree<AABB>>(static_cast<const HeightField<AABB>&>(g), tf, frame);
      if (g.getNodeType() == HF_OBBRSS)
        return room.emplace<HeightFieldTree<OBBRSS>>(static_cast<const HeightField<OBBRSS>&>(g), tf, frame);
      return nullptr;
    case OT_OCTREE:
      return room.adopt(makeOcTreeTree(g, tf, frame));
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
  bool refined = false;  // between two meshes: a pair with a leaf whose bound is already its triangle's
};

struct EveryPiece {
  void operator()(int, const Witness&) const {}
};

/// Leaf against leaf: the closest pair of pieces. Each pair runs in the caller's order (B's piece first
/// when `swapped`), so that it answers exactly as the two pieces queried alone; `each` sees each pair's
/// outcome (from A's piece towards B's) with the index of A's piece.
template <typename Each = EveryPiece>
void leafPair(Tree& A, int na, Tree& B, int nb, const GJKSolver& solver, bool pen, bool swapped,
              LeafContact& out, Each&& each = Each()) {
  out.witness.distance = kInf;
  for (int i = 0; i < A.pieces(na); ++i)
    for (int j = 0; j < B.pieces(nb); ++j) {
      Witness w;
      const ShapeBase& b = B.piece(nb, j);
      if (A.mends && !B.mends && A.mendAlone(b)) {
        A.mend(na, i, b, B.placement(nb), solver, pen, w);
        each(i, w);
        if (w.distance < out.witness.distance) out.witness = w;
        continue;
      }
      const ShapeBase& a = A.piece(na, i);
      if (swapped) {
        shapePair(b, B.placement(nb), a, A.placement(na), solver, pen, w);
        if (B.mends) B.mend(nb, j, a, A.placement(na), solver, pen, w);
        flip(w);
        if (A.mends) A.mend(na, i, b, B.placement(nb), solver, pen, w);
      } else {
        shapePair(a, A.placement(na), b, B.placement(nb), solver, pen, w);
        if (A.mends) A.mend(na, i, b, B.placement(nb), solver, pen, w);
        if (B.mends) {
          flip(w);
          B.mend(nb, j, a, A.placement(na), solver, pen, w);
          flip(w);
        }
      }
      each(i, w);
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
Scalar rootSeparation(const WorldBox& a, const WorldBox& b);

/// The same for two trees: against a ball straight from the first tree's volume (not finite when a
/// placement or size is not, which is refused the same way).
Scalar rootSeparation(const Tree& A, const Tree& B) {
  const WorldBox& b = B.box(0);
  if (b.kind != WorldBox::Bounded || !b.isBall()) return rootSeparation(A.box(0), b);
  const Scalar bound = A.ballBound(0, b, std::numeric_limits<Scalar>::infinity());
  if (!std::isfinite(bound))
    throw std::invalid_argument("Collision or distance of geometries whose placement or size is not finite.");
  return bound;
}

Scalar rootSeparation(const WorldBox& a, const WorldBox& b) {
  for (const WorldBox* w : {&a, &b}) {
    // Zero times every number is zero unless one of them is not finite (then NaN).
    const Scalar zero = w->kind == WorldBox::Bounded ? (0 * w->c).sum() + (0 * w->R).sum() + (0 * w->e).sum()
                                                     : (0 * w->n).sum() + 0 * w->d + 0 * w->e[0];
    const bool finite = zero == 0;
    if (!finite)
      throw std::invalid_argument("Collision or distance of geometries whose placement or size is not finite.");
  }
  return separation(a, b);
}

/// The pairs of nodes still to open, nearest bound on top: a binary heap of bounds.
/// Its room is the thread's, kept from one walk to the next, so that a query allocates nothing for it (a
/// walk started while another is under way on the thread has room of its own). A pop leaves its place at
/// the root empty for the next push, which a walk makes at once when it opens the pair: a child pair
/// nearer than every other then settles in one step where a push and a pop would each climb the heap.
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
      heap_ = &own_;
    }
  }
  ~Front() {
    if (lent_) *lent_ = false;
  }
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;
  bool empty() const { return n_ == std::size_t(hole_); }
  const NodePair& top() {
    settle();
    return (*heap_)[0];
  }
  // Inlined into every walk: called, it would load the pair whole from the caller's stack just after its
  // fields were stored one by one there, a load that the processor cannot serve from those stores. The
  // vector is room only (its size the capacity, n_ the pairs it holds): the vector's own push would be such
  // a call.
  [[gnu::always_inline]] void push(const NodePair& p) {
    if (hole_) {
      hole_ = false;
      siftDown(p);
      return;
    }
    if (n_ == heap_->size()) grow();
    std::vector<NodePair>& h = *heap_;
    // Up from a new leaf of the heap, each parent farther than p moved down into the place.
    std::size_t k = n_++;
    while (k > 0 && h[(k - 1) / 2].bound > p.bound) {
      h[k] = h[(k - 1) / 2];
      k = (k - 1) / 2;
    }
    h[k] = p;
  }
  NodePair pop() {
    settle();
    hole_ = true;
    return (*heap_)[0];
  }

 private:
  /// Places p at the root and down, each nearer child moved up into the place (inlined as push is, whose
  /// pair it reads).
  [[gnu::always_inline]] void siftDown(const NodePair& p) {
    std::vector<NodePair>& h = *heap_;
    const std::size_t n = n_;
    std::size_t k = 0;
    for (std::size_t child = 1; child < n; child = 2 * k + 1) {
      if (child + 1 < n && h[child + 1].bound < h[child].bound) ++child;
      if (!(h[child].bound < p.bound)) break;
      h[k] = h[child];
      k = child;
    }
    h[k] = p;
  }
  /// Fills the root's place left by a pop with the heap's last pair.
  void settle() {
    if (!hole_) return;
    hole_ = false;
    const NodePair last = (*heap_)[--n_];
    if (n_ > 0) siftDown(last);
  }
  /// More room, twice as much (out of line: a walk's first pairs and a large front's growth only).
  [[gnu::noinline]] void grow() { heap_->resize(std::max<std::size_t>(64, 2 * heap_->size()), NodePair{0, 0, 0}); }
  std::vector<NodePair>* heap_;
  std::vector<NodePair> own_;
  bool* lent_ = nullptr;
  std::size_t n_ = 0;  // the pairs held, at the start of the room
  bool hole_ = false;  // the root's place is empty (a pop's, not yet filled)
};

/// The volumes that the search of a model's volumes has still to open, with their bounds: last in, first
/// out (depth first, the nearer child pushed last), in room for 128 (push false beyond).
struct OpenStack {
  static constexpr bool kNearestFirst = false;
  static constexpr int kVolumes = 128;
  int node[kVolumes];
  Scalar bound[kVolumes];
  int n = 0;
  bool empty() const { return n == 0; }
  bool push(Scalar b, int v) {
    if (n == kVolumes) return false;
    bound[n] = b;
    node[n++] = v;
    return true;
  }
  std::pair<Scalar, int> pop() {
    --n;
    return {bound[n], node[n]};
  }
};
/// The same, nearest bound first (the walks' front).
struct OpenFront {
  static constexpr bool kNearestFirst = true;
  Front front;
  bool empty() const { return front.empty(); }
  bool push(Scalar b, int v) {
    front.push({b, v, 0});
    return true;
  }
  std::pair<Scalar, int> pop() {
    const NodePair p = front.pop();
    return {p.bound, p.a};
  }
};

/// A sphere's centre or a capsule's core in a BVH model's frame, as the search of the model's volumes bounds
/// it: its signed distance to what a node's volume holds, and to a leaf's own points (a triangle's corners,
/// or a vertex), at least as tightly as the walk bounds them. A bound it cannot give (false) leaves the query
/// to the walk.
struct BallProbe {
  // Depth first: its bounds are cheap and a stack cheaper than a heap (against a mesh apart 0.45 against
  // 0.72 us, touching 1.8 against 2.5).
  using Open = OpenStack;
  Vec3s centre;
  Scalar radius;
  template <typename BV>
  bool volume(const BV& bv, Scalar enough, Scalar& gap) const {
    gap = volumeGap(bv, centre, enough + radius) - radius;
    return true;
  }
  bool points(const Vec3s* p, int n, Scalar& gap) const {
    TriangleFeature feature;
    gap = ((n == 1 ? p[0] : closestOnTriangle(centre, p[0], p[1], p[2], feature)) - centre).norm() - radius;
    return true;
  }
};
/// A capsule's core [p0, p1] against the volumes' swept rectangles (of RSS and OBBRSS volumes) and the
/// triangles, by their distance less the radii, where they do not meet (the walk bounds the others by
/// their boxes).
struct SegmentProbe {
  // Nearest first: depth first opens many more volumes, each bound dear (10.3 against 14.1 us).
  using Open = OpenFront;
  Vec3s p0, p1;
  Scalar radius;
  template <typename BV>
  bool volume(const BV&, Scalar, Scalar&) const {
    return false;
  }
  bool volume(const RSS& r, Scalar enough, Scalar& gap) const {
    const Scalar core = segmentRectangleDistance(p0, p1, r.center(), r.axes, r.length[0] / 2, r.length[1] / 2,
                                                 enough + radius + r.radius);
    gap = core - radius - r.radius;
    return core > 0;
  }
  bool volume(const OBBRSS& bv, Scalar enough, Scalar& gap) const { return volume(bv.rss, enough, gap); }
  bool points(const Vec3s* p, int n, Scalar& gap) const {
    if (n != 3) return false;
    const Scalar core = segmentTriangleDistance(p0, p1, p);
    gap = core - radius;
    return core > 0;
  }
};

/// The shape a probe stands for against a built BVH model (g1), answered from the model's volumes without
/// building either tree or placing a box per node, the volumes opened as the probe's open list orders them.
/// True where the shape lies farther than the margin from every volume the walk would test, `lower_bound`
/// then the least bound pruned. With `nearest` (one contact and its depth asked), a leaf within the margin is
/// bounded by its own points and the search goes on until no volume left can hold a nearer one: true with the
/// nearest leaf in `leaf` (left at -1 where none lies within the margin) and the least bound pruned in
/// `lower_bound` (a mesh within a 0.1 margin of a sphere or a capsule 0.05 from it: 0.57 / 0.89 of the walk's
/// time). False (the walk has to run) where g1 is not a built BVH model or a bound cannot be given, when more
/// volumes wait than a stack holds, or without `nearest` at a leaf within the margin or after 128 volumes (the
/// walk is then the cheaper).
template <typename Probe>
bool searchVolumes(const CollisionGeometry& g1, const Probe& probe, Scalar margin, bool nearest, Scalar& lower_bound,
                   int& leaf) {
  return withModel<bool>(g1, false, [&](const auto& model) {
    const auto& nodes = model.nodes();
    if (model.getNumBVs() == 0 || !nodes || nodes->empty()) return false;  // not built: the walk refuses it
    const bool cloud = model.getModelType() == BVH_MODEL_POINTCLOUD;
    if (nearest && (!model.vertices || (!cloud && !model.tri_indices))) return false;
    const auto& N = *nodes;
    Scalar root;
    if (!probe.volume(N[0].bv, kInf, root)) return false;
    if (!std::isfinite(root))
      throw std::invalid_argument("Collision or distance of geometries whose placement or size is not finite.");
    if (root > margin) {
      lower_bound = root;
      return true;
    }
    if (N[0].isLeaf()) return false;
    auto leafGap = [&](int prim, Scalar& gap) {
      const auto& V = *model.vertices;
      Vec3s p[3];
      if (cloud) {
        p[0] = V.at(prim);
        return probe.points(p, 1, gap);
      }
      const Triangle& t = model.tri_indices->at(prim);
      for (int k = 0; k < 3; ++k) p[k] = V.at(t[k]);
      return probe.points(p, 3, gap);
    };
    constexpr int kVolumes = 128;
    int tested = 1;
    Scalar pruned = kInf, enough = margin, best = kInf;
    typename Probe::Open open;
    open.push(root, 0);
    while (!open.empty()) {
      const auto [at_bound, at] = open.pop();
      if (at_bound > enough || at_bound >= best) {  // a nearer leaf was found since it was queued
        pruned = std::min(pruned, at_bound);
        if (open.kNearestFirst) break;  // and so is every volume left
        continue;
      }
      const auto& node = N[at];
      int within[2], n_within = 0;
      Scalar within_bound[2];
      for (const int child : {node.leftChild(), node.rightChild()}) {
        if (child <= at || static_cast<std::size_t>(child) >= N.size()) return false;  // the walk refuses it
        if (++tested > kVolumes && !nearest) return false;
        Scalar bound;
        if (!probe.volume(N[child].bv, enough, bound)) return false;
        if (!(bound > enough) && N[child].isLeaf()) {
          Scalar own;
          if (!nearest || !leafGap(N[child].primitiveId(), own)) return false;
          bound = std::max(bound, own);
          if (!(bound > enough) && bound < best) {
            best = bound;
            leaf = child;
            enough = std::min(margin, best);
            continue;
          }
        }
        if (bound > enough || bound >= best) {
          pruned = std::min(pruned, bound);
        } else {
          within_bound[n_within] = bound;
          within[n_within++] = child;
        }
      }
      // The nearer child last, so that a stack opens it next: where there is a contact, it is reached sooner.
      if (n_within == 2 && within_bound[0] < within_bound[1]) {
        std::swap(within[0], within[1]);
        std::swap(within_bound[0], within_bound[1]);
      }
      for (int k = 0; k < n_within; ++k)
        if (!open.push(within_bound[k], within[k])) return false;
    }
    lower_bound = pruned;
    return true;
  });
}

/// A sphere (g2) against a built BVH model (g1), or with `nearest` a capsule, by searchVolumes; false for
/// other shapes (the walk has to run).
bool shapeAgainstVolumes(const CollisionGeometry& g1, const Transform3s& tf1, const CollisionGeometry& g2,
                         const Transform3s& tf2, Scalar margin, bool nearest, Scalar& lower_bound, int& leaf) {
  leaf = -1;
  if (g1.getObjectType() != OT_BVH || g2.getObjectType() != OT_GEOM) return false;
  const Vec3s centre = tf1.getRotation().transpose() * (tf2.getTranslation() - tf1.getTranslation());
  if (g2.getNodeType() == GEOM_SPHERE) {
    const Sphere& sphere = static_cast<const Sphere&>(g2);
    return searchVolumes(g1, BallProbe{centre, sphere.radius + sphere.swept_sphere_radius}, margin, nearest,
                         lower_bound, leaf);
  }
  if (g2.getNodeType() == GEOM_CAPSULE && nearest) {
    const Capsule& capsule = static_cast<const Capsule&>(g2);
    const Vec3s half = tf1.getRotation().transpose() * (tf2.getRotation().col(2) * capsule.halfLength);
    return searchVolumes(g1, SegmentProbe{centre - half, centre + half, capsule.radius + capsule.swept_sphere_radius},
                         margin, nearest, lower_bound, leaf);
  }
  return false;
}

/// The bounds of the two walks, as types so that descend calls them directly.
/// Between two nodes of trees the line of centres is not tried: their swept rectangles are fitted to the
/// same points as their boxes and part boxes that overlap too seldom to pay for the test (wam meshes against
/// each other: never, for an eighth of the walk's time); a shape's swept segment or triangle does. A shape
/// that is its box alone (a box, a cylinder, a convex) leaves only the node's rectangle to part boxes that
/// overlap, as seldom: the line is tried there only where the boxes are apart (a mesh pressed by a box: in
/// none of 48 pairs a query, for a tenth of its instructions).
struct ByAxes {
  Scalar operator()(const WorldBox& a, const WorldBox& b, Scalar enough,
                    Scalar deep = -std::numeric_limits<Scalar>::infinity()) const {
    if (!a.shape && !b.shape) return separation<true>(a, b, enough);
    const WorldBox& shape = a.shape ? a : b;
    const bool own_volume = shape.swept || shape.hull > 0;
    return separation(a, b, enough, own_volume ? CentreLine::Always : CentreLine::WhereApart, deep);
  }
};
/// ByAxes, and for a volume that carries a leaf's triangle (placed only while the walk looks for the
/// deepest pair) the triangle's own separating axes, tried first: the pair's depth, bounded before it is
/// computed, which prunes most such pairs alone. The walk opens every pair whose bound is below the
/// deepest leaf's depth and no other, and most pairs queued stay in the front to the end: two boxes whose
/// faces overlap by more than an eighth of the smaller one's half diagonal get their faces' gap alone, as
/// the cross products of their axes part or tighten such a pair too seldom to pay (a mesh pressed by a box:
/// a seventh of the query's instructions saved; a box apart from the mesh within the margin, where they
/// part the shallow overlaps: as before, to 0.3 %). Apart, a triangle against a box gets the distance
/// walk's bound too (along the line of their nearest points, where its axes miss a corner's distance to an
/// edge: a third fewer leaves' distances computed), and boxes against a shape that is its box alone get
/// it only where they lie apart by more than twice the smaller one's half diagonal, their axes being
/// enough nearer (a box 0.05 from the mesh within a 0.1 margin: a tenth of the query's instructions saved
/// against the line of centres wherever apart, 1 % more pairs opened; 0.5 from it within a 1.0 margin, a
/// seventh saved); a capsule gets the distance of its core segment to a triangle or to a node's swept
/// rectangle instead.
struct ByTriangles {
  Scalar operator()(const WorldBox& a, const WorldBox& b, Scalar enough) const {
    if (a.isBall() || b.isBall()) return ByAxes()(a, b, enough);
    // A swept segment (a capsule's core) apart from a triangle or a node's swept rectangle is bounded by
    // their distance: the triangle's exactly, the node's far more tightly than the boxes.
    const WorldBox* segment = b.shape && sweptSegment(b) ? &b : a.shape && sweptSegment(a) ? &a : nullptr;
    if (segment) {
      const Scalar gap = sweptSegmentGap(*segment, segment == &b ? a : b, enough);
      if (gap > -kInf) return gap;
    }
    if (a.hull != 3 && b.hull != 3) {
      const Scalar size2 = std::min(a.e.squaredNorm(), b.e.squaredNorm());
      const WorldBox& shape = a.shape ? a : b;
      if (shape.swept || shape.hull > 0) return ByAxes()(a, b, enough, -std::sqrt(size2) / 8);
      // Against a shape that is its box alone, the boxes' axes are enough near; apart by more than twice the
      // smaller one's half diagonal, where the axes lie at an angle to the line between the boxes, the gap
      // along the line of their nearest points is tried too (the distance walk's bound).
      const Scalar boxes = separation(a, b, enough, CentreLine::Never, -std::sqrt(size2) / 8);
      const bool far = boxes > 0 && boxes * boxes > 4 * size2 && !(boxes > enough);
      return far ? std::max(boxes, distanceBound(a, b, enough)) : boxes;
    }
    const Scalar triangle = triangleGap(a, b, enough);
    // An overlap of a triangle and a box is bounded by its depth itself: the boxes' axes cannot do better.
    if (triangle > enough || (triangle <= 0 && (triangleAgainstBox(a, b) || triangleAgainstBox(b, a)))) return triangle;
    if (triangleAgainstBox(a, b) || triangleAgainstBox(b, a)) return std::max(triangle, distanceBound(a, b, enough));
    return std::max(triangle, ByAxes()(a, b, enough));
  }
};
/// Between two meshes, the separating axes of the boxes (ByAxes) and the pieces' size: two triangles
/// overlap by at most half the smaller one's size (the first is flat along its normal, so that the second is
/// pushed clear along it by at most half its extent), so that a pair of nodes whose triangles are all small
/// cannot hold a pair deeper than that however far their boxes overlap: such a pair is pruned before its
/// axes are tried. A pair with a leaf is queued with this bound and refined by its triangle's axes only when
/// it comes out of the front (most are pruned before).
struct ByMeshPieces {
  Scalar operator()(const WorldBox& a, const WorldBox& b, Scalar enough) const {
    if (enough < 0) {
      const Scalar reach = std::min(pieceReach(a), pieceReach(b));
      if (reach < enough * enough) return -std::sqrt(reach);
    }
    return ByAxes()(a, b, enough);
  }
};
struct Near {
  Scalar operator()(const WorldBox& a, const WorldBox& b, Scalar enough) const { return distanceBound(a, b, enough); }
};

}  // namespace

Scalar Tree::ballBound(int node, const WorldBox& ball, Scalar enough) const {
  return leaf_points ? distanceBound(box(node), ball, enough) : separation(box(node), ball, enough);
}

namespace {

/// Opens the pair p by one level of the tree chosen by descendFirst, pushing the child pairs that `keep`
/// accepts by their bound (`bound_of` the two volumes; the others are pruned at once rather than queued);
/// `keep` refuses every bound above `enough`. Inlined into the walk, as the front's push is: called, its
/// bounds and `keep`'s state go through memory (a mesh against a sphere within the margin: 3 % of a query).
template <typename Bound, typename Keep>
[[gnu::always_inline]] inline void descend(const Tree& A, const Tree& B, const NodePair& p, bool a_leaf, bool b_leaf, Front& front, Scalar enough,
             Bound&& bound_of, Keep&& keep) {
  int kids[8];
  if (descendFirst(A, p.a, a_leaf, B, p.b, b_leaf)) {
    const int n = A.children(p.a, kids);
    const WorldBox& b = B.box(p.b);
    const bool ball = b.kind == WorldBox::Bounded && b.isBall();
    for (int k = 0; k < n; ++k) {
      const Scalar bound = ball ? A.ballBound(kids[k], b, enough) : bound_of(A.box(kids[k]), b, enough);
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

/// The leaf of A reached from its root by the child of least distance bound to B's root at each level, of
/// children whose bounds tie the one whose box's centre lies nearest B's (over a flat face all tie: the
/// leaf is then the one under B's middle, as near as any).
int nearerLeaf(const Tree& A, const Tree& B) {
  const WorldBox& b = B.box(0);
  const bool ball = b.kind == WorldBox::Bounded && b.isBall();
  int node = 0, kids[8];
  Scalar bounds[8], gaps[8];
  while (!A.isLeaf(node)) {
    const int n = A.children(node, kids);
    Scalar least = kInf;
    for (int k = 0; k < n; ++k) {
      const WorldBox& a = A.box(kids[k]);
      gaps[k] = (a.c - b.c).squaredNorm();
      bounds[k] = ball ? A.ballBound(kids[k], b, kInf) : Near()(a, b, kInf);
      least = std::min(least, bounds[k]);
    }
    const Scalar tie = least + kTie * (1 + std::abs(least));
    Scalar nearest = kInf;
    int next = kids[0];
    for (int k = 0; k < n; ++k)
      if (!(bounds[k] > tie) && gaps[k] < nearest) {
        nearest = gaps[k];
        next = kids[k];
      }
    node = next;
  }
  return node;
}

/// Opens a pair of two inner nodes of about the same size by a level of both trees at once, pushing the
/// child pairs that `keep` accepts by their bound: one pair queued and popped where splitting one tree and
/// then the other takes three, the same pairs bounded. Other pairs are opened as descend does.
template <typename Bound, typename Keep>
void descendBoth(const Tree& A, const Tree& B, const NodePair& p, bool a_leaf, bool b_leaf, Front& front, Scalar enough,
                 Bound&& bound_of, Keep&& keep) {
  if (a_leaf || b_leaf) return descend(A, B, p, a_leaf, b_leaf, front, enough, bound_of, keep);
  const Scalar size_a = A.size(p.a), size_b = B.size(p.b);
  if (size_a > 4 * size_b || size_b > 4 * size_a) return descend(A, B, p, a_leaf, b_leaf, front, enough, bound_of, keep);
  int kids_a[8], kids_b[8];
  const int na = A.children(p.a, kids_a), nb = B.children(p.b, kids_b);
  for (int i = 0; i < na; ++i) {
    const WorldBox& a = A.box(kids_a[i]);
    for (int j = 0; j < nb; ++j) {
      const Scalar bound = bound_of(a, B.box(kids_b[j]), enough);
      if (keep(bound)) front.push({bound, kids_a[i], kids_b[j]});
    }
  }
}

}  // namespace

/// Brings the contacts of a walk of the tree A against the plain shape `other` to A's whole solid, where A can
/// tell the shape's contact with it exactly (wholeContact): no contact deeper than the shape lies in the solid,
/// and the deepest as deep (that contact, where none of the cells' was). Contacts beyond the margin go.
void wholeSolidContact(const Tree& A, const ShapeBase& other, const Transform3s& other_tf, const GJKSolver& solver,
                       bool swapped, Scalar margin, std::vector<LeafContact>& contacts) {
  if (!A.mends || contacts.empty()) return;
  std::size_t deepest = 0;
  for (std::size_t k = 1; k < contacts.size(); ++k)
    if (contacts[k].witness.distance < contacts[deepest].witness.distance) deepest = k;
  if (!(contacts[deepest].witness.distance < 0)) return;
  Witness whole;
  if (!A.wholeContact(other, other_tf, solver, swapped, -contacts[deepest].witness.distance, whole)) return;
  for (LeafContact& c : contacts) {
    Witness& w = c.witness;
    if (w.distance < whole.distance) {
      w.distance = whole.distance;
      w.p1 = w.p2 - whole.distance * w.normal;
    }
  }
  contacts[deepest].witness = whole;
  contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                [&](const LeafContact& c) { return !(c.witness.distance <= margin); }),
                 contacts.end());
}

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
  int probed_leaf;
  const bool probed =
      shapeAgainstVolumes(g1, tf1, g2, tf2, margin, max_contacts == 1 && compute_penetration, lower_bound, probed_leaf);
  if (probed && probed_leaf < 0) return;
  TreeRoom room_a, room_b;
  Tree* A = makeTree(g1, tf1, Transform3s(), room_a);
  Tree* B = makeTree(g2, tf2, tf1.inverseTimes(tf2), room_b);
  if (!A || !B) unsupported(g1, g2);
  if (probed) {  // the nearest leaf, found without the walk
    LeafContact c;
    leafPair(*A, probed_leaf, *B, 0, solver, compute_penetration, caller_swapped, c);
    lower_bound = std::min(lower_bound, c.witness.distance);
    if (c.witness.distance <= margin) contacts.push_back(c);
    return;
  }
  lower_bound = kInf;
  if (A->empty() || B->empty()) return;  // nothing occupied: no contact, no finite bound
  // One contact asked of a tree against a plain shape, or of two meshes: it is the nearest (deepest) leaf
  // pair, so the walk goes on past the first leaf within the margin until no pair left can hold a nearer
  // one. Without the depth, overlapping leaves are all as near as touching: the first found answers. Other
  // pairs of trees give the first pair found; the bound holds either way.
  const bool meshes = g1.getObjectType() == OT_BVH && g2.getObjectType() == OT_BVH;
  const bool one = max_contacts == 1 && (A->isLeaf(0) || B->isLeaf(0) || meshes);
  // Several contacts asked, with their depths, of a tree whose pieces are parts of a larger solid (a height
  // field) against a bounded plain shape: contacts of that solid, each where its normal is the solid's (not
  // one per piece about a point, nor slanted at a cell's edge), the one contact first and of the others the
  // deepest the walk meets, none the same as another. The walk looks for the deepest leaf as for one contact
  // and opens besides the pairs that could add to the set, each of a leaf's pieces offered to it.
  const bool contact_set = !one && max_contacts > 1 && compute_penetration && A->mends && !B->mends &&
                           g2.getObjectType() == OT_GEOM && B->isLeaf(0) && B->box(0).kind == WorldBox::Bounded;
  const bool nearest = one || contact_set;
  // Two contacts the same within 1e-4 of the shape's size: a curved shape's one contact, met from the cells
  // about it and from the solid's block, comes out with its point moved by the solvers' normals' error times
  // the shape's curvature radius (some 1e-6 of its size, and more where it is flat-bottomed).
  ContactSet set(contact_set ? max_contacts : 0, 1e-4 * std::sqrt(B->size(0)));
  LeafContact best;
  best.witness.distance = kInf;
  // Looking for the deepest, a pair with a leaf's triangle is bounded by the triangle's own separating axes
  // as it is queued, before its depth is computed (the costly part): that bound is the depth of a triangle
  // against a box or a triangle, so the deepest pair comes out first and the pairs that cannot beat it are
  // pruned without their depth. Between two meshes, whose overlaps queue such pairs by the hundred, a pair
  // is bounded so only as it comes out of the front.
  const bool tighten = nearest && compute_penetration;
  const bool refine = tighten && meshes;
  A->leaf_points = B->leaf_points = tighten && !refine;
  // Between two meshes a pair is bounded by the separating axes of the boxes and, with a leaf, by its
  // triangle's axes against the other's box: the swept rectangles are never read, nor are they against a
  // shape that is its box alone, whose walk bounds a node by its box's axes (the line of centres only far).
  if (meshes) A->swept_rectangles = B->swept_rectangles = false;
  if (tighten && !refine && (g1.getObjectType() == OT_GEOM) != (g2.getObjectType() == OT_GEOM)) {
    Tree& tree = g1.getObjectType() == OT_GEOM ? *B : *A;
    const WorldBox& shape = (&tree == A ? B : A)->box(0);
    if (shape.kind == WorldBox::Bounded && !shape.swept && shape.hull == 0) tree.swept_rectangles = false;
  }
  // Pairs beyond the margin, or no nearer than the best pair of leaves so far, are pruned; the least bound
  // pruned stays part of the lower bound.
  Front front;
  Scalar pruned = kInf;
  Scalar enough = margin;
  // A pair no nearer than the best is pruned too: it can hold none nearer. With a bound exact for a
  // triangle against a box, the pairs that tie with the best (the triangles about its deepest vertex, their
  // bounds a rounding below its depth) would otherwise all have their depth computed: a pair is taken to
  // tie when its bound is within kTie of the best, relative to the sizes at hand.
  Scalar tie = kInf;  // the bound from which a pair ties with the best or is farther
  Scalar set_tie = kInf;  // the same with the farthest contact of a full set
  // A tree's mend may answer the piece that holds a sphere's centre deeper than the piece itself (a height
  // field's, whose depth is then the solid's) and no other deeper, and only that piece: an overlapping pair
  // is opened whatever the margin (the leaves' answers are held to it), and no deeper answer is pruned by a
  // tie while none has been found.
  const bool mended = A->mends || B->mends;
  auto keep = [&](Scalar bound) {
    if (mended && !(bound > 0) && !(bound >= tie)) return true;
    if (!(bound > enough) && !(bound >= tie)) return true;
    if (contact_set && !(bound > margin) && !(bound >= set_tie)) return true;
    pruned = std::min(pruned, bound);
    return false;
  };
  const Scalar root = rootSeparation(*A, *B);
  if (keep(root)) front.push({root, 0, 0});
  // The pairs come out nearest bound first: when the walk stops, the next one's bound is below every
  // bound left in the front.
  Scalar unopened = kInf;
  while (!front.empty()) {
    const NodePair p = front.pop();
    if (!keep(p.bound)) {  // the best pair of leaves improved since p was queued
      unopened = p.bound;
      break;
    }
    const bool a_leaf = A->isLeaf(p.a), b_leaf = B->isLeaf(p.b);
    if (refine && (a_leaf || b_leaf) && !p.refined) {
      // Its bound by the triangle's axes (the depth itself for a triangle against a box or a triangle): back
      // into the front unless it stays the least. Its boxes are taken with their leaves' points only here.
      Vec3s points_a[3], points_b[3];
      const int hull_a = a_leaf ? A->leafPoints(p.a, points_a) : 0, hull_b = b_leaf ? B->leafPoints(p.b, points_b) : 0;
      const Scalar bound =
          std::max(p.bound, leafPairGap(A->box(p.a), points_a, hull_a, B->box(p.b), points_b, hull_b, enough));
      if (!keep(bound)) continue;
      if (!front.empty() && bound > front.top().bound) {
        front.push({bound, p.a, p.b, true});
        continue;
      }
    }
    if (a_leaf && b_leaf) {
      LeafContact c;
      if (contact_set) {
        leafPair(*A, p.a, *B, p.b, solver, compute_penetration, caller_swapped, c, [&](int k, const Witness& w) {
          if (!(w.distance <= margin)) return;
          LeafContact solid;
          solid.witness = w;
          if (!A->solidContact(p.a, k, static_cast<const ShapeBase&>(g2), B->placement(p.b), solid.witness) ||
              !(solid.witness.distance <= margin))
            return;
          solid.b1 = A->primitive(p.a);
          solid.b2 = B->primitive(p.b);
          set.offer(solid);
        });
        const Scalar farthest = set.farthest();
        if (farthest < kInf) set_tie = farthest - kTie * (1 + std::abs(farthest));
      } else {
        leafPair(*A, p.a, *B, p.b, solver, compute_penetration, caller_swapped, c);
      }
      // Without the depth an overlap only comes out non-positive: the pair's own bound stays below it.
      const Scalar leaf_bound = compute_penetration || c.witness.distance > 0 ? c.witness.distance
                                                                              : std::min(c.witness.distance, p.bound);
      lower_bound = std::min(lower_bound, leaf_bound);
      if (!(c.witness.distance <= margin)) continue;
      if (!nearest) {
        contacts.push_back(c);
        if (contacts.size() >= max_contacts) {
          if (!front.empty()) unopened = front.top().bound;
          break;
        }
        continue;
      }
      if (c.witness.distance < best.witness.distance) {
        best = c;
        tie = best.witness.distance - kTie * (1 + std::abs(best.witness.distance));
      }
      enough = std::min(margin, contact_set ? std::max(best.witness.distance, set.farthest()) : best.witness.distance);
      if (!compute_penetration && best.witness.distance <= 0) {
        if (!front.empty()) unopened = front.top().bound;
        break;
      }
      continue;
    }
    if (meshes && nearest)
      descendBoth(*A, *B, p, a_leaf, b_leaf, front, enough, ByMeshPieces(), keep);
    else if (meshes)
      descend(*A, *B, p, a_leaf, b_leaf, front, enough, ByMeshPieces(), keep);
    else if (tighten)
      descend(*A, *B, p, a_leaf, b_leaf, front, enough, ByTriangles(), keep);
    else
      descend(*A, *B, p, a_leaf, b_leaf, front, enough, ByAxes(), keep);
  }
  if (nearest && best.witness.distance <= margin) contacts.push_back(best);
  if (compute_penetration && g2.getObjectType() == OT_GEOM)
    wholeSolidContact(*A, static_cast<const ShapeBase&>(g2), tf2, solver, caller_swapped, margin, contacts);
  if (contact_set && !contacts.empty()) set.finish(contacts.front(), contacts);
  lower_bound = std::min({lower_bound, pruned, unopened});
  for (const LeafContact& c : contacts) lower_bound = std::min(lower_bound, c.witness.distance);
}

LeafContact distanceGeometries(const CollisionGeometry& g1, const Transform3s& tf1, const CollisionGeometry& g2,
                               const Transform3s& tf2, const GJKSolver& solver, bool signed_distance,
                               bool caller_swapped, Scalar rel_err, Scalar abs_err) {
  // A negative or undefined tolerance asks for nothing looser than the exact answer.
  rel_err = std::max(Scalar(0), rel_err);
  abs_err = std::max(Scalar(0), abs_err);
  if (!walkable(g1, g2)) unsupported(g1, g2);
  TreeRoom room_a, room_b;
  Tree* A = makeTree(g1, tf1, Transform3s(), room_a);
  Tree* B = makeTree(g2, tf2, tf1.inverseTimes(tf2), room_b);
  if (!A || !B) unsupported(g1, g2);
  LeafContact best;
  best.witness.distance = kInf;
  if (A->empty() || B->empty()) return best;  // nothing occupied: infinitely far
  A->leaf_points = B->leaf_points = true;
  // A plain shape that reaches into a height field's solid is as far as it is deep: the one-contact walk,
  // which prunes by the pieces' depths, answers for it as soon as a piece is found touching or overlapping,
  // where this walk would open every pair of overlapping boxes to find the deepest.
  const bool sunk_answers = signed_distance && A->mends && g2.getObjectType() == OT_GEOM;
  bool sunk = false;
  // Nearest boxes first: a pair whose bound could improve the best leaf by no more than the tolerated error
  // (or ties with it) is not opened (whatever lies in it is at least `bound` away, so the best is within the
  // tolerance of the true distance). Overlapping boxes (bound ≤ 0) are always opened so that the deepest
  // overlap is found.
  Scalar tie = kInf;
  auto keep = [&](Scalar bound) {
    return !(bound > 0 && (bound * (1 + rel_err) + abs_err >= best.witness.distance || bound >= tie));
  };
  // A leaf to start from, reached by the nearer child at each level: over a face whose bounds tie (a box over
  // flat ground, every cell under it as near as the box is high) the walk would open the tree level by level
  // until its first leaf, and then stop at once. A ball's nearest point is one, its bounds seldom tie.
  const Scalar root = rootSeparation(*A, *B);
  if (sunk_answers && B->isLeaf(0) && !B->box(0).isBall()) {
    leafPair(*A, nearerLeaf(*A, *B), *B, 0, solver, true, caller_swapped, best);
    tie = best.witness.distance - kTie * (1 + std::abs(best.witness.distance));
    sunk = best.witness.distance <= 0;
  }
  if (!sunk) {
    Front front;
    front.push({root, 0, 0});
    // A ball far from the first tree (beyond four times its root's half diagonal from the root's centre) that
    // has made the walk open many pairs gets that tree's support plane across the direction to it, which
    // bounds only what lies beyond the plane: a far ball over a flat face otherwise opens every node whose box
    // pokes past the face (one in three of a CAD link's), as the boxes' tilt then outweighs how much farther
    // their contents are. It costs a pass over the tree's points; nearer, the walk parts the nodes itself.
    constexpr int kOpensBeforeCut = 128;
    int opens = 0;
    while (!front.empty()) {
      const NodePair p = front.pop();
      if (!keep(p.bound)) break;  // the best improved since the pair was queued: so did it for every other
      if (++opens == kOpensBeforeCut) {
        const WorldBox& b = B->box(0);
        if (B->isLeaf(0) && b.kind == WorldBox::Bounded && b.isBall()) {
          const Vec3s away = b.sc - A->box(0).c;
          if (away.squaredNorm() > 16 * A->size(0)) A->cutBySupport(away.normalized());
        }
      }
      const bool a_leaf = A->isLeaf(p.a), b_leaf = B->isLeaf(p.b);
      if (a_leaf && b_leaf) {
        LeafContact c;
        leafPair(*A, p.a, *B, p.b, solver, signed_distance, caller_swapped, c);
        if (c.witness.distance < best.witness.distance) {
          best = c;
          tie = best.witness.distance - kTie * (1 + std::abs(best.witness.distance));
        }
        if (!signed_distance && best.witness.distance <= 0) break;  // unsigned, nothing is nearer than touching
        if (sunk_answers && best.witness.distance <= 0) {
          sunk = true;
          break;
        }
        continue;
      }
      // A child's box may bound it less tightly than its parent's (a thin slab's swept rectangle rises above
      // the slab): what the parent's bound holds off holds for the child too, so that over a face of ties
      // no child comes out nearer than the face.
      const Scalar parent = p.bound;
      descend(*A, *B, p, a_leaf, b_leaf, front, std::max(Scalar(0), best.witness.distance),
              [parent](const WorldBox& a, const WorldBox& b, Scalar enough) {
                return std::max(parent, Near()(a, b, enough));
              },
              keep);
    }
  }  // the walk's front is given back before the one-contact walk takes one
  if (sunk) {
    std::vector<LeafContact> deepest;
    Scalar lower_bound;
    collideGeometries(g1, tf1, g2, tf2, solver, 0, 1, true, caller_swapped, deepest, lower_bound);
    if (!deepest.empty()) return deepest.front();
  }
  return best;
}

}  // namespace details
}  // namespace ostrel
