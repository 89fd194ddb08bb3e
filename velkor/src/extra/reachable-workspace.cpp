#include "velkor/algorithm/reachable-workspace.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "velkor/algorithm/frames.hpp"
#include "velkor/algorithm/geometry-collision.hpp"
#include "velkor/algorithm/geometry.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/macros.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/geometry-data.hpp"

namespace velkor {

namespace {

/// The number of samples, checked before anything is sized: C(nv, k) free sets, 2^(nv-k) corners, n^k grid
/// points each.
long long sampleCount(int nv, const ReachableSetSampling& sampling) {
  const int k = sampling.facet_dims, n = sampling.n_samples;
  if (k < 0 || k > nv)
    throw std::domain_error("facet_dims must lie between 0 and the model's nv (" + std::to_string(nv) + "), got " +
                            std::to_string(k));
  if (n < 0) throw std::invalid_argument("n_samples must not be negative, got " + std::to_string(n));
  const double limit = static_cast<double>(kMaxReachableSamples);
  double count = 1;  // in floating point: the exact integer as long as it stays below the limit
  for (int i = 1; i <= k; ++i) count = count * (nv - k + i) / i;
  count = std::round(count) * std::ldexp(1.0, nv - k) * std::pow(static_cast<double>(n), k);
  if (count > limit)
    throw std::invalid_argument("The reachable workspace would take " + std::to_string(count) +
                                " samples, more than the " + std::to_string(kMaxReachableSamples) +
                                " one call may take: lower n_samples or facet_dims");
  return static_cast<long long>(count);
}

/// The velocity box: the velocity limits, narrowed to the distance to each position limit over the horizon.
/// A limit that no finite distance reaches (a quotient that is not finite: 0 / 0, an infinite distance, a
/// horizon of 0) narrows nothing. A coordinate whose box is still unbounded is refused: its samples would
/// be infinite.
void velocityBox(const Model& model, const Eigen::VectorXd& q0, double time_horizon, Eigen::VectorXd& v_min,
                 Eigen::VectorXd& v_max) {
  Eigen::VectorXd d_up(model.nv), d_low(model.nv);
  difference(model, q0, model.upperPositionLimit, d_up);
  difference(model, q0, model.lowerPositionLimit, d_low);
  v_min.resize(model.nv);
  v_max.resize(model.nv);
  for (int i = 0; i < model.nv; ++i) {
    const double up = d_up[i] / time_horizon, low = d_low[i] / time_horizon;
    v_max[i] = std::isfinite(up) ? std::min(up, model.velocityLimit[i]) : model.velocityLimit[i];
    v_min[i] = std::isfinite(low) ? std::max(low, -model.velocityLimit[i]) : -model.velocityLimit[i];
    if (!std::isfinite(v_min[i]) || !std::isfinite(v_max[i]))
      throw std::invalid_argument("The velocity box of coordinate " + std::to_string(i) +
                                  " is unbounded: give the model finite velocity limits (or position limits "
                                  "within reach of the horizon)");
  }
}

/// Whether an eligible pair collides at the placements of geom_data (pairs in order, first collision ends).
bool anyCollision(const GeometryModel& geom_model, GeometryData& geom_data) {
  for (std::size_t p = 0; p < geom_model.collisionPairs.size(); ++p) {
    const CollisionPair& pair = geom_model.collisionPairs[p];
    if (!geom_data.activeCollisionPairs[p] || geom_model.geometryObjects[pair.first].disableCollision ||
        geom_model.geometryObjects[pair.second].disableCollision)
      continue;
    if (computeCollision(geom_model, geom_data, p, geom_data.collisionRequests[p])) return true;
  }
  return false;
}

/// The sampling proper: `keep` is asked about every reached configuration (after the frame kinematics).
template <typename Keep>
void sample(const Model& model, Data& data, const Eigen::VectorXd& q0, double time_horizon, int frame_id,
            Eigen::MatrixXd& vertex, const ReachableSetSampling& sampling, Keep keep) {
  VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), model.nq, "The configuration vector is not of the right size");
  if (frame_id < 0 || frame_id >= static_cast<int>(model.frames.size()))
    throw std::out_of_range("frame_id " + std::to_string(frame_id) + " is not a frame of the model (0 to " +
                            std::to_string(static_cast<long long>(model.frames.size()) - 1) + ")");
  const int nv = model.nv, k = sampling.facet_dims, n = sampling.n_samples;
  const long long count = sampleCount(nv, sampling);

  Eigen::VectorXd v_min, v_max;
  velocityBox(model, q0, time_horizon, v_min, v_max);
  std::vector<double> grid(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) grid[j] = static_cast<double>(j) / n;

  vertex.resize(3, count);
  std::vector<int> free_set(k), fixed, corner, digits(k, 0);
  for (int i = 0; i < k; ++i) free_set[i] = i;
  Eigen::VectorXd v(nv), dq(nv), q = Eigen::VectorXd::Zero(model.nq);
  long long column = 0;
  const bool grid_empty = k > 0 && n == 0;
  while (!grid_empty) {
    // The fixed coordinates of this free set, in increasing order.
    fixed.clear();
    for (int i = 0, f = 0; i < nv; ++i) {
      if (f < k && free_set[f] == i) {
        ++f;
        continue;
      }
      fixed.push_back(i);
    }
    corner.assign(fixed.size(), 0);
    for (bool corners_left = true; corners_left;) {
      for (std::size_t c = 0; c < fixed.size(); ++c) v[fixed[c]] = corner[c] == 0 ? v_max[fixed[c]] : v_min[fixed[c]];
      std::fill(digits.begin(), digits.end(), 0);
      for (bool points_left = true; points_left;) {
        for (int f = 0; f < k; ++f) {
          const int i = free_set[f];
          v[i] = (v_max[i] - v_min[i]) * grid[digits[f]] + v_min[i];
        }
        dq = time_horizon * v;
        integrate(model, q0, dq, q);
        framesForwardKinematics(model, data, q);
        if (keep(q)) vertex.col(column++) = data.oMf[frame_id].translation();
        // The grid counter, last free coordinate fastest.
        points_left = false;
        for (int f = k - 1; f >= 0; --f) {
          if (++digits[f] < n) {
            points_left = true;
            break;
          }
          digits[f] = 0;
        }
      }
      // The corner counter, last fixed coordinate fastest.
      corners_left = false;
      for (int c = static_cast<int>(corner.size()) - 1; c >= 0; --c) {
        if (++corner[c] < 2) {
          corners_left = true;
          break;
        }
        corner[c] = 0;
      }
    }
    // The next free set in lexicographic order.
    int f = k - 1;
    while (f >= 0 && free_set[f] == nv - k + f) --f;
    if (f < 0) break;
    ++free_set[f];
    for (int g = f + 1; g < k; ++g) free_set[g] = free_set[g - 1] + 1;
  }
  vertex.conservativeResize(3, column);
}

}  // namespace

void reachableWorkspace(const Model& model, const Eigen::VectorXd& q0, double time_horizon, int frame_id,
                        Eigen::MatrixXd& vertex, const ReachableSetSampling& sampling) {
  VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), model.nq, "The configuration vector is not of the right size");
  Data data(model);
  sample(model, data, q0, time_horizon, frame_id, vertex, sampling, [](const Eigen::VectorXd&) { return true; });
}

void reachableWorkspaceWithCollisions(const Model& model, const GeometryModel& geom_model, const Eigen::VectorXd& q0,
                                      double time_horizon, int frame_id, Eigen::MatrixXd& vertex,
                                      const ReachableSetSampling& sampling) {
  VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), model.nq, "The configuration vector is not of the right size");
  GeometryData geom_data(geom_model);
  Data data(model);
  sample(model, data, q0, time_horizon, frame_id, vertex, sampling, [&](const Eigen::VectorXd&) {
    updateGeometryPlacements(model, data, geom_model, geom_data);
    return !anyCollision(geom_model, geom_data);
  });
}

}  // namespace velkor
