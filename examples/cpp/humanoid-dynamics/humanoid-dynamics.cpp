// Inverse and forward dynamics of the sample humanoid: the torques that hold a configuration against
// gravity (rnea), then the accelerations those torques produce (aba), which must be zero. Then a URDF read
// with its collision geometry, and the distance between its two bodies.
#include <cmath>
#include <cstdio>
#include <string>

#include <Eigen/Core>

#include "ostrel/version.hpp"
#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/geometry-collision.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/multibody/geometry-model.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/multibody/sample-models.hpp"
#include "velkor/parsers/urdf-geometry.hpp"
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

  // The description-file readers: a pendulum whose bob (a sphere of radius 0.1, 1 m below the pivot) swings
  // beside a fixed post (a sphere of radius 0.2, 0.5 m along x from the pivot), from a URDF string.
  const std::string urdf =
      "<robot name='pendulum'>"
      "<link name='base'><collision><origin xyz='0.5 0 -1'/><geometry><sphere radius='0.2'/></geometry>"
      "</collision></link>"
      "<link name='bob'><inertial><mass value='1'/>"
      "<inertia ixx='0.01' ixy='0' ixz='0' iyy='0.01' iyz='0' izz='0.01'/></inertial>"
      "<collision><origin xyz='0 0 -1'/><geometry><sphere radius='0.1'/></geometry></collision></link>"
      "<joint name='swing' type='continuous'><parent link='base'/><child link='bob'/><axis xyz='0 1 0'/></joint>"
      "</robot>";
  velkor::Model pendulum;
  velkor::urdf::buildModelFromXML(urdf, pendulum);
  velkor::GeometryModel geometry;
  velkor::urdf::buildGeomFromXML(pendulum, urdf, velkor::COLLISION, geometry);
  geometry.addAllCollisionPairs();
  velkor::Data pendulum_data(pendulum);
  velkor::GeometryData geometry_data(geometry);
  const Eigen::VectorXd q0 = velkor::neutral(pendulum);  // the bob hanging straight down
  velkor::computeDistances(pendulum, pendulum_data, geometry, geometry_data, q0);
  const double gap = geometry_data.distanceResults.at(0).min_distance;
  std::printf("urdf: %d joints, nq %d, %d geometries, gap between the spheres %.6f\n", pendulum.njoints,
              pendulum.nq, static_cast<int>(geometry.ngeoms), gap);
  const bool dynamics_ok = ddq.norm() < 1e-8 * (1.0 + tau.norm());
  return dynamics_ok && std::abs(gap - 0.2) < 1e-9 ? 0 : 1;
}
