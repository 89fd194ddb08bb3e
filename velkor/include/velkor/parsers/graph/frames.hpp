#pragma once
// The frames a vertex of a model graph carries: a body (with its inertia), a sensor or an operational frame.

#include <boost/variant.hpp>

#include "velkor/multibody/frame.hpp"
#include "velkor/spatial/inertia.hpp"

namespace velkor {
namespace graph {

/// A body; its inertia is expressed in the body's frame.
struct BodyFrame {
  Inertia inertia = Inertia(1., Eigen::Vector3d::Zero(), Eigen::Matrix3d::Identity());
  FrameType f_type = BODY;
  BodyFrame() = default;
  explicit BodyFrame(const Inertia& I) : inertia(I) {}
};

struct SensorFrame {
  FrameType f_type = SENSOR;
};

struct OpFrame {
  FrameType f_type = OP_FRAME;
};

typedef boost::variant<BodyFrame, SensorFrame, OpFrame> FrameVariant;

}  // namespace graph
}  // namespace velkor
