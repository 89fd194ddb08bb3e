#pragma once
// The sample humanoid at a fixed random state (free flyer's quaternion normalised), built once and shared by
// the benchmarks of a program.
#include <cstdlib>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace velkor {
namespace bench {

struct HumanoidState {
  Model model;
  Eigen::VectorXd q, v, a, tau;
  HumanoidState() {
    buildModels::humanoid(model);
    std::srand(3);
    q = Eigen::VectorXd::Random(model.nq);
    q.segment<4>(3).normalize();  // the free flyer's quaternion
    v = Eigen::VectorXd::Random(model.nv);
    a = Eigen::VectorXd::Random(model.nv);
    tau = Eigen::VectorXd::Random(model.nv);
  }
};

inline const HumanoidState& state() {
  static const HumanoidState s;
  return s;
}

}  // namespace bench
}  // namespace velkor
