// The reachable workspace of a frame, with and without collisions, and its convex hull.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/extra.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/reachable-workspace.hpp"
#include "vexil/eigen-to-python.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_reachable_workspace {

/// A new NumPy array holding a copy of `matrix`.
template <typename Matrix>
bp::object toArray(const Matrix& matrix) {
  // The callers pass matrices that are local to them, so the array has to own its data to outlive
  // the call. Matrix is deduced from the argument, which lets the same helper serve both the
  // vertex and the faces matrix.
  return vexil::NumpyType::make(vexil::newArrayFromMatrix<Matrix>(matrix));
}

// Packs the two sampling numbers that Python passes separately. Both are int, so swapping them at
// a call still compiles; the order is n_samples, then facet_dims.
ReachableSetSampling sampling(int n_samples, int facet_dims) {
  ReachableSetSampling s;
  s.n_samples = n_samples;
  s.facet_dims = facet_dims;
  return s;
}

// `vertex` starts empty and is filled by the library call as an output parameter; each of its
// columns is one point.
bp::object workspace(const Model& model, const Eigen::VectorXd& q0, double time_horizon, int frame_id,
                          int n_samples, int facet_dims) {
  Eigen::MatrixXd vertex;
  reachableWorkspace(model, q0, time_horizon, frame_id, vertex, sampling(n_samples, facet_dims));
  return toArray(vertex);
}

bp::object workspaceWithCollisions(const Model& model, const GeometryModel& geom_model,
                                        const Eigen::VectorXd& q0, double time_horizon, int frame_id, int n_samples,
                                        int facet_dims) {
  Eigen::MatrixXd vertex;
  reachableWorkspaceWithCollisions(model, geom_model, q0, time_horizon, frame_id, vertex,
                                   sampling(n_samples, facet_dims));
  return toArray(vertex);
}

// Shared last step of both hull functions; results.vertex must already be filled. Both arrays are
// made after the hull is built, so the face indices refer to the vertex matrix as it is returned.
// For points 0 (0,0,0), 1 (1,0,0), 2 (0,1,0) and 3 (0,0,1), the bottom face can be the column
// (0,2,1): (p2-p0) x (p1-p0) is (0,0,-1), which points outward.
bp::tuple hull(ReachableSetResults& results) {
  velkor::internal::buildConvexHull(results);
  return bp::make_tuple(toArray(results.vertex), toArray(results.faces));
}

// The workspace is written straight into results.vertex, so the hull is built on those points
// without an intermediate matrix.
bp::tuple workspaceHull(const Model& model, const Eigen::VectorXd& q0, double time_horizon, int frame_id,
                        int n_samples, int facet_dims) {
  ReachableSetResults results;
  reachableWorkspace(model, q0, time_horizon, frame_id, results.vertex, sampling(n_samples, facet_dims));
  return hull(results);
}

// Differs from workspaceHull only in how the points are computed; the geometry model plays no part
// in building the hull itself.
bp::tuple workspaceWithCollisionsHull(const Model& model, const GeometryModel& geom_model,
                                      const Eigen::VectorXd& q0, double time_horizon, int frame_id, int n_samples,
                                      int facet_dims) {
  ReachableSetResults results;
  reachableWorkspaceWithCollisions(model, geom_model, q0, time_horizon, frame_id, results.vertex,
                                   sampling(n_samples, facet_dims));
  return hull(results);
}

// Builds the docstring shared by the four functions. `collisions` adds the geom_model entry, so it
// must be true exactly for the functions that take one.
std::string doc(const char* first, bool collisions, const char* returns) {
  std::string text = std::string(first) + "\n\nParameters:\n\tmodel: model of the kinematic tree\n";
  if (collisions) text += "\tgeom_model: model of the environment to check for collisions\n";
  text += "\ttime_horizon: time horizon for which the polytope will be computed\n"
          "\tframe_id: frame for which the polytope should be computed\n\nReturns:\n \t";
  return text + returns;
}

}  // namespace expose_reachable_workspace

// The four functions have four distinct Python names, so no overload choice is involved. In each
// of them `model` is the first parameter, followed by geom_model where there is one.
void exposeReachableWorkspace() {
  using namespace expose_reachable_workspace;
  const char* hull_note =
      "\n\nThe hull's faces are triangles (3 x F indices of vertex columns, counter-clockwise seen from outside). "
      "Fewer than four points, or points all in one plane, have no hull: ValueError.";
  // The string from doc() is a temporary that lives until the end of this full expression. That is
  // long enough, because Boost.Python copies the text into a Python string during def.
  bp::def("reachableWorkspace", &workspace, model_checked<>(),
          (bp::arg("model"), bp::arg("q0"), bp::arg("time_horizon"), bp::arg("frame_id"), bp::arg("n_samples"),
           bp::arg("facet_dims")),
          doc("Computes the reachable workspace on a fixed time horizon.", false, "vertex").c_str());
  // The outer parentheses make c_str() apply to the joined text. hull_note is a plain char
  // pointer, and the join works because doc() returns a std::string.
  bp::def("reachableWorkspaceHull", &workspaceHull, model_checked<>(),
          (bp::arg("model"), bp::arg("q0"), bp::arg("time_horizon"), bp::arg("frame_id"), bp::arg("n_samples"),
           bp::arg("facet_dims")),
          (doc("Computes the convex hull of the reachable workspace on a fixed time horizon.", false,
               "(vertex, faces)") + hull_note).c_str());
  bp::def("reachableWorkspaceWithCollisions", &workspaceWithCollisions, model_checked<>(),
          (bp::arg("model"), bp::arg("geom_model"), bp::arg("q0"), bp::arg("time_horizon"), bp::arg("frame_id"),
           bp::arg("n_samples"), bp::arg("facet_dims")),
          doc("Computes the reachable workspace taking geometry model into account on a fixed time horizon.", true,
              "vertex").c_str());
  bp::def("reachableWorkspaceWithCollisionsHull", &workspaceWithCollisionsHull, model_checked<>(),
          (bp::arg("model"), bp::arg("geom_model"), bp::arg("q0"), bp::arg("time_horizon"), bp::arg("frame_id"),
           bp::arg("n_samples"), bp::arg("facet_dims")),
          (doc("Computes the convex hull of the reachable workspace taking geometry model into account on a fixed "
               "time horizon.", true, "(vertex, faces)") + hull_note).c_str());
}

}  // namespace python
}  // namespace velkor
