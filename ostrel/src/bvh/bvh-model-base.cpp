// The mesh and point-cloud part of BVH models: building protocol, geometry, convex representation.
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/shape/convex.hpp"

namespace ostrel {

namespace {
// Size hints of beginModel only reserve room; a hint from a caller never makes a huge allocation.
constexpr unsigned int kMaxReservation = 1u << 20;

// The index is 64 bits wide so that a count plus an offset cannot wrap in the message.
void requireFiniteVertex(const Vec3s& p, std::uint64_t index) {
  if (!p.allFinite()) details::throwNotFinite("BVH model", ("vertex " + std::to_string(index)).c_str(), p);
}
}  // namespace

BVHModelBase::BVHModelBase()
    : num_tris(0), num_vertices(0), build_state(BVH_BUILD_STATE_EMPTY), num_vertex_updated(0) {}

// Deep copy: the new model shares no list with the other. If the other's prev_vertices is the same
// list as its vertices, the copy keeps that aliasing, which is why vertices has to be initialised
// before prev_vertices.
BVHModelBase::BVHModelBase(const BVHModelBase& other)
    : CollisionGeometry(other),
      vertices(other.vertices ? std::make_shared<Vertices>(*other.vertices) : nullptr),
      tri_indices(other.tri_indices ? std::make_shared<Triangles>(*other.tri_indices) : nullptr),
      prev_vertices(other.prev_vertices ? (other.prev_vertices == other.vertices
                                               ? vertices
                                               : std::make_shared<Vertices>(*other.prev_vertices))
                                        : nullptr),
      num_tris(other.num_tris),
      num_vertices(other.num_vertices),
      build_state(other.build_state),
      convex(other.convex ? std::shared_ptr<ConvexBase>(static_cast<ConvexBase*>(other.convex->clone())) : nullptr),
      num_vertex_updated(other.num_vertex_updated) {}

BVHModelBase& BVHModelBase::operator=(const BVHModelBase& other) {
  if (this != &other) {
    CollisionGeometry::operator=(other);
    // Held in a local so that prev_vertices can point to the same new list when the source's two
    // pointers are equal.
    std::shared_ptr<Vertices> v = other.vertices ? std::make_shared<Vertices>(*other.vertices) : nullptr;
    prev_vertices = other.prev_vertices ? (other.prev_vertices == other.vertices
                                               ? v
                                               : std::make_shared<Vertices>(*other.prev_vertices))
                                        : nullptr;
    vertices = std::move(v);
    tri_indices = other.tri_indices ? std::make_shared<Triangles>(*other.tri_indices) : nullptr;
    num_tris = other.num_tris;
    num_vertices = other.num_vertices;
    build_state = other.build_state;
    convex = other.convex ? std::shared_ptr<ConvexBase>(static_cast<ConvexBase*>(other.convex->clone())) : nullptr;
    num_vertex_updated = other.num_vertex_updated;
  }
  return *this;
}

// Copy on write: a list that someone else also holds is duplicated before it is handed out for
// change, so the other holder keeps the old values. Call it again for each round of edits rather
// than keeping the reference, since a later call may switch to another list.
BVHModelBase::Vertices& BVHModelBase::ownVertices() {
  if (!vertices)
    vertices = std::make_shared<Vertices>();
  else if (vertices.use_count() > 1)
    vertices = std::make_shared<Vertices>(*vertices);
  return *vertices;
}

BVHModelBase::Triangles& BVHModelBase::ownTriangles() {
  if (!tri_indices)
    tri_indices = std::make_shared<Triangles>();
  else if (tri_indices.use_count() > 1)
    tri_indices = std::make_shared<Triangles>(*tri_indices);
  return *tri_indices;
}

// Triangles without vertices count as unknown, not as a mesh.
BVHModelType BVHModelBase::getModelType() const {
  if (num_tris && num_vertices) return BVH_MODEL_TRIANGLES;
  if (num_vertices) return BVH_MODEL_POINTCLOUD;
  return BVH_MODEL_UNKNOWN;
}

// The counts rule, and the lists may be longer than they say. List sizes are tested first because
// the index loop reads tri_indices up to num_tris. With 4 vertices, the indices 0 to 3 pass and 4
// throws.
void BVHModelBase::checkGeometry() const {
  if (num_vertices && (!vertices || vertices->size() < num_vertices))
    throw std::invalid_argument("BVH model: fewer vertices stored than counted.");
  if (num_tris && (!tri_indices || tri_indices->size() < num_tris))
    throw std::invalid_argument("BVH model: fewer triangles stored than counted.");
  for (unsigned int t = 0; t < num_tris; ++t)
    for (int k = 0; k < 3; ++k)
      if ((*tri_indices)[t][k] >= num_vertices)
        throw std::invalid_argument("BVH model: triangle " + std::to_string(t) + " names vertex " +
                                    std::to_string((*tri_indices)[t][k]) + ", beyond the " +
                                    std::to_string(num_vertices) + " vertices.");
}

void BVHModelBase::checkValues() const {
  // Must come first: it ensures that the list is present and long enough for the loop below.
  checkGeometry();
  for (unsigned int i = 0; i < num_vertices; ++i) requireFiniteVertex((*vertices)[i], i);
}

void BVHModelBase::checkLocalBounds() const {
  checkValues();
  Scalar scale = 0;
  // The largest absolute coordinate sets the allowance: for 1000 it is 1e-6, and for a model with
  // all vertices at the origin it is zero.
  for (unsigned int i = 0; i < num_vertices; ++i) scale = std::max(scale, (*vertices)[i].cwiseAbs().maxCoeff());
  // The same allowance as the tree's volumes: a few units in the last place of the coordinates.
  const Scalar tolerance = 1e-9 * scale;
  for (unsigned int i = 0; i < num_vertices; ++i) {
    const Vec3s& p = (*vertices)[i];
    const bool in_box = ((aabb_local.min_.array() - tolerance) <= p.array()).all() &&
                        (p.array() <= (aabb_local.max_.array() + tolerance)).all();
    if (!in_box)
      throw std::invalid_argument("BVH model: the local box (aabb_local) does not hold vertex " + std::to_string(i) +
                                  ".");
    // Negated so that a NaN centre or radius throws instead of passing.
    if (!((p - aabb_center).norm() <= aabb_radius + tolerance))
      throw std::invalid_argument("BVH model: the local sphere (aabb_center, aabb_radius) does not hold vertex " +
                                  std::to_string(i) + ".");
  }
}

void BVHModelBase::computeLocalAABB() {
  // Without vertices there is no first element to start the box from, so the model gets a point
  // box at the origin.
  if (num_vertices == 0) {
    setLocalAABB(AABB(Vec3s::Zero()));
    return;
  }
  // Starts from a real vertex, so the origin is not drawn into the box of a mesh that lies away
  // from it.
  AABB box((*vertices)[0]);
  for (unsigned int i = 1; i < num_vertices; ++i) box += (*vertices)[i];
  setLocalAABB(box);
}

namespace {
// Calls f with the corners of each triangle and the determinant d, six times the signed volume of
// the tetrahedron they form with the origin. For the three unit points on x, y and z, d is 1 and
// the volume 1/6. Triangles seen from behind by the origin add and the others subtract, which is
// how the parts outside the solid cancel.
template <typename F>
void forEachTetrahedron(const BVHModelBase& model, F f) {
  if (model.num_tris == 0) return;
  model.checkGeometry();
  const auto& v = *model.vertices;
  for (unsigned int t = 0; t < model.num_tris; ++t) {
    const Triangle& tri = (*model.tri_indices)[t];
    const Vec3s &p = v[tri[0]], &q = v[tri[1]], &r = v[tri[2]];
    f(p, q, r, p.cross(q).dot(r));
  }
}
}  // namespace

// Mass properties of the solid that a closed, outward-oriented mesh bounds (a fan of tetrahedra from
// the origin); a point cloud has none.
Scalar BVHModelBase::computeVolume() const {
  Scalar vol = 0;
  forEachTetrahedron(*this, [&](const Vec3s&, const Vec3s&, const Vec3s&, Scalar d) { vol += d; });
  return vol / 6;
}

// A tetrahedron's centroid is (0 + p + q + r) / 4. Weighting by d instead of the volume puts the
// same factor 6 in both sums, so it cancels and only the 4 remains.
Vec3s BVHModelBase::computeCOM() const {
  Vec3s com = Vec3s::Zero();
  Scalar vol = 0;
  forEachTetrahedron(*this, [&](const Vec3s& p, const Vec3s& q, const Vec3s& r, Scalar d) {
    com += (p + q + r) * d;
    vol += d;
  });
  // A flat mesh or a point cloud has nothing to divide by; the origin is returned instead.
  if (vol == 0) return Vec3s::Zero();
  return com / (4 * vol);
}

Matrix3s BVHModelBase::computeMomentofInertia() const {
  // K holds the integrals of products of two corner weights over a tetrahedron of determinant 1:
  // 1/60 for a weight squared, 1/120 for two different ones.
  Matrix3s K = Matrix3s::Constant(Scalar(1) / 120);
  K.diagonal().setConstant(Scalar(1) / 60);
  Matrix3s C = Matrix3s::Zero();
  forEachTetrahedron(*this, [&](const Vec3s& p, const Vec3s& q, const Vec3s& r, Scalar d) {
    Matrix3s V;
    V.row(0) = p.transpose();
    V.row(1) = q.transpose();
    V.row(2) = r.transpose();
    // Adds the integral of x times x transposed over this tetrahedron. The origin corner
    // contributes nothing, so three rows are enough.
    C.noalias() += d * V.transpose() * K * V;
  });
  // Turns the summed second moments into the inertia tensor, taken about the origin, not the
  // centre of mass, and for unit density.
  return C.trace() * Matrix3s::Identity() - C;
}

int BVHModelBase::beginModel(unsigned int num_tris_hint, unsigned int num_vertices_hint) {
  // A model being rebuilt starts from fresh lists: views of the old ones keep them.
  vertices = std::make_shared<Vertices>();
  // Callable in any build state: whatever the model held is dropped, including the tree and the
  // convex representation.
  tri_indices = std::make_shared<Triangles>();
  prev_vertices.reset();
  convex.reset();
  num_tris = num_vertices = 0;
  num_vertex_updated = 0;
  clearTree();
  vertices->reserve(std::min(num_vertices_hint, kMaxReservation));
  tri_indices->reserve(std::min(num_tris_hint, kMaxReservation));
  build_state = BVH_BUILD_STATE_BEGUN;
  return BVH_OK;
}

int BVHModelBase::addVertex(const Vec3s& p) {
  if (build_state != BVH_BUILD_STATE_BEGUN) return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  if (num_vertices == std::numeric_limits<unsigned int>::max()) return BVH_ERR_INCORRECT_DATA;
  // Throws before anything is changed, so a rejected vertex leaves the model as it was.
  requireFiniteVertex(p, num_vertices);
  Vertices& v = ownVertices();
  // Cuts off entries beyond the count, so that the pushed vertex lands exactly at index
  // num_vertices.
  v.resize(num_vertices);
  v.push_back(p);
  ++num_vertices;
  return BVH_OK;
}

int BVHModelBase::addVertices(const Eigen::Matrix<Scalar, Eigen::Dynamic, 3, Eigen::RowMajor>& points) {
  if (build_state != BVH_BUILD_STATE_BEGUN) return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  // Summed in 64 bits, because a 32-bit sum could wrap and slip under the limit.
  if (std::uint64_t(num_vertices) + std::uint64_t(points.rows()) > std::numeric_limits<unsigned int>::max())
    return BVH_ERR_INCORRECT_DATA;
  // All rows are checked before the first is stored: a batch goes in whole or not at all.
  for (Eigen::Index i = 0; i < points.rows(); ++i) requireFiniteVertex(points.row(i).transpose(), num_vertices + i);
  Vertices& v = ownVertices();
  v.resize(num_vertices);
  for (Eigen::Index i = 0; i < points.rows(); ++i) v.push_back(points.row(i).transpose());
  num_vertices = static_cast<unsigned int>(v.size());
  return BVH_OK;
}

int BVHModelBase::addTriangle(const Vec3s& p1, const Vec3s& p2, const Vec3s& p3) {
  if (build_state != BVH_BUILD_STATE_BEGUN) return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  if (std::uint64_t(num_vertices) + 3 > std::numeric_limits<unsigned int>::max() ||
      num_tris == std::numeric_limits<unsigned int>::max())
    return BVH_ERR_INCORRECT_DATA;
  requireFiniteVertex(p1, num_vertices);
  requireFiniteVertex(p2, num_vertices + 1ull);
  requireFiniteVertex(p3, num_vertices + 2ull);
  Vertices& v = ownVertices();
  Triangles& t = ownTriangles();
  v.resize(num_vertices);
  t.resize(num_tris);
  // The corners are stored as new vertices and not merged with equal ones. A second call on an
  // empty model therefore adds triangle (3, 4, 5), even if it shares an edge with the first.
  const Triangle::index_type first = num_vertices;
  v.push_back(p1);
  v.push_back(p2);
  v.push_back(p3);
  t.emplace_back(first, first + 1, first + 2);
  num_vertices += 3;
  ++num_tris;
  return BVH_OK;
}

int BVHModelBase::addTriangles(const Eigen::Matrix<std::int64_t, Eigen::Dynamic, 3, Eigen::RowMajor>& triangles) {
  if (build_state != BVH_BUILD_STATE_BEGUN) return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  if (std::uint64_t(num_tris) + std::uint64_t(triangles.rows()) > std::numeric_limits<unsigned int>::max())
    return BVH_ERR_INCORRECT_DATA;
  // Indices are checked against the vertices at endModel (vertices may come after their triangles);
  // a negative index can never name one.
  if (triangles.size() && triangles.minCoeff() < 0) return BVH_ERR_INCORRECT_DATA;
  Triangles& t = ownTriangles();
  // Drops entries beyond the count, so the new triangles follow the counted ones directly.
  t.resize(num_tris);
  for (Eigen::Index i = 0; i < triangles.rows(); ++i)
    t.emplace_back(Triangle::index_type(triangles(i, 0)), Triangle::index_type(triangles(i, 1)),
                   Triangle::index_type(triangles(i, 2)));
  num_tris = static_cast<unsigned int>(t.size());
  return BVH_OK;
}

int BVHModelBase::addSubModel(const std::vector<Vec3s>& points, const std::vector<Triangle>& triangles) {
  if (build_state != BVH_BUILD_STATE_BEGUN) return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  if (std::uint64_t(num_vertices) + points.size() > std::numeric_limits<unsigned int>::max() ||
      std::uint64_t(num_tris) + triangles.size() > std::numeric_limits<unsigned int>::max())
    return BVH_ERR_INCORRECT_DATA;
  // Indices are local to the given points, so they are tested against points.size() and not the
  // model's total.
  for (const Triangle& tri : triangles)
    for (int k = 0; k < 3; ++k)
      if (tri[k] >= points.size()) return BVH_ERR_INCORRECT_DATA;
  for (std::size_t i = 0; i < points.size(); ++i) requireFiniteVertex(points[i], num_vertices + i);
  // Taken before the points are appended: with 10 vertices already stored, local triangle (0, 1,
  // 2) becomes (10, 11, 12).
  const Triangle::index_type offset = num_vertices;
  Vertices& v = ownVertices();
  Triangles& t = ownTriangles();
  v.resize(num_vertices);
  t.resize(num_tris);
  v.insert(v.end(), points.begin(), points.end());
  for (const Triangle& tri : triangles) t.emplace_back(tri[0] + offset, tri[1] + offset, tri[2] + offset);
  num_vertices = static_cast<unsigned int>(v.size());
  num_tris = static_cast<unsigned int>(t.size());
  return BVH_OK;
}

int BVHModelBase::addSubModel(const std::vector<Vec3s>& points) {
  return addSubModel(points, std::vector<Triangle>());
}

int BVHModelBase::endModel() {
  if (build_state != BVH_BUILD_STATE_BEGUN) return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  if (num_vertices == 0) return BVH_ERR_BUILD_EMPTY_MODEL;
  // Triangles may have been added before their vertices, so this is the first point at which every
  // index can be tested. An error return leaves the state at BEGUN, and the caller can still add
  // what is needed.
  for (unsigned int t = 0; t < num_tris; ++t)
    for (int k = 0; k < 3; ++k)
      if ((*tri_indices)[t][k] >= num_vertices) return BVH_ERR_INCORRECT_DATA;
  // A binary tree with n single-primitive leaves has 2n - 1 nodes; holding n to half the int32
  // range keeps that number within a signed 32-bit integer. Vertices count as primitives only when
  // there are no triangles.
  if (num_tris > unsigned(std::numeric_limits<std::int32_t>::max() / 2) ||
      (num_tris == 0 && num_vertices > unsigned(std::numeric_limits<std::int32_t>::max() / 2)))
    return BVH_ERR_INCORRECT_DATA;
  // Trims both lists to their counts before the tree is built from them.
  ownVertices().resize(num_vertices);
  if (num_tris) ownTriangles().resize(num_tris);
  buildTree();
  computeLocalAABB();
  build_state = BVH_BUILD_STATE_PROCESSED;
  return BVH_OK;
}

// Replacement changes positions only: the vertex count and the triangles stay. It needs a finished
// model, and num_vertex_updated restarts at zero as the write position.
int BVHModelBase::beginReplaceModel() {
  if (build_state != BVH_BUILD_STATE_PROCESSED && build_state != BVH_BUILD_STATE_UPDATED)
    return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  prev_vertices.reset();
  num_vertex_updated = 0;
  build_state = BVH_BUILD_STATE_REPLACE_BEGUN;
  return BVH_OK;
}

int BVHModelBase::replaceVertex(const Vec3s& p) {
  if (build_state != BVH_BUILD_STATE_REPLACE_BEGUN) return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  if (num_vertex_updated >= num_vertices) return BVH_ERR_INCORRECT_DATA;
  requireFiniteVertex(p, num_vertex_updated);
  // Vertices are overwritten in stored order. The list is copied first if it is shared, so other
  // holders keep the old positions.
  ownVertices()[num_vertex_updated++] = p;
  return BVH_OK;
}

int BVHModelBase::replaceTriangle(const Vec3s& p1, const Vec3s& p2, const Vec3s& p3) {
  if (build_state != BVH_BUILD_STATE_REPLACE_BEGUN) return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  // All three corners must fit: with 9 vertices and 7 replaced, 7 + 3 exceeds 9 and nothing is
  // written.
  if (std::uint64_t(num_vertex_updated) + 3 > num_vertices) return BVH_ERR_INCORRECT_DATA;
  requireFiniteVertex(p1, num_vertex_updated);
  requireFiniteVertex(p2, num_vertex_updated + 1ull);
  requireFiniteVertex(p3, num_vertex_updated + 2ull);
  Vertices& v = ownVertices();
  // Writes three consecutive vertices without consulting tri_indices, so the corners match a
  // triangle only where the vertices are laid out as addTriangle stores them.
  v[num_vertex_updated++] = p1;
  v[num_vertex_updated++] = p2;
  v[num_vertex_updated++] = p3;
  return BVH_OK;
}

int BVHModelBase::replaceSubModel(const std::vector<Vec3s>& points) {
  if (build_state != BVH_BUILD_STATE_REPLACE_BEGUN) return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  // The whole batch must fit in what remains, so an oversized one leaves both the vertices and the
  // write position alone.
  if (std::uint64_t(num_vertex_updated) + points.size() > num_vertices) return BVH_ERR_INCORRECT_DATA;
  for (std::size_t i = 0; i < points.size(); ++i) requireFiniteVertex(points[i], num_vertex_updated + i);
  Vertices& v = ownVertices();
  for (const Vec3s& p : points) v[num_vertex_updated++] = p;
  return BVH_OK;
}

int BVHModelBase::endReplaceModel(bool refit, bool bottomup) {
  if (build_state != BVH_BUILD_STATE_REPLACE_BEGUN) return BVH_ERR_BUILD_OUT_OF_SEQUENCE;
  // Every vertex must have been replaced. After this error the state is unchanged, so the
  // remaining ones can still be supplied before calling again.
  if (num_vertex_updated != num_vertices) return BVH_ERR_UNUPDATED_MODEL;
  if (refit)
    refitTree(bottomup);
  else
    buildTree();
  // The local box and sphere come from the vertices, so they are recomputed whichever way the tree
  // was brought up to date.
  computeLocalAABB();
  build_state = BVH_BUILD_STATE_PROCESSED;
  return BVH_OK;
}

void BVHModelBase::buildConvexRepresentation(bool share_memory) {
  // An existing representation is kept, even if share_memory differs this time.
  if (convex) return;
  checkGeometry();
  // This wraps the mesh as it is and computes no hull, so the mesh should already be convex. With
  // share_memory the lists themselves are passed on; otherwise copies are, and missing lists
  // become empty ones.
  std::shared_ptr<Vertices> points =
      share_memory ? vertices : std::make_shared<Vertices>(vertices ? *vertices : Vertices());
  std::shared_ptr<Triangles> polygons =
      share_memory ? tri_indices : std::make_shared<Triangles>(tri_indices ? *tri_indices : Triangles());
  convex = std::make_shared<Convex<Triangle>>(points, num_vertices, polygons, num_tris);
}

bool BVHModelBase::buildConvexHull(bool keepTriangle, const char* qhullCommand) {
  checkGeometry();
  ConvexBase* hull =
      ConvexBase::convexHull(vertices ? vertices->data() : nullptr, num_vertices, keepTriangle, qhullCommand);
  // On failure the previous convex representation stays in place.
  if (!hull) return false;
  // The shared pointer takes ownership of the raw hull.
  convex.reset(hull);
  // True only if the hull has as many points as the model. False can therefore also mean that a
  // hull was stored but left some vertices out.
  return num_vertices == convex->num_points;
}

bool BVHModelBase::isEqualBase(const BVHModelBase& other) const {
  // Equal counts come first, since the loops index both models with this one's counts. The
  // comparison is exact and depends on order: the same mesh with its vertices renumbered is not
  // equal.
  if (num_tris != other.num_tris || num_vertices != other.num_vertices) return false;
  for (unsigned int i = 0; i < num_vertices; ++i)
    if ((*vertices)[i] != (*other.vertices)[i]) return false;
  for (unsigned int t = 0; t < num_tris; ++t)
    for (int k = 0; k < 3; ++k)
      if ((*tri_indices)[t][k] != (*other.tri_indices)[t][k]) return false;
  return true;
}

}  // namespace ostrel
