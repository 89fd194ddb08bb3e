#pragma once
// Limits and passive properties of one joint of a model graph. An empty vector means "the model's default"
// (unbounded effort, velocity and position, no friction, damping or armature).

#include <Eigen/Core>

namespace velkor {
namespace graph {

struct JointLimits {
  Eigen::VectorXd maxEffort;   ///< (nv) maximal effort
  Eigen::VectorXd maxVel;      ///< (nv) maximal velocity
  Eigen::VectorXd maxConfig;   ///< (nq) upper position bound
  Eigen::VectorXd minConfig;   ///< (nq) lower position bound
  Eigen::VectorXd friction;    ///< (nv) dry friction
  Eigen::VectorXd damping;     ///< (nv) viscous damping
  Eigen::VectorXd armature;    ///< (nv) armature
  double frictionLoss = 0.;    ///< dry friction of every coordinate when `friction` is empty

  /// Appends the limits of a joint of sizes (nq, nv) to these (a composite joint's limits are the
  /// concatenation of its joints'); an empty vector of `jlimit` stands for that joint's defaults.
  void append(const JointLimits& jlimit, int nq, int nv);
};

}  // namespace graph
}  // namespace velkor
