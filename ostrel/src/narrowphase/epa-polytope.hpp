#pragma once
// The expanding polytope of EPA: triangles of support points of a Minkowski difference around the origin,
// with their neighbours, kept in a queue by distance.

#include <cstddef>
#include <utility>
#include <vector>

#include "ostrel/narrowphase/gjk.hpp"

namespace ostrel {
namespace details {

/// A triangle of the expanding polytope, counter-clockwise seen from outside. `adj[k]` is the face across
/// the edge (v[k], v[k+1]) and `adj_edge[k]` that edge's index in it.
struct EPAFace {
  int v[3] = {0, 0, 0};
  int adj[3] = {-1, -1, -1};
  int adj_edge[3] = {0, 0, 0};
  Vec3s n = Vec3s::Zero();  ///< outward unit normal
  Scalar d = 0;  ///< signed distance of the face's plane from the origin (negative: the origin is outside)
  bool alive = false;
};

/// Barycentric weights of p in the triangle (a, b, c), p in its plane, as ratios of the signed areas of
/// the sub-triangles along the normal n. Cross products keep their accuracy on the long thin faces that
/// curved supports produce, where the Gram determinant of two edges cancels.
void barycentric(const Vec3s& a, const Vec3s& b, const Vec3s& c, const Vec3s& n, const Vec3s& p, Scalar l[3]);

/// The polytope grown by EPA: its vertices, its faces with their neighbours, and the faces by distance
/// (nearest first). Faces are never erased: a face that a new vertex sees is marked dead and leaves the
/// queue when it reaches the top.
class ExpandingPolytope {
 public:
  /// The hull of `count` points of the difference: the tetrahedron of four of them spread as widely as
  /// they allow, each other point joined to it when a face sees it. `eps` is the rounding of a plane test at
  /// the size of the difference; room is made for `max_iterations` expansions. False when the points span
  /// no solid (they lie in a plane, to 1e-10 of their spread) or a face of the tetrahedron is a sliver.
  bool start(const SimplexVertex* points, int count, Scalar eps, std::size_t max_iterations);
  /// The live face nearest to the origin, or −1 when there is none.
  int nearest();
  /// Joins the support point w, which lies beyond the plane of face `seen`, to the polytope: the faces that
  /// w sees go, and triangles from w to the edges of the hole close it. False, and the polytope left as it
  /// was, when rounding keeps it from growing (a new triangle a sliver, facing inwards, or the hole's edge
  /// not a closed loop).
  bool expand(int seen, const SimplexVertex& w);

  /// After a start on points that span no solid: the normal of the plane they lie in (zero when they lie on
  /// a line).
  const Vec3s& flatNormal() const { return flat_normal; }
  const EPAFace& face(int i) const { return faces[i]; }
  const SimplexVertex& vertex(int i) const { return verts[i]; }
  /// How far the foot of the origin on the face's plane lies inside the face: the distance from it to the
  /// nearest edge (0 on or beyond an edge).
  ///
  /// It bounds the error of the face's normal: the support function of the polytope exceeds the face's
  /// plane by at least this clearance times the sine of any tilt of the normal, while the difference's
  /// support along the face normal exceeds the face by `gap`; so the deepest direction lies within
  /// gap / clearance of the face normal. On a curved part of the difference, the gap shrinks as the square
  /// of the faces' size and the clearance as their size: the normal needs faces far smaller than the depth
  /// does.
  Scalar footClearance(const EPAFace& f) const;

 private:
  /// The edge of the visible region seen from a new support point: the edge (a, b) of a removed face whose
  /// neighbour `face` (across its edge `edge`) stays.
  struct HorizonEdge {
    int a, b, face, edge;
  };
  /// The flood's stack: a face, how many of its edges were looked across, the edge it was entered by.
  struct Step {
    int face, k, entry;
  };
  /// Sets the plane of the face (a, b, c); false for a sliver, whose normal would be mostly rounding.
  bool setPlane(int a, int b, int c, EPAFace& f) const;
  /// The tetrahedron of the first four vertices, oriented outwards, with its faces' neighbours.
  bool startTetrahedron();
  /// A live face that w lies beyond, or −1.
  int faceSeeing(const Vec3s& w) const;
  void enqueue(int i);
  /// Marks the faces that w sees, flooded from `seen`, and lists the edges of the region in order.
  void floodVisible(int seen, const Vec3s& w);

  std::vector<SimplexVertex> verts;
  std::vector<EPAFace> faces;
  Vec3s interior = Vec3s::Zero();  ///< a point inside the polytope (the start's centroid)
  Vec3s flat_normal = Vec3s::Zero();
  Scalar eps = 0;
  std::vector<std::pair<Scalar, int>> queue;
  std::vector<HorizonEdge> horizon;
  std::vector<int> removed;
  std::vector<EPAFace> fresh;
  std::vector<Step> walk;
};

}  // namespace details
}  // namespace ostrel
