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
#include "velkor/parsers/urdf.hpp"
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

  // The description-file readers: a one-joint pendulum from a URDF string.
  velkor::Model pendulum;
  velkor::urdf::buildModelFromXML(
      "<robot name='pendulum'><link name='base'/><link name='bob'><inertial><mass value='1'/>"
      "<inertia ixx='0.01' ixy='0' ixz='0' iyy='0.01' iyz='0' izz='0.01'/></inertial></link>"
      "<joint name='swing' type='continuous'><parent link='base'/><child link='bob'/><axis xyz='0 1 0'/></joint>"
      "</robot>",
      pendulum);
  std::printf("urdf: %d joints, nq %d\n", pendulum.njoints, pendulum.nq);
  return ddq.norm() < 1e-8 * (1.0 + tau.norm()) ? 0 : 1;
}
