// Occupancy octrees: construction, queries, boxes and bytes.
#include "ostrel/octree/octree.hpp"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ostrel {

namespace {

void checkResolution(Scalar resolution) {
  // The root cube has edge resolution · 2^16; octomap also keeps 1 / resolution.
  const Scalar largest = std::numeric_limits<Scalar>::max() / 65536;
  // The comparisons are negated so that NaN is refused too. The reciprocal is tested apart because
  // a tiny positive value can pass the first check: for 1e-310 in double, 1 / resolution overflows
  // to infinity.
  if (!(resolution > 0) || !(resolution < largest) || !std::isfinite(1 / resolution))
    throw std::invalid_argument("OcTree: the resolution must be positive and finite, got " +
                                std::to_string(resolution) + ".");
}

// Called from an initialiser list, so a null tree is refused before the constructor reads the
// occupancy threshold through it.
std::shared_ptr<const octomap::OcTree> checkedTree(const std::shared_ptr<const octomap::OcTree>& tree) {
  if (!tree) throw std::invalid_argument("OcTree: the octomap tree must not be null.");
  return tree;
}

}  // namespace

// The comma expression checks the resolution before octomap builds a tree from it. The threshold
// is read through tree_, so tree_ has to stay declared ahead of occupancy_threshold_.
OcTree::OcTree(Scalar resolution)
    : tree_((checkResolution(resolution), std::make_shared<const octomap::OcTree>(resolution))),
      default_occupancy_(1),
      occupancy_threshold_(tree_->getOccupancyThres()),
      free_threshold_(0) {
  computeLocalAABB();
}

// Shares the caller's tree instead of copying it. The local box is computed once here, so a later
// change to the tree through another handle would not reach it.
OcTree::OcTree(const std::shared_ptr<const octomap::OcTree>& tree)
    : tree_(checkedTree(tree)),
      default_occupancy_(1),
      occupancy_threshold_(tree_->getOccupancyThres()),
      free_threshold_(0) {
  computeLocalAABB();
}

AABB OcTree::getRootBV() const {
  // Half the root's edge, whatever the tree contains: at depth 16 and resolution 0.1 it is 32768 ·
  // 0.1 = 3276.8, and the cube spans -3276.8 to 3276.8 on each axis.
  const Scalar delta = Scalar(1u << (getTreeDepth() - 1)) * getResolution();
  return AABB(Vec3s::Constant(-delta), Vec3s::Constant(delta));
}

// Bit k of i picks the upper half along axis k, which is octomap's child numbering. Child 5
// (binary 101) is upper in x, lower in y and upper in z.
AABB OcTree::childBox(const AABB& box, unsigned i) {
  const Vec3s half = (box.max_ - box.min_) / 2;
  AABB child;
  for (int k = 0; k < 3; ++k) {
    const bool upper = (i >> k) & 1u;
    // Siblings get their common face from the same expression, min + half, and so meet without a
    // gap or overlap from rounding.
    child.min_[k] = upper ? box.min_[k] + half[k] : box.min_[k];
    child.max_[k] = upper ? box.max_[k] : box.min_[k] + half[k];
  }
  return child;
}

void OcTree::computeLocalAABB() {
  AABB box;
  for (auto it = tree_->begin_leafs(), end = tree_->end_leafs(); it != end; ++it) {
    // Leaves that are neither free nor occupied stay in the box, whereas toBoxes keeps only the
    // occupied ones.
    if (isNodeFree(&*it)) continue;
    // The size is asked of each leaf because a pruned leaf stands for a larger cube: one level
    // above the finest, its edge is twice the resolution.
    const Scalar half = it.getSize() / 2;
    const octomap::point3d c = it.getCoordinate();
    const Vec3s centre(c.x(), c.y(), c.z());
    box += AABB(Vec3s(centre.array() - half), Vec3s(centre.array() + half));
  }
  setLocalAABB(box);
}

std::vector<Vector6s> OcTree::toBoxes() const {
  std::vector<Vector6s> boxes;
  for (auto it = tree_->begin_leafs(), end = tree_->end_leafs(); it != end; ++it) {
    if (!isNodeOccupied(&*it)) continue;
    const octomap::point3d c = it.getCoordinate();
    Vector6s box;
    // Centre, edge length, occupancy probability, and the threshold repeated in every row.
    box << c.x(), c.y(), c.z(), it.getSize(), it->getOccupancy(), occupancy_threshold_;
    boxes.push_back(box);
  }
  return boxes;
}

// Uses octomap's full format, which keeps each node's log-odds and which readOctree takes through
// its non-binary branch.
std::vector<std::uint8_t> OcTree::tobytes() const {
  std::ostringstream out(std::ios::binary);
  if (!tree_->write(out)) throw std::runtime_error("OcTree: the tree could not be written.");
  const std::string bytes = out.str();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool OcTree::isEqual(const CollisionGeometry& other) const {
  const OcTree* o = dynamic_cast<const OcTree*>(&other);
  if (o == nullptr) return false;
  // The cheap settings come first, and a shared tree spares the node-by-node comparison.
  return default_occupancy_ == o->default_occupancy_ && occupancy_threshold_ == o->occupancy_threshold_ &&
         free_threshold_ == o->free_threshold_ && (tree_ == o->tree_ || *tree_ == *o->tree_);
}

std::shared_ptr<OcTree> makeOctree(const Matrixx3s& points, Scalar resolution) {
  checkResolution(resolution);
  auto tree = std::make_shared<octomap::OcTree>(resolution);
  const Scalar factor = 1 / resolution;
  const Scalar half_range = Scalar(1u << (tree->getTreeDepth() - 1));
  // Keys are computed here, in double, so that octomap never converts an out-of-range coordinate.
  for (Eigen::Index i = 0; i < points.rows(); ++i) {
    octomap::OcTreeKey key;
    for (int k = 0; k < 3; ++k) {
      const Scalar v = points(i, k);
      // With resolution 0.5, a coordinate of -0.3 gives floor(-0.6) = -1 and key 32767, while 0.3
      // gives cell 0 and key 32768. Truncation would put both in cell 0.
      const Scalar cell = std::floor(v * factor);
      if (!std::isfinite(v) || !(cell >= -half_range && cell < half_range))
        throw std::invalid_argument("makeOctree: point " + std::to_string(i) +
                                    " is not finite or lies outside the octree's range.");
      key[k] = static_cast<octomap::key_type>(cell + half_range);
    }
    // The last argument asks for lazy evaluation: inner nodes are neither updated nor pruned per
    // point, so updateInnerOccupancy must follow the loop. A repeated point raises its voxel's
    // log-odds again, up to octomap's clamping limit.
    tree->updateNode(key, true, true);
  }
  tree->updateInnerOccupancy();
  return std::make_shared<OcTree>(std::shared_ptr<const octomap::OcTree>(tree));
}

namespace {

// Octomap's keys have 16 bits per axis. This also bounds the recursion of the two checkers,
// whatever the stream says.
const unsigned kMaxDepth = 16;

/// Checks the binary node stream (two bytes per node: two bits per child) from `pos`.
void checkBinaryNodes(const std::string& data, std::size_t& pos, unsigned depth) {
  // The subtraction cannot wrap, since pos advances only over bytes already found to be present.
  if (data.size() - pos < 2) throw std::invalid_argument("readOctree: the binary node stream is truncated.");
  // Low byte first, so child i owns bits 2i and 2i + 1. Bytes 03 00 make child 0 an inner node,
  // whose own two bytes come next.
  const unsigned bits = static_cast<unsigned char>(data[pos]) | (static_cast<unsigned char>(data[pos + 1]) << 8);
  pos += 2;
  for (unsigned i = 0; i < 8; ++i) {
    if (((bits >> (2 * i)) & 3u) != 3u) continue;  // unknown, free or occupied leaf
    // Leaves have no record of their own here, so a node at depth 15 may have leaf children but no
    // inner ones.
    if (depth + 1 >= kMaxDepth) throw std::invalid_argument("readOctree: the node stream is deeper than the tree.");
    checkBinaryNodes(data, pos, depth + 1);
  }
}

/// Checks the full node stream (a float log-odds and a byte of child flags per node) from `pos`.
void checkFullNodes(const std::string& data, std::size_t& pos, unsigned depth) {
  if (data.size() - pos < sizeof(float) + 1) throw std::invalid_argument("readOctree: the node stream is truncated.");
  float value;
  std::memcpy(&value, data.data() + pos, sizeof(float));
  if (!std::isfinite(value)) throw std::invalid_argument("readOctree: a node holds a non-finite value.");
  const unsigned children = static_cast<unsigned char>(data[pos + sizeof(float)]);
  pos += sizeof(float) + 1;
  // Unlike the binary stream, this one has a record for each leaf, so depth 16 is valid as long as
  // no child flag is set.
  if (children != 0 && depth >= kMaxDepth)
    throw std::invalid_argument("readOctree: the node stream is deeper than the tree.");
  for (unsigned i = 0; i < 8; ++i)
    if ((children >> i) & 1u) checkFullNodes(data, pos, depth + 1);
}

}  // namespace

std::shared_ptr<OcTree> readOctree(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) throw std::invalid_argument("readOctree: the stream is empty.");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  bool binary;
  if (line.compare(0, 28, "# Octomap OcTree binary file") == 0)
    binary = true;
  else if (line.compare(0, 21, "# Octomap OcTree file") == 0)
    binary = false;
  else
    throw std::invalid_argument("readOctree: not an octree stream (first line \"" + line.substr(0, 64) + "\").");

  std::string id;
  // The negative defaults make a missing "res" or "size" entry fail the checks after the loop.
  double resolution = -1;
  long long size = -1;
  bool data = false;
  for (int lines = 0; lines < 1000 && !data; ++lines) {
    std::string token;
    if (!(in >> token)) break;
    if (token.compare(0, 1, "#") == 0) {
      std::getline(in, line);
    } else if (token == "id") {
      in >> id;
    } else if (token == "res") {
      in >> resolution;
    } else if (token == "size") {
      in >> size;
    } else if (token == "data") {
      // Extraction with >> leaves the newline behind, and it would otherwise be taken for the
      // first node byte.
      std::getline(in, line);  // the end of the "data" line
      data = true;
    } else {
      throw std::invalid_argument("readOctree: unknown header entry \"" + token.substr(0, 64) + "\".");
    }
    if (!in) break;
  }
  if (!data || !in) throw std::invalid_argument("readOctree: the header is malformed or has no data line.");
  if (id != "OcTree") throw std::invalid_argument("readOctree: the tree kind \"" + id + "\" is not OcTree.");
  if (size < 0) throw std::invalid_argument("readOctree: the header gives no valid size.");
  checkResolution(resolution);

  std::string nodes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto tree = std::make_shared<octomap::OcTree>(resolution);
  if (size > 0) {
    // The checkers walk the nodes before octomap parses them and leave end just past the last one,
    // so trailing bytes are not handed on.
    std::size_t end = 0;
    if (binary)
      checkBinaryNodes(nodes, end, 0);
    else
      checkFullNodes(nodes, end, 0);
    std::istringstream stream(nodes.substr(0, end), std::ios::binary);
    if (binary)
      tree->readBinaryData(stream);
    else
      tree->readData(stream);
    // The collision walk skips inner cells below the occupancy threshold, which is sound only when each
    // inner cell holds the largest occupancy of its children; a stream need not say so.
    tree->updateInnerOccupancy();
  }
  return std::make_shared<OcTree>(std::shared_ptr<const octomap::OcTree>(tree));
}

}  // namespace ostrel
