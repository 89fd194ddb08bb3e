// Derivatives of the spatial velocity and acceleration of a frame, named by its index or by a joint and a
// placement. Every overload refuses models with mimic joints and checks that `data` was built for `model`;
// the library checks the indices. Results are tuples of new arrays.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/frames-derivatives.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_frame_derivatives {

// Six rows for the spatial components and a column count set at run time, so each matrix below
// takes its size from the model passed in.
typedef Data::Matrix6x Matrix6x;

// The library writes through output arguments, so the wrapper owns the two matrices, lets the call
// fill them and hands them over as a tuple. Neither q nor v is an argument: the result reflects
// what an earlier computeForwardKinematicsDerivatives left in data.
bp::tuple frameVelocityDerivatives(const Model& model, Data& data, FrameIndex frame_id, ReferenceFrame rf) {
  // Columns count velocity coordinates, not configuration ones: with nq = 7 and nv = 6 both
  // matrices are 6 by 6. Starting from zero gives a defined value to any column the library call
  // leaves alone.
  Matrix6x D1 = Matrix6x::Zero(6, model.nv), D2 = Matrix6x::Zero(6, model.nv);
  getFrameVelocityDerivatives(model, data, frame_id, rf, D1, D2);
  return bp::make_tuple(D1, D2);
}

bp::tuple placedFrameVelocityDerivatives(const Model& model, Data& data, JointIndex joint_id, const SE3& placement,
                                         ReferenceFrame rf) {
  Matrix6x D1 = Matrix6x::Zero(6, model.nv), D2 = Matrix6x::Zero(6, model.nv);
  // The cast offers data as const, so overload resolution cannot choose a version that needs a
  // mutable Data, unlike the call by frame index above.
  getFrameVelocityDerivatives(model, static_cast<const Data&>(data), joint_id, placement, rf, D1, D2);
  return bp::make_tuple(D1, D2);
}

bp::tuple frameAccelerationDerivatives(const Model& model, Data& data, FrameIndex frame_id, ReferenceFrame rf) {
  Matrix6x D1 = Matrix6x::Zero(6, model.nv), D2 = Matrix6x::Zero(6, model.nv), D3 = Matrix6x::Zero(6, model.nv),
           D4 = Matrix6x::Zero(6, model.nv);
  getFrameAccelerationDerivatives(model, data, frame_id, rf, D1, D2, D3, D4);
  // The tuple follows the order of the library's output arguments. Python callers unpack it by
  // position, and all four matrices have the same shape, so swapping two entries would raise no
  // error.
  return bp::make_tuple(D1, D2, D3, D4);
}

bp::tuple placedFrameAccelerationDerivatives(const Model& model, Data& data, JointIndex joint_id,
                                             const SE3& placement, ReferenceFrame rf) {
  Matrix6x D1 = Matrix6x::Zero(6, model.nv), D2 = Matrix6x::Zero(6, model.nv), D3 = Matrix6x::Zero(6, model.nv),
           D4 = Matrix6x::Zero(6, model.nv);
  getFrameAccelerationDerivatives(model, static_cast<const Data&>(data), joint_id, placement, rf, D1, D2, D3, D4);
  return bp::make_tuple(D1, D2, D3, D4);
}

// This text ends inside the parameter list, after model and data, so byIndex or byPlacement has to
// follow it directly to carry on the list.
const char* const frameDerivativesSentence =
    "The partial derivatives can be either expressed in the LOCAL frame of the joint, in the LOCAL_WORLD_ALIGNED "
    "frame or in the WORLD coordinate frame depending on the value of reference_frame.\nYou must first call "
    "computeForwardKinematicsDerivatives before calling this function.\n\nParameters:\n\tmodel: model of the "
    "kinematic tree\n\tdata: data related to the model\n";

}  // namespace expose_frame_derivatives

void exposeFrameDerivatives() {
  using namespace expose_frame_derivatives;
  // One policy object serves all four registrations; Boost.Python copies it into each function it
  // creates, so it may be a local.
  const checked_mimic_not_supported<> refused;
  const std::string common(frameDerivativesSentence);
  const std::string byIndex =
      "\tframe_id: index of the frame\n\treference_frame: reference frame in which the resulting derivatives are "
      "expressed\n";
  const std::string byPlacement =
      "\tjoint_id: index of the joint\n\tplacement: placement of the Frame w.r.t. the joint frame.\n"
      "\treference_frame: reference frame in which the resulting derivatives are expressed\n";

  // The joined docstring is a temporary std::string that lives until the end of this statement.
  // Boost.Python has made its own Python string by then, so the pointer from c_str() is not needed
  // later.
  bp::def("getFrameVelocityDerivatives", &frameVelocityDerivatives, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id"), bp::arg("reference_frame")),
          ("Computes the partial derivatives of the spatial velocity of a given frame with respect to\nthe joint "
           "configuration and velocity and returns them as a tuple.\n" +
           common + byIndex)
              .c_str());
  // Shares its Python name with the overload above; the argument count tells them apart, five here
  // against four by index.
  bp::def("getFrameVelocityDerivatives", &placedFrameVelocityDerivatives, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("placement"), bp::arg("reference_frame")),
          ("Computes the partial derivatives of the spatial velocity of a frame given by its relative placement, "
           "with respect to\nthe joint configuration and velocity and returns them as a tuple.\n" +
           common + byPlacement)
              .c_str());
  bp::def("getFrameAccelerationDerivatives", &frameAccelerationDerivatives, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("frame_id"), bp::arg("reference_frame")),
          ("Computes the partial derivatives of the spatial acceleration of a given frame with respect to\nthe "
           "joint configuration, velocity and acceleration and returns them as a tuple.\n" +
           common + byIndex)
              .c_str());
  bp::def("getFrameAccelerationDerivatives", &placedFrameAccelerationDerivatives, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("placement"), bp::arg("reference_frame")),
          ("Computes the partial derivatives of the spatial acceleration of a frame given by its relative "
           "placement, with respect to\nthe joint configuration, velocity and acceleration and returns them as a "
           "tuple.\n" +
           common + byPlacement)
              .c_str());
}

}  // namespace python
}  // namespace velkor
