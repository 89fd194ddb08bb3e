// Inverse and forward dynamics of the sample humanoid: the torques that hold a configuration against
// gravity (rnea), then the accelerations those torques produce (aba), which must be zero.
#include <cstdio>

#include <Eigen/Core>

#include "ostrel/version.hpp"
#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/multibody/sample-models.hpp"
#include "velkor/version.hpp"

int main() {
  velkor::Model model;
  velkor::buildModels::humanoid(model, false);  // fixed base: every coordinate is a joint angle
  velkor::Data data(model);

  const Eigen::VectorXd q = Eigen::VectorXd::LinSpaced(model.nq, -0.5, 0.5);
  const Eigen::VectorXd v = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd a = Eigen::VectorXd::Zero(model.nv);

  const Eigen::VectorXd tau = velkor::rnea(model, data, q, v, a);
  const Eigen::VectorXd ddq = velkor::aba(model, data, q, v, tau);

  std::printf("velkor %s, collision library %d.%d (at least 3.0: %s)\n", velkor::printVersion().c_str(),
              OSTREL_MAJOR_VERSION, OSTREL_MINOR_VERSION,
              ostrel::checkCollisionVersionAtLeast(3, 0, 0) ? "yes" : "no");
  std::printf("humanoid: %d joints, nq %d, nv %d\n", model.njoints, model.nq, model.nv);
  std::printf("holding torques: |tau| = %.6f, largest %.6f\n", tau.norm(), tau.cwiseAbs().maxCoeff());
  std::printf("accelerations they produce: |ddq| = %.3g\n", ddq.norm());
  return ddq.norm() < 1e-8 * (1.0 + tau.norm()) ? 0 : 1;
}
