// Derivatives of forward kinematics: the function that stores their terms in Data, and the getters of the
// derivatives of joint, point and centre-of-mass motions. Every function refuses models with mimic joints and
// checks that `data` was built for `model`; the library checks sizes and indices. Results are new arrays.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/kinematics-derivatives.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_kinematics_derivatives {

// Splits the derivatives of forward kinematics into one computing step and several getters that
// share data. computeDerivatives takes q, v and a and stores its terms in data; the joint and
// point getters then assemble results for a chosen joint and reference frame. The centre-of-mass
// getter depends on a different earlier call. Each getter allocates zeroed matrices with nv
// columns, has the library fill them and returns them as a matrix or a tuple whose order is part
// of the Python interface.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;
typedef Data::Matrix6x Matrix6x;
typedef Data::Matrix3x Matrix3x;

// Returns nothing to Python. It has to be run again whenever q, v or a changes, since the getters
// have no way to notice that data is out of date.
void computeDerivatives(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                        const Eigen::VectorXd& a) {
  impl::computeForwardKinematicsDerivatives(model, data, VectorView(q), VectorView(v), VectorView(a));
}

bp::tuple jointVelocityDerivatives(const Model& model, Data& data, JointIndex joint_id, ReferenceFrame rf) {
  // The zero fill gives defined values to columns the library leaves alone, as fresh Eigen storage
  // is uninitialised. With nv = 7 each matrix is 6 x 7.
  Matrix6x D1 = Matrix6x::Zero(6, model.nv), D2 = Matrix6x::Zero(6, model.nv);
  impl::getJointVelocityDerivatives(model, data, joint_id, rf, D1, D2);
  return bp::make_tuple(D1, D2);
}

// The point is the origin of placement, given relative to the joint. A point's velocity has just a
// linear part, hence 3 rows where the joint version has 6.
bp::tuple pointVelocityDerivatives(const Model& model, Data& data, JointIndex joint_id, const SE3& placement,
                                   ReferenceFrame rf) {
  Matrix3x P1 = Matrix3x::Zero(3, model.nv), P2 = Matrix3x::Zero(3, model.nv);
  impl::getPointVelocityDerivatives(model, data, joint_id, placement, rf, P1, P2);
  return bp::make_tuple(P1, P2);
}

// Classic acceleration is that of the material point itself, which differs from the linear part of
// the spatial acceleration by the cross product of angular and linear velocity. The two getters
// are therefore not interchangeable.
bp::tuple pointClassicAccelerationDerivatives(const Model& model, Data& data, JointIndex joint_id,
                                              const SE3& placement, ReferenceFrame rf) {
  Matrix3x P1 = Matrix3x::Zero(3, model.nv), P2 = Matrix3x::Zero(3, model.nv), P3 = Matrix3x::Zero(3, model.nv),
           P4 = Matrix3x::Zero(3, model.nv);
  impl::getPointClassicAccelerationDerivatives(model, data, joint_id, placement, rf, P1, P2, P3, P4);
  // Four matrices come back in the order in which the library takes its outputs. Python callers
  // unpack them by position, so a reordering would go unnoticed at run time, as all four have the
  // same shape.
  return bp::make_tuple(P1, P2, P3, P4);
}

// Follows the same pattern as the velocity getter, but returns four matrices instead of two, so
// code that unpacks the tuple must expect four.
bp::tuple jointAccelerationDerivatives(const Model& model, Data& data, JointIndex joint_id, ReferenceFrame rf) {
  Matrix6x D1 = Matrix6x::Zero(6, model.nv), D2 = Matrix6x::Zero(6, model.nv), D3 = Matrix6x::Zero(6, model.nv),
           D4 = Matrix6x::Zero(6, model.nv);
  impl::getJointAccelerationDerivatives(model, data, joint_id, rf, D1, D2, D3, D4);
  return bp::make_tuple(D1, D2, D3, D4);
}

// Returns a single 3 x nv matrix and not a tuple. There is no joint or reference frame to choose,
// because the centre of mass belongs to the whole model.
Matrix3x centerOfMassVelocityDerivatives(const Model& model, Data& data) {
  Matrix3x C = Matrix3x::Zero(3, model.nv);
  getCenterOfMassVelocityDerivatives(model, data, C);
  return C;
}

// Kept as a plain pointer to a literal, so it needs no run-time construction. The four joint and
// point docstrings share this sentence.
const char* const frameSentence =
    "The partial derivatives can be either expressed in the LOCAL frame of the joint, in the LOCAL_WORLD_ALIGNED "
    "frame or in the WORLD coordinate frame depending on the value of reference_frame.\n";

}  // namespace expose_kinematics_derivatives

void exposeKinematicsDerivatives() {
  using namespace expose_kinematics_derivatives;
  const checked_mimic_not_supported<> refused;
  // Made a std::string so that + can join it to the literals below; adding a literal to a bare
  // char pointer does not compile.
  const std::string frames(frameSentence);
  // Used just by the getters that read what computeDerivatives stored. The centre-of-mass getter
  // has another prerequisite and spells out its own text.
  const std::string prior = "You must first call computeForwardKinematicsDerivatives before calling this function.\n\n";
  const std::string head = "Parameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n";

  bp::def("computeForwardKinematicsDerivatives", &computeDerivatives, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a")),
          "Computes all the terms required to compute the derivatives of the placement, spatial velocity and "
          "acceleration\nfor any joint of the model.\nThe results are stored in data.\n\nParameters:\n\tmodel: "
          "model of the kinematic tree\n\tdata: data related to the model\n\tq: the joint configuration vector "
          "(size model.nq)\n\tv: the joint velocity vector (size model.nv)\n\ta: the joint acceleration vector "
          "(size model.nv)\n");

  // The joined docstring is a temporary that lives until the end of this statement. That is long
  // enough, because Boost.Python copies the text into a Python string during def.
  bp::def("getJointVelocityDerivatives", &jointVelocityDerivatives, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("reference_frame")),
          ("Computes the partial derivatives of the spatial velocity of a given joint with respect to\nthe joint "
           "configuration and velocity and returns them as a tuple.\n" +
           frames + prior + head +
           "\tjoint_id: index of the joint\n\treference_frame: reference frame in which the resulting derivatives "
           "are expressed\n")
              .c_str());

  // placement stands between joint_id and reference_frame, matching the wrapper's parameter order.
  bp::def("getPointVelocityDerivatives", &pointVelocityDerivatives, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("placement"), bp::arg("reference_frame")),
          ("Computes the partial derivatives of the velocity of a point given by its placement information w.r.t. "
           "the joint frame and returns them as a tuple.\n" +
           frames + prior + head +
           "\tjoint_id: index of the joint\n\tplacement: relative placement of the point w.r.t. the joint "
           "frame\n\treference_frame: reference frame in which the resulting derivatives are expressed\n")
              .c_str());

  bp::def("getPointClassicAccelerationDerivatives", &pointClassicAccelerationDerivatives, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("placement"), bp::arg("reference_frame")),
          ("Computes the partial derivatives of the classic acceleration of a point given by its placement "
           "information w.r.t. the joint frame and returns them as a tuple.\n" +
           frames + prior + head +
           "\tjoint_id: index of the joint\n\tplacement: relative placement of the point w.r.t. the joint "
           "frame\n\treference_frame: reference frame in which the resulting derivatives are expressed\n")
              .c_str());

  bp::def("getJointAccelerationDerivatives", &jointAccelerationDerivatives, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("joint_id"), bp::arg("reference_frame")),
          ("Computes the partial derivatives of the spatial acceleration of a given joint with respect to\nthe "
           "joint configuration, velocity and acceleration and returns them as a tuple.\n" +
           frames + prior + head +
           "\tjoint_id: index of the joint\n\treference_frame: reference frame in which the resulting derivatives "
           "are expressed\n")
              .c_str());

  // The prerequisite is computeAllTerms or centerOfMass called with a velocity;
  // computeForwardKinematicsDerivatives is not the call named for this getter.
  bp::def("getCenterOfMassVelocityDerivatives", &centerOfMassVelocityDerivatives, refused,
          (bp::arg("model"), bp::arg("data")),
          "Computes the partial derivaties of the center of mass velocity with respect to\nthe joint "
          "configuration.\nYou must first call computeAllTerms(model,data,q,v) or centerOfMass(model,data,q,v) "
          "before calling this function.\n\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data "
          "related to the model\n");
}

}  // namespace python
}  // namespace velkor
