#pragma once
// Convex polytope given by its vertices and its faces.

#include "ostrel/math/triangle.hpp"
#include "ostrel/shape/convex-base.hpp"

namespace ostrel {

/// A convex polytope whose faces are polygons of type PolygonT (indices into the vertex list; Triangle for
/// triangular faces). Faces are expected counter-clockwise seen from outside: the mass properties are then
/// those of the solid (reversed faces give the volume and inertia negated). The vertex adjacency graph is
/// built from the faces' edges.
///
/// Construction checks that the counts fit their lists, that every vertex in use is finite and that every
/// face index names a vertex in use (std::invalid_argument otherwise). The mass properties of a polytope
/// without vertices or faces raise std::logic_error; a polytope whose faces enclose no volume has volume 0 and
/// an undefined (NaN) centre of mass.
template <typename PolygonT>
class Convex : public ConvexBase {
 public:
  typedef PolygonT Polygon;

  /// No vertices, no faces.
  Convex() : ConvexBase(), num_polygons(0) {}
  /// The polytope of the first num_points_ vertices of `points_` and the first num_polygons_ faces of
  /// `polygons_`; both lists are shared, not copied.
  Convex(std::shared_ptr<std::vector<Vec3s>> points_, unsigned int num_points_,
         std::shared_ptr<std::vector<PolygonT>> polygons_, unsigned int num_polygons_);
  /// A separate polytope with its own copies of every list.
  Convex(const Convex& other);
  Convex& operator=(const Convex& other);
  ~Convex() override = default;

  Convex* clone() const override { return new Convex(*this); }

  /// Signed volume: the sum over the faces' fans of the tetrahedra (origin, p, q, face centre).
  Scalar computeVolume() const override;
  Vec3s computeCOM() const override;
  /// Inertia about the frame's origin.
  Matrix3s computeMomentofInertia() const override;

  /// Rebuilds `neighbors` and `neighbor_indices` from the faces (each vertex's neighbours in ascending
  /// order). Both are replaced together, and only on success: a vertex with more than max_neighbors
  /// neighbours raises std::logic_error and leaves the polytope as it was. Also decides
  /// `graph_bounds_hull` (facesBoundHull).
  void fillNeighbors();
  /// Whether the faces in use form a closed surface (every edge in exactly two faces) on the hull of the
  /// vertices (no vertex past any face's plane): the condition for the support climb to be exact.
  bool facesBoundHull() const;

  /// Throws std::invalid_argument unless the counts fit their lists and every face index of the faces in
  /// use is below num_points.
  void checkFaces() const;

  std::shared_ptr<std::vector<PolygonT>> polygons;  ///< faces
  unsigned int num_polygons;                        ///< faces in use

 private:
  /// Calls f(p, q, c, d) for every tetrahedron of the faces' fans, d = (p × q)·c being six times its
  /// signed volume. Raises std::logic_error naming `function` when there are no vertices or no faces.
  template <typename F>
  void forEachTetrahedron(const char* function, F f) const;
};

extern template class Convex<Triangle>;

}  // namespace ostrel
