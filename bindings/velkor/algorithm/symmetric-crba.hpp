#pragma once
// crba as the module returns it, shared by the registered function and its fast path: the arguments checked
// first (a refused call leaves data.M as it was), data.M cleared, its upper triangle computed and mirrored
// onto the lower one. The caller has checked that `data` fits `model`.
#include <Eigen/Core>

#include "velkor/fwd.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {
namespace python {

const Data::MatrixXs& symmetricCrba(const Model& model, Data& data, const Eigen::Ref<const Eigen::VectorXd>& q,
                                    Convention convention);

}  // namespace python
}  // namespace velkor
