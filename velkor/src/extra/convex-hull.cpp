// The convex hull of the reachable points, through qhull's reentrant library.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "velkor/algorithm/reachable-workspace.hpp"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

namespace velkor {
namespace internal {

namespace {

/// qhull's state and the stream that collects its messages, both released however the build ends.
class Qhull {
 public:
  // open_memstream keeps the addresses of messages_ and size_ and updates them as qhull writes.
  // qh_zero prepares the state, so the destructor may run even when build was not called.
  Qhull() : messages_(nullptr), size_(0), errors_(open_memstream(&messages_, &size_)) {
    qh_zero(&qh_, errors_);
  }
  // qhull goes first, while its message stream is still open: the long memory, then the short
  // blocks. Closing the stream leaves its buffer to the caller, hence the free at the end.
  ~Qhull() {
    int curlong = 0, totlong = 0;
    qh_freeqhull(&qh_, !qh_ALL);
    qh_memfreeshort(&qh_, &curlong, &totlong);
    if (errors_) std::fclose(errors_);
    std::free(messages_);
  }
  // A copy would release the same qhull memory and buffer twice.
  Qhull(const Qhull&) = delete;
  Qhull& operator=(const Qhull&) = delete;

  /// Builds the triangulated hull of `points` (dim x count, column-major); qhull's message on failure.
  int build(std::vector<coordT>& points, int count, std::string& message) {
    // An array, since qhull takes a non-const char*. Qt triangulates the facets, which
    // buildConvexHull relies on.
    char command[] = "qhull Qt";
    // False leaves the points owned by the vector, which must outlive the hull.
    const int code = qh_new_qhull(&qh_, 3, count, points.data(), False, command, nullptr, errors_);
    if (code != 0 && errors_) {
      // The buffer and its size are current only after a flush.
      std::fflush(errors_);
      message.assign(messages_ ? messages_ : "", size_);
    }
    return code;
  }
  qhT* get() { return &qh_; }

 private:
  qhT qh_;
  // Must stay declared before errors_, or their initializers would overwrite what open_memstream
  // stored.
  char* messages_;
  size_t size_;
  FILE* errors_;
};

}  // namespace

// Reads results.vertex and sets results.faces last, so faces is unchanged when an exception
// leaves.
void buildConvexHull(ReachableSetResults& results) {
  const Eigen::MatrixXd& pts = results.vertex;
  if (pts.rows() != 3)
    throw std::invalid_argument("The points of a convex hull are the columns of a 3 x N matrix, got " +
                                std::to_string(pts.rows()) + " rows");
  // Four points may still be coplanar; qhull detects that below.
  if (pts.cols() < 4)
    throw std::invalid_argument("A convex hull in 3-D needs at least four points that are not in one plane, got " +
                                std::to_string(pts.cols()) + " points");
  if (!pts.allFinite())
    throw std::invalid_argument("The points of a convex hull must be finite (one is inf or nan)");
  // qhull counts points in an int.
  if (pts.cols() > 0x7fffffff) throw std::invalid_argument("Too many points for a convex hull");
  // Column-major storage puts x, y, z of a point side by side, so qhull's point id is the column
  // index.
  std::vector<coordT> points(pts.data(), pts.data() + pts.size());
  Qhull hull;
  std::string message;
  if (hull.build(points, static_cast<int>(pts.cols()), message) != 0)
    throw std::invalid_argument(
        "The reachable points have no 3-D convex hull: they are all in one plane or on one line (or too few "
        "of them are distinct).\nqhull: " + message);

  // The name matters: qhull's loop macros use variables called qh and facet.
  qhT* qh = hull.get();
  std::vector<int> indices;
  facetT* facet;
  // With a = (0,0,0), b = (1,0,0), c = (0,1,0) the cross product is (0,0,1); an outward normal of
  // (0,0,-1) gives -1, so b and c are swapped.
  FORALLfacets {
    if (!facet->simplicial || qh_setsize(qh, facet->vertices) != 3)
      throw std::logic_error("qhull gave a face that is not a triangle");
    int ids[3], n = 0;
    vertexT *vertex, **vertexp;
    FOREACHvertex_(facet->vertices) ids[n++] = qh_pointid(qh, vertex->point);
    // Counter-clockwise seen from outside: the triangle's normal along the facet's outward normal.
    const Eigen::Vector3d a = pts.col(ids[0]), b = pts.col(ids[1]), c = pts.col(ids[2]);
    const Eigen::Vector3d normal(facet->normal[0], facet->normal[1], facet->normal[2]);
    if ((b - a).cross(c - a).dot(normal) < 0) std::swap(ids[1], ids[2]);
    indices.insert(indices.end(), ids, ids + 3);
  }
  // A tetrahedron gives 12 indices, hence a 3 x 4 matrix.
  results.faces = Eigen::Map<const Eigen::Matrix<int, 3, Eigen::Dynamic>>(indices.data(), 3,
                                                                           static_cast<Eigen::Index>(indices.size() / 3));
}

}  // namespace internal
}  // namespace velkor
