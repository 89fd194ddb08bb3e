#pragma once
// The view of a geometry that the narrow-phase walk descends: a tree of placed boxes whose leaves are convex
// shapes. Shared by the walk (traversal.cpp) and the geometries that bring their own tree (octree-tree.cpp).

#include <memory>

#include "ostrel/narrowphase/shape-pairs.hpp"

namespace ostrel {
namespace details {

/// A box placed in the world (centre, axes as columns, half extents), or the boundary of a half-space or
/// plane (unbounded volumes are compared through their planes). A bounded volume may also carry a swept
/// rectangle holding the same points (the points within `sr` of the rectangle sc + s u + t v, |s| ≤ sl[0],
/// |t| ≤ sl[1], u and v the first two columns of sR), and the points whose hull holds them all (a leaf's
/// triangle or vertex): the box, the swept rectangle and the hull each bound the points, and a gap to any
/// of them is a gap to the points. A swept rectangle of zero sides is a ball.
struct WorldBox {
  // What the walks between trees read of every box comes first and fills two cache lines: the kind and flags,
  // then the box itself (a box placed in a 64-byte aligned slot is written and read a line pair at a time).
  enum Kind : unsigned char { Bounded, HalfspaceBoundary, PlaneBoundary } kind;
  bool swept;
  bool shape;  // a shape's own volume, not a tree node's
  int hull;    // number of points at hp (0: no hull known)
  Vec3s c;
  Matrix3s R;
  Vec3s e;
  const Vec3s* hp;  // kept by the tree beside the box, which stays small (the walks cache boxes)
  Vec3s n;          // unbounded kinds: n·x ≤ d (half-space) or n·x = d (plane), grown by e[0]
  Scalar d;
  Vec3s sc;  // centre of the rectangle
  Matrix3s sR;
  Scalar sl[2];  // half sides
  Scalar sr;

  /// A bounded box of no extent at the origin, with no swept rectangle and no hull.
  WorldBox()
      : kind(Bounded),
        swept(false),
        shape(false),
        hull(0),
        c(Vec3s::Zero()),
        R(Matrix3s::Identity()),
        e(Vec3s::Zero()),
        hp(nullptr),
        n(Vec3s::UnitZ()),
        d(0),
        sc(Vec3s::Zero()),
        sR(Matrix3s::Identity()),
        sl{0, 0},
        sr(0) {}
  struct Unset {};
  /// Every field left unset, for a box that the tree writes whole before any read (placeBox).
  explicit WorldBox(Unset) {}

  bool isBall() const { return swept && sl[0] == 0 && sl[1] == 0; }
};

/// A geometry seen as a tree of boxes whose leaves are convex shapes (one or more per leaf). Node 0 is the
/// root; an empty tree has no node at all. Leaves are placed in the world by `tf`; boxes are placed in the
/// frame of the walk by `frame`, the first geometry's frame, so that its own boxes are used as stored and
/// only the other geometry's are moved.
class Tree {
 public:
  Tree(const Transform3s& tf_, const Transform3s& frame_)
      : tf(tf_),
        frame(frame_),
        identity_frame(isIdentity(frame_)) {}
  virtual ~Tree() = default;
  /// Whether the tree has no node (nothing to collide with).
  virtual bool empty() const { return false; }
  virtual bool isLeaf(int node) const = 0;
  /// Writes the children of an inner node into `out` (room for 8) and returns how many there are.
  virtual int children(int node, int* out) const = 0;
  /// The node's placed box, valid until the next call of box on this tree.
  virtual const WorldBox& box(int node) const = 0;
  /// The walk's bound between the node's points and a ball (a WorldBox that isBall(), in the frame of the
  /// walk), as the walks compute it from box(node): a lower bound of the signed distance, with the leaf's own
  /// points when leaf_points is set; once above `enough`, any bound above it will do. A tree may compute it
  /// straight from its volumes (the ball is the commonest partner of a mesh).
  virtual Scalar ballBound(int node, const WorldBox& ball, Scalar enough) const;
  /// Tightens ballBound for a ball far along the unit direction u (the walk's frame): every point of the
  /// tree lies below its support plane across u, computed here from the points themselves, so that a
  /// volume's bound is that of its part below the plane. False where the tree cannot (the default).
  virtual bool cutBySupport(const Vec3s& u) { return false; }
  /// Size used to choose which tree to descend: the larger box goes first.
  virtual Scalar size(int node) const = 0;
  /// Number of convex pieces of a leaf, and piece k (valid until the next call on this tree).
  virtual int pieces(int node) const { return 1; }
  virtual const ShapeBase& piece(int node, int k) = 0;
  /// Corrects the outcome `w` of piece k of a leaf against another tree's piece (placed by other_tf; w from
  /// this tree's piece towards it, as shapePair gives it), for trees whose pieces are parts of a larger solid:
  /// called only where `mends` is set.
  virtual void mend(int node, int k, const ShapeBase& other, const Transform3s& other_tf, const GJKSolver& solver,
                    bool compute_penetration, Witness& w) const {}
  /// Whether mend answers a piece against `other` from the two alone, without the pair's outcome (which the
  /// walk then does not compute).
  virtual bool mendAlone(const ShapeBase& other) const { return false; }
  /// For trees whose pieces are parts of a larger solid: the outcome of the plain shape `other` (placed by
  /// other_tf, overlapping the solid, `reach` deep in one piece at least) against the whole solid, where the
  /// tree can tell it exactly (w from this tree's geometry towards the shape, the pair run in the caller's
  /// order: the shape first when `swapped`); false where it cannot.
  virtual bool wholeContact(const ShapeBase& other, const Transform3s& other_tf, const GJKSolver& solver, bool swapped,
                            Scalar reach, Witness& w) const {
    return false;
  }
  /// For trees whose pieces are parts of a larger solid, in a walk that gathers several contacts: turns the
  /// outcome `w` of piece k of a leaf against the plain shape `other` (placed by other_tf), as mend left it,
  /// into the contact of the solid that it stands for; false where it stands for none. The default keeps w.
  virtual bool solidContact(int node, int k, const ShapeBase& other, const Transform3s& other_tf, Witness& w) const {
    return true;
  }
  /// Placement of a leaf's pieces in the world: the geometry's own, unless its pieces sit off its origin.
  virtual Transform3s placement(int node) const { return tf; }
  /// Primitive index reported for a leaf (-1 for a plain shape).
  virtual int primitive(int node) const = 0;
  /// A leaf's own points (its triangle's corners or its vertex) in the frame of the walk, written to `out`
  /// (room for 3); how many, none where the tree keeps no such points.
  virtual int leafPoints(int node, Vec3s* out) const { return 0; }
  const Transform3s& tf;
  const Transform3s frame;
  const bool identity_frame;
  /// Whether the placement is exactly the identity.
  static bool isIdentity(const Transform3s& t) {
    const Vec3s& p = t.getTranslation();
    const Matrix3s& R = t.getRotation();
    if (p[0] != 0 || p[1] != 0 || p[2] != 0) return false;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        if (R(i, j) != (i == j ? 1 : 0)) return false;
    return true;
  }
  /// Whether a leaf's box carries the leaf's own points (set before the first box is asked for): the
  /// distance walk's bounds are tighter with them, the collision walk has no use for them.
  bool leaf_points = false;
  /// Whether a box carries its volume's swept rectangle, where the volume has one (set before the first
  /// box is asked for): only a walk whose bounds make no use of it leaves it out.
  bool swept_rectangles = true;
  /// Whether mend corrects the outcomes of this tree's pieces.
  bool mends = false;
};

/// The tree of the occupied cells of an octree (each a box); defined beside the octree walk.
std::unique_ptr<Tree> makeOcTreeTree(const CollisionGeometry& g, const Transform3s& tf, const Transform3s& frame);

}  // namespace details
}  // namespace ostrel
