#pragma once
// Models and states shared by the dynamics tests: one small tree per joint kind, random valid configurations
// of any model, and the sample models.

#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/joint/joints.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/multibody/model-composition.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace velkor {
namespace dynamics_testing {

inline double uniform() { return 2.0 * std::rand() / RAND_MAX - 1.0; }

/// A body of mass in [0.5, 1.5] whose ellipsoid of inertia sits at a random place and orientation.
inline Inertia randomBody() {
  const Inertia Y = Inertia::FromEllipsoid(1.0 + 0.5 * uniform(), 1.0 + 0.5 * uniform(), 1.0 + 0.5 * uniform(),
                                           1.0 + 0.5 * uniform());
  return Y.se3Action(SE3::Random());
}

/// Fills the joint's segment of q with a valid configuration: unit quaternions, unit (cos, sin) pairs.
inline void randomJointConfiguration(const JointModel& jmodel, Eigen::VectorXd& q) {
  boost::apply_visitor(
      [&](const auto& j) {
        typedef std::decay_t<decltype(j)> JM;
        const int iq = j.idx_q();
        if constexpr (std::is_same<JM, JointModelComposite>::value) {
          for (const JointModel& child : j.joints) randomJointConfiguration(child, q);
        } else if constexpr (std::is_same<JM, JointModelMimic>::value) {
        } else if constexpr (std::is_same<JM, JointModelFreeFlyer>::value) {
          q.segment<3>(iq).setRandom();
          q.segment<4>(iq + 3) = Eigen::Vector4d::Random().normalized();
        } else if constexpr (std::is_same<JM, JointModelSpherical>::value) {
          q.segment<4>(iq) = Eigen::Vector4d::Random().normalized();
        } else if constexpr (std::is_same<JM, JointModelPlanar>::value) {
          const double theta = 3.0 * uniform();
          q.segment<4>(iq) << uniform(), uniform(), std::cos(theta), std::sin(theta);
        } else if constexpr (std::is_same<JM, JointModelRUBX>::value || std::is_same<JM, JointModelRUBY>::value ||
                             std::is_same<JM, JointModelRUBZ>::value ||
                             std::is_same<JM, JointModelRevoluteUnboundedUnaligned>::value) {
          const double theta = 3.0 * uniform();
          q.segment<2>(iq) << std::cos(theta), std::sin(theta);
        } else {
          for (int k = 0; k < j.nq(); ++k) q[iq + k] = uniform();
        }
      },
      jmodel.toVariant());
}

inline Eigen::VectorXd randomConfiguration(const Model& model) {
  Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq);
  for (int i = 1; i < model.njoints; ++i) randomJointConfiguration(model.joints[i], q);
  return q;
}

struct NamedModel {
  std::string name;
  Model model;
};

/// A tree in which the kind appears at the root and again below a revolute joint, with a sibling branch.
inline Model kindModel(const JointModel& kind) {
  Model model;
  JointIndex j1 = model.addJoint(0, kind, SE3::Random(), "kind_root");
  model.appendBodyToJoint(j1, randomBody());
  JointIndex j2 = model.addJoint(j1, JointModelRY(), SE3::Random(), "middle");
  model.appendBodyToJoint(j2, randomBody());
  JointIndex j3 = model.addJoint(j2, kind, SE3::Random(), "kind_child");
  model.appendBodyToJoint(j3, randomBody());
  JointIndex j4 = model.addJoint(j1, JointModelPX(), SE3::Random(), "sibling");
  model.appendBodyToJoint(j4, randomBody());
  return model;
}

/// One model per simple and composite kind, and the sample models.
inline std::vector<NamedModel> dynamicsTestModels() {
  const Eigen::Vector3d axis = Eigen::Vector3d(1.0, -2.0, 0.5).normalized();
  const Eigen::Vector3d axis2 = axis.unitOrthogonal();
  JointModelComposite composite(JointModelRX(), SE3::Random());
  composite.addJoint(JointModelPY(), SE3::Random());
  composite.addJoint(JointModelSpherical(), SE3::Random());
  const std::vector<std::pair<std::string, JointModel>> kinds = {
      {"RX", JointModelRX()},
      {"RY", JointModelRY()},
      {"RZ", JointModelRZ()},
      {"FreeFlyer", JointModelFreeFlyer()},
      {"Planar", JointModelPlanar()},
      {"RevoluteUnaligned", JointModelRevoluteUnaligned(axis)},
      {"Spherical", JointModelSpherical()},
      {"SphericalZYX", JointModelSphericalZYX()},
      {"PX", JointModelPX()},
      {"PY", JointModelPY()},
      {"PZ", JointModelPZ()},
      {"PrismaticUnaligned", JointModelPrismaticUnaligned(axis)},
      {"Translation", JointModelTranslation()},
      {"RUBX", JointModelRUBX()},
      {"RUBY", JointModelRUBY()},
      {"RUBZ", JointModelRUBZ()},
      {"RevoluteUnboundedUnaligned", JointModelRevoluteUnboundedUnaligned(axis)},
      {"HX", JointModelHX(0.3)},
      {"HY", JointModelHY(-0.7)},
      {"HZ", JointModelHZ(1.1)},
      {"HelicalUnaligned", JointModelHelicalUnaligned(axis, 0.4)},
      {"Universal", JointModelUniversal(axis, axis2)},
      {"Composite", composite},
  };
  std::vector<NamedModel> models;
  for (const auto& k : kinds) models.push_back({k.first, kindModel(k.second)});
  NamedModel manipulator{"manipulator", Model()}, humanoid{"humanoid", Model()},
      humanoidRandom{"humanoidRandom", Model()};
  buildModels::manipulator(manipulator.model);
  buildModels::humanoid(humanoid.model);
  buildModels::humanoidRandom(humanoidRandom.model);
  models.push_back(manipulator);
  models.push_back(humanoid);
  models.push_back(humanoidRandom);
  return models;
}

/// A model and a copy of it in which one joint mimics an earlier one of the same kind; `P` (full.nv x
/// mimic.nv) maps the mimic model's velocities to the full model's, so that tau_mimic = P^T tau_full.
struct MimicPair {
  std::string name;
  Model full, mimic;
  JointIndex mimicked, mimicking;
  double scaling, offset;
  Eigen::MatrixXd P;

  /// The full model's configuration for a configuration of the mimic model.
  Eigen::VectorXd expandConfiguration(const Eigen::VectorXd& q) const {
    Eigen::VectorXd qf = Eigen::VectorXd::Zero(full.nq);
    for (JointIndex j = 1; j < JointIndex(full.njoints); ++j) {
      if (j == mimicking) {
        const Eigen::VectorXd qin = q.segment(mimic.idx_qs[mimicked], mimic.nqs[mimicked]);
        Eigen::VectorXd qout(full.nqs[j]);
        mimicConfigurationTransform(full.joints[j], qin, scaling, offset, qout);
        qf.segment(full.idx_qs[j], full.nqs[j]) = qout;
      } else {
        qf.segment(full.idx_qs[j], full.nqs[j]) = q.segment(mimic.idx_qs[j], mimic.nqs[j]);
      }
    }
    return qf;
  }
};

/// The kind models of every kind a mimic joint can wrap, with "kind_child" mimicking "kind_root", and the
/// manipulator and humanoidRandom samples with their last wrist joint mimicking the one before.
inline std::vector<MimicPair> mimicTestPairs() {
  std::vector<MimicPair> pairs;
  auto add = [&](const std::string& name, const Model& full, JointIndex mimicked, JointIndex mimicking) {
    MimicPair p{name, full, Model(), mimicked, mimicking, -1.7, 0.4, Eigen::MatrixXd()};
    try {
      transformJointIntoMimic(full, mimicked, mimicking, p.scaling, p.offset, p.mimic);
    } catch (const std::invalid_argument&) {
      return;  // a kind that cannot be mimicked
    }
    p.P = Eigen::MatrixXd::Zero(full.nv, p.mimic.nv);
    for (JointIndex j = 1; j < JointIndex(full.njoints); ++j) {
      const JointIndex src = (j == mimicking) ? mimicked : j;
      const double k = (j == mimicking) ? p.scaling : 1.0;
      p.P.block(full.idx_vs[j], p.mimic.idx_vs[src], full.nvs[j], full.nvs[j]) +=
          k * Eigen::MatrixXd::Identity(full.nvs[j], full.nvs[j]);
    }
    pairs.push_back(p);
  };
  for (const NamedModel& named : dynamicsTestModels()) {
    const Model& m = named.model;
    if (m.existJointName("kind_root"))
      add(named.name, m, m.getJointId("kind_root"), m.getJointId("kind_child"));
    else if (m.existJointName("wrist1_joint"))
      add(named.name, m, m.getJointId("wrist1_joint"), m.getJointId("wrist2_joint"));
    else if (named.name == "humanoidRandom")
      add(named.name, m, m.getJointId("rarm5_joint"), m.getJointId("rarm6_joint"));
  }
  return pairs;
}

}  // namespace dynamics_testing
}  // namespace velkor
