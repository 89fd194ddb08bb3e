#pragma once
// Forward declarations and index types of the kinematic model.

#include <cstdint>
#include <vector>

#include "velkor/multibody/joint/fwd.hpp"

namespace velkor {

/// Index of a frame in the model's frame vector.
typedef std::uint64_t FrameIndex;
/// Index of a joint, a body or a frame: one 64-bit unsigned type for all three.
typedef std::uint64_t Index;
/// A list of joint indices (a support, a subtree, the children of a joint).
typedef std::vector<Index> IndexVector;

template <typename Scalar, int Options = 0>
struct FrameTpl;
template <typename Scalar, int Options = 0, template <typename, int> class JointCollectionTpl = JointCollectionDefaultTpl>
struct ModelTpl;

typedef FrameTpl<double> Frame;
typedef ModelTpl<double> Model;

}  // namespace velkor
