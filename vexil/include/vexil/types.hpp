#pragma once
// Dense types whose conversions the bridge registers when it is enabled.

#include <Eigen/Core>
#include <cstdint>

namespace vexil {

typedef Eigen::Matrix<bool, Eigen::Dynamic, 1> VectorXb;
typedef Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic> MatrixXld;
typedef Eigen::Matrix<double, Eigen::Dynamic, 3, Eigen::RowMajor> MatrixX3d;        // one point per row
typedef Eigen::Matrix<std::int64_t, Eigen::Dynamic, 3, Eigen::RowMajor> MatrixX3l;  // one triangle per row

}  // namespace vexil
