#pragma once
// Convex polytope given by its vertices: the base of the face-listed polytopes.

#include <cstdint>
#include <memory>
#include <vector>

#include "ostrel/shape/shape-base.hpp"

namespace ostrel {

/// A convex polytope held as its vertex list, with optional face planes and a vertex adjacency graph.
///
/// Lists are held by shared pointers so that several polytopes (copies, the convex representation of a
/// mesh) can share them; an absent list is an empty pointer, and each count says how many leading entries
/// of its list are in use. The adjacency graph (`neighbors` over the flat store `neighbor_indices`) lets
/// `support` climb from vertex to vertex instead of scanning every vertex; the climb is exact only where
/// the faces are the boundary of the vertices' hull, so the derived classes that build the graph say in
/// `graph_bounds_hull` whether they are (a mesh taken as its own convex representation often is not: its
/// bumps are local maxima the climb would stop at).
class ConvexBase : public ShapeBase {
 public:
  /// Neighbours of one vertex: `count` indices starting at `indices`, inside the owner's neighbor_indices.
  struct Neighbors {
    std::uint8_t count = 0;
    std::uint32_t* indices = nullptr;
    std::uint32_t operator[](int k) const { return indices[k]; }
  };

  /// Support points of fixed directions, where the support search starts when the caller has no hint.
  struct SupportWarmStartPolytope {
    std::vector<Vec3s> points;  ///< support point of each direction
    std::vector<int> indices;   ///< index of that point in the vertex list
  };

  /// Number of neighbours a vertex may have at most (the count is stored on 8 bits).
  static constexpr unsigned int max_neighbors = 254;
  /// Number of directions whose support points are kept as warm starts (the six axes and eight diagonals).
  static constexpr unsigned int num_support_warm_starts = 14;

  ~ConvexBase() override = default;

  /// Building a hull from a point cloud needs the hull library, which this build lacks: always throws
  /// std::logic_error saying so.
  static ConvexBase* convexHull(const Vec3s* points, unsigned int num_points, bool keepTriangles,
                                const char* qhullCommand = nullptr);

  ConvexBase* clone() const override = 0;
  NODE_TYPE getNodeType() const override { return GEOM_CONVEX; }
  /// The box of the vertices in use (grown by the swept-sphere radius).
  void computeLocalAABB() override;

  /// The vertex v with the largest dir·v, and its index in `index`. `hint` is where the climb over the
  /// adjacency graph starts (the previous answer for a slowly turning direction); a hint out of range, or a
  /// polytope without an adjacency graph, starts from the stored warm start closest to dir or scans every
  /// vertex. Requires at least one vertex.
  Vec3s support(const Vec3s& dir, int hint, int& index) const;
  /// Same, scanning every vertex (no warm start). Inline: the distance solver's loops call it for every
  /// polytope whose faces do not bound the hull.
  EIGEN_ALWAYS_INLINE Vec3s supportBruteForce(const Vec3s& dir, int& index) const {
    checkVertices();
    const std::vector<Vec3s>& P = *points;
    // Selects instead of branches: which vertex wins is as good as random from one direction to the next.
    int best_index = 0;
    Scalar best = dir.dot(P[0]);
    for (unsigned int i = 1; i < num_points; ++i) {
      const Scalar v = dir.dot(P[i]);
      const bool better = v > best;
      best = better ? v : best;
      best_index = better ? int(i) : best_index;
    }
    index = best_index;
    return P[index];
  }
  /// Recomputes what the polytope derives from its vertices, as its constructor does: `center` and the
  /// warm starts (an archive carries both; the centre scales the test of whether the faces bound the hull,
  /// which decides whether the support search may climb).
  void deriveFromVertices();
  /// Throws std::invalid_argument naming the first vertex in use that is not finite (a polytope of such a
  /// point is no set of points: no query could answer for it).
  void checkValues() const;
  /// Throws std::invalid_argument, naming the plane, unless every face plane in use has a unit normal (to
  /// 1e-9) and bounds the vertices in use: none beyond it, at least one on it (to rounding).
  void checkFacePlanes() const;

  /// Whether `support` climbs the adjacency graph (otherwise it scans every vertex).
  bool supportClimbs() const {
    return graph_bounds_hull && neighbors && neighbors->size() >= num_points && neighbor_indices;
  }

  std::shared_ptr<std::vector<Vec3s>> points;  ///< vertices
  unsigned int num_points;                      ///< vertices in use
  std::shared_ptr<std::vector<Vec3s>> normals;  ///< outward unit normals of the face planes
  std::shared_ptr<std::vector<Scalar>> offsets;  ///< face planes n·x = offset
  unsigned int num_normals_and_offsets;          ///< face planes in use
  std::shared_ptr<std::vector<Neighbors>> neighbors;  ///< one record per vertex in use
  Vec3s center;                                  ///< mean of the vertices in use
  SupportWarmStartPolytope support_warm_starts;  ///< see SupportWarmStartPolytope
  std::shared_ptr<std::vector<std::uint32_t>> neighbor_indices;  ///< flat store of every neighbour list
  /// Whether the faces the graph came from close around the hull of the vertices, every face on a plane
  /// with all vertices on one side: only then does `support` climb; otherwise it scans.
  bool graph_bounds_hull = false;

 protected:
  /// No vertices, no lists.
  ConvexBase();
  /// A separate polytope with its own copies of every list (neighbour records re-pointed into the copy's
  /// own neighbor_indices).
  ConvexBase(const ConvexBase& other);
  /// Same as the copy: *this gets its own copies of every list of `other`.
  ConvexBase& operator=(const ConvexBase& other);

  /// Takes the vertex list and the count in use (at most the list's length) and sets `center`.
  void initialize(std::shared_ptr<std::vector<Vec3s>> points_, unsigned int num_points_);
  /// Fills `support_warm_starts` from the vertices.
  void buildSupportWarmStart();
  /// The climb over the adjacency graph from vertex `start`.
  Vec3s climb(const Vec3s& dir, int start, int& index) const;

  bool sameConvexBase(const ConvexBase& other) const;

 private:
  void computeCenter();
  /// Throws std::logic_error unless the vertex list holds the vertices in use, at least one.
  void checkVertices() const {
    if (!points || num_points == 0 || num_points > points->size()) throwBadVertices();
  }
  [[noreturn]] void throwBadVertices() const;
  bool isEqual(const CollisionGeometry& other) const override;
};

}  // namespace ostrel
