#pragma once
// Where one frame of a model can get to from q0 within a time horizon: the faces of the velocity box (joint
// velocity limits, and the distance to the position limits coverable within the horizon) are sampled on a
// regular grid, each sampled velocity is held over the horizon from q0, and the frame's world position at
// the reached configuration is kept; the collision form drops the configurations in which an active pair of
// a geometry model collides. The convex hull of the kept points comes from qhull.

#include <Eigen/Core>

#include "velkor/multibody/geometry-model.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// The sampling of the velocity box: `facet_dims` free coordinates per sampled face (0 samples the corners
/// only), `n_samples` grid values per free coordinate (v_min + span * j / n_samples, j < n_samples).
struct ReachableSetSampling {
  int n_samples = 5;
  int facet_dims = 3;
};

/// The kept frame positions (3 x N) and, once the hull is built, its triangles (3 x F indices of columns
/// of `vertex`, counter-clockwise seen from outside).
struct ReachableSetResults {
  Eigen::MatrixXd vertex;
  Eigen::Matrix<int, Eigen::Dynamic, Eigen::Dynamic> faces;
};

/// Most samples one call may take (3 doubles each are kept).
constexpr long long kMaxReachableSamples = 1LL << 26;

/// Fills `vertex` (3 x N) with the frame's positions at the sampled configurations. std::invalid_argument
/// for a q0 of the wrong size, a negative n_samples, more than kMaxReachableSamples samples or a velocity
/// coordinate bounded neither by its velocity limit nor by a position limit;
/// std::out_of_range for a frame the model does not have; std::domain_error for facet_dims outside [0, nv].
void reachableWorkspace(const Model& model, const Eigen::VectorXd& q0, double time_horizon, int frame_id,
                        Eigen::MatrixXd& vertex, const ReachableSetSampling& sampling = ReachableSetSampling());

/// The same, keeping only the configurations in which no active collision pair of `geom_model` (both
/// geometries taking part in collisions) collides.
void reachableWorkspaceWithCollisions(const Model& model, const GeometryModel& geom_model, const Eigen::VectorXd& q0,
                                      double time_horizon, int frame_id, Eigen::MatrixXd& vertex,
                                      const ReachableSetSampling& sampling = ReachableSetSampling());

namespace internal {
/// The convex hull of the columns of results.vertex into results.faces (3 x F, triangles). Fewer than four
/// points, or points that are all in one plane (or on one line), have no 3-D hull: std::invalid_argument.
void buildConvexHull(ReachableSetResults& results);
}  // namespace internal

}  // namespace velkor
