#pragma once
// The geometries of one kinematic model: its geometry objects, the collision pairs among them and the
// symmetric table that finds the pair of two geometries in constant time.

#include <Eigen/Core>
#include <ostream>
#include <string>

#include "velkor/multibody/collision-pair.hpp"
#include "velkor/multibody/geometry-object.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// Geometry objects (an object's index is its position), collision pairs (a pair's index is its position)
/// and `collisionPairMapping`, ngeoms x ngeoms, symmetric: entry (a, b) is the index of the pair of a and b,
/// or -1. Every operation keeps: ngeoms == geometryObjects.size(), the mapping square of that size and in
/// step with the pairs, every pair index below ngeoms, no two pairs of the same two geometries.
///
/// `geometryObjects` and `collisionPairs` are public and may be edited directly; an operation that would
/// index them through a table that no longer agrees refuses with std::invalid_argument instead.
struct GeometryModel {
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
  typedef Eigen::Matrix<int, Eigen::Dynamic, Eigen::Dynamic> MatrixXi;
  typedef Eigen::Matrix<bool, Eigen::Dynamic, Eigen::Dynamic> MatrixXb;

  GeomIndex ngeoms;                       ///< number of geometry objects
  GeometryObjectVector geometryObjects;   ///< (ngeoms) the geometry objects
  CollisionPairVector collisionPairs;     ///< the collision pairs, in the order they were added
  MatrixXi collisionPairMapping;          ///< (ngeoms x ngeoms) pair index of two geometries, -1 for none

  GeometryModel() : ngeoms(0) {}

  /// Appends a copy of `object` (nothing checked) and returns its index.
  GeomIndex addGeometryObject(const GeometryObject& object);
  /// As above, with the parent joint read from the object's frame in `model`: refuses an object whose joint
  /// differs from its frame's. An object whose frame is not in the model keeps its own parent joint.
  GeomIndex addGeometryObject(const GeometryObject& object, const Model& model);
  /// Appends copies of `objects` in order (nothing checked), as that many calls of addGeometryObject would,
  /// with the pair table grown once: the readers add thousands of objects, and growing the ngeoms x ngeoms
  /// table once per object made a read cubic in its size.
  void addGeometryObjects(const GeometryObjectVector& objects);
  /// Removes the first object of that name and every pair holding it; later indices move down by one.
  void removeGeometryObject(const std::string& name);
  /// Index of the first object of that name, or the number of objects.
  GeomIndex getGeometryId(const std::string& name) const;
  bool existGeometryName(const std::string& name) const;

  /// Adds the pair unless it is present (in either order). Refuses indices not below ngeoms, and a pair of
  /// one geometry with itself.
  void addCollisionPair(const CollisionPair& pair);
  /// Every pair (i, j), i < j, of objects on different joints, in lexicographic order.
  void addAllCollisionPairs();
  /// The pairs (i, j), i < j, whose entry of `collision_map` (i, j) when `upper`, (j, i) otherwise, is true.
  void setCollisionPairs(const MatrixXb& collision_map, const bool upper = true);
  /// Removes the pair if present; the later pairs move down by one.
  void removeCollisionPair(const CollisionPair& pair);
  void removeAllCollisionPairs();
  bool existCollisionPair(const CollisionPair& pair) const;
  /// Index of the pair, or the number of pairs when it is absent.
  PairIndex findCollisionPair(const CollisionPair& pair) const;

  /// A model whose geometry objects hold geometries of their own.
  GeometryModel clone() const;

  bool operator==(const GeometryModel& other) const;
  bool operator!=(const GeometryModel& other) const { return !(*this == other); }

  /// Throws std::invalid_argument when the objects, pairs and table no longer agree (after direct edits of
  /// the public vectors, or a load of a foreign archive).
  void checkConsistency() const;

  friend std::ostream& operator<<(std::ostream& os, const GeometryModel& model);

 private:
  void checkPairIndices(const CollisionPair& pair) const;
  void appendPair(const CollisionPair& pair);
  void rebuildMapping();
};

}  // namespace velkor
