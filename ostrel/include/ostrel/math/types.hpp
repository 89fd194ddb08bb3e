#pragma once
// Scalar and fixed-size Eigen types of the collision library. Every geometry, bounding volume and query
// uses these names, so the scalar is chosen in one place.
#include <Eigen/Core>
#include <Eigen/Geometry>
#include <vector>

namespace ostrel {

using Scalar = double;
using Vec3s = Eigen::Matrix<Scalar, 3, 1>;
using Vec2s = Eigen::Matrix<Scalar, 2, 1>;
using Matrix3s = Eigen::Matrix<Scalar, 3, 3>;
using Quatf = Eigen::Quaternion<Scalar>;
using VecXs = Eigen::Matrix<Scalar, Eigen::Dynamic, 1>;
using MatrixXs = Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>;
/// Rows of 3-vectors (one point per row), as NumPy hands them over.
using Matrixx3s = Eigen::Matrix<Scalar, Eigen::Dynamic, 3, Eigen::RowMajor>;
using Matrixx3i = Eigen::Matrix<int, Eigen::Dynamic, 3, Eigen::RowMajor>;
/// Vertex and triangle indices of meshes.
using Index = unsigned int;

}  // namespace ostrel
