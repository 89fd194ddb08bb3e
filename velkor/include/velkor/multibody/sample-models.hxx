/*
 * Grows a kinematic tree in the caller's model, joint by joint, by way of one helper that adds a
 * joint, its frame and its body and returns the index on which the next joint hangs. The arm
 * builder chains six such calls along z, and the humanoid calls it four times with different
 * parents, placements and prefixes. The random humanoid uses the same helper with a limb loop of
 * its own. A parent has to be in the model before its children, so the order of the calls fixes
 * the order of the joints. Nothing is cleared first: what the model already holds stays.
 */
#pragma once
// Construction of the sample models.

#include <cmath>
#include <string>

#include <Eigen/Geometry>

namespace velkor {
namespace buildModels {
namespace internal {

/// Adds a joint with symmetric limits, its JOINT frame, the body `Y` and the BODY frame `body_name`; returns
/// the joint's index.
template <typename S, int O, template <typename, int> class JC>
JointIndex addJointAndBody(ModelTpl<S, O, JC>& model, JointIndex parent,
                           const typename ModelTpl<S, O, JC>::JointModel& jmodel, const SE3Tpl<S, O>& placement,
                           const std::string& joint_name, const InertiaTpl<S, O>& Y, const std::string& body_name,
                           const S& position_bound = S(M_PI)) {
  typedef typename ModelTpl<S, O, JC>::VectorXs VectorXs;
  // Sized by nv, while the position bounds below are sized by nq; the two differ for joints such
  // as a free flyer (6 against 7).
  const VectorXs effort = VectorXs::Constant(jmodel.nv(), S(10));
  const VectorXs lower = VectorXs::Constant(jmodel.nq(), -position_bound);
  const VectorXs upper = VectorXs::Constant(jmodel.nq(), position_bound);
  // The vector of tens is passed for two limits of the joint.
  const JointIndex j = model.addJoint(parent, jmodel, placement, joint_name, effort, effort, lower, upper);
  // The joint frame comes before the body frame because its index is handed to addBodyFrame below.
  const FrameIndex jf = model.addJointFrame(j, -1);
  // The body goes in at the identity, so `Y` must already be expressed in the joint's frame; a
  // caller with an off-centre body shifts the inertia beforehand.
  model.appendBodyToJoint(j, Y, SE3Tpl<S, O>::Identity());
  model.addBodyFrame(body_name, j, SE3Tpl<S, O>::Identity(), static_cast<int>(jf));
  return j;
}

// `O` appears in no parameter type, so it cannot be deduced and callers spell out both template
// arguments. With `S` fixed that way, a plain 0 or 1 converts to the scalar.
template <typename S, int O>
SE3Tpl<S, O> translation(const S& x, const S& y, const S& z) {
  return SE3Tpl<S, O>(Eigen::Matrix<S, 3, 3, O>::Identity(), Eigen::Matrix<S, 3, 1, O>(x, y, z));
}

}  // namespace internal

// At the zero configuration the arm stands straight along the z axis of `placement`: shoulders at
// 0, elbow at 1, wrists at 2, effector centred at 2.1. The masses add up to 5.5: six spheres of
// 0.5, two segments of 1 and an effector of 0.5.
template <typename S, int O, template <typename, int> class JC>
void manipulator(ModelTpl<S, O, JC>& model, JointIndex parent_joint, const SE3Tpl<S, O>& placement,
                 const std::string& prefix, bool mimic) {
  typedef ModelTpl<S, O, JC> Model;
  typedef typename Model::JointModel JointModel;
  typedef typename Model::Inertia Inertia;
  typedef SE3Tpl<S, O> SE3;
  typedef typename JC<S, O>::JointModelRX RX;
  typedef typename JC<S, O>::JointModelRY RY;
  typedef typename JC<S, O>::JointModelRZ RZ;
  using internal::addJointAndBody;
  using internal::translation;

  const Inertia small = Inertia::FromSphere(S(0.5), S(0.05));
  const Inertia segment = Inertia::FromCylinder(S(1), S(0.05), S(0.8));
  // Midpoint between joints one unit apart: a segment of length 0.8 centred here spans 0.1 to 0.9,
  // short of both joints by 0.1.
  const SE3 half = translation<S, O>(0, 0, S(0.5));

  JointIndex j = addJointAndBody(model, parent_joint, JointModel(RZ()), placement, prefix + "shoulder1_joint",
                                 small, prefix + "shoulder1_body");
  j = addJointAndBody(model, j, JointModel(RY()), SE3::Identity(), prefix + "shoulder2_joint", small,
                      prefix + "shoulder2_body");
  j = addJointAndBody(model, j, JointModel(RX()), SE3::Identity(), prefix + "shoulder3_joint", small,
                      prefix + "shoulder3_body");
  // The upper arm belongs to shoulder3, so it is appended while `j` still designates that joint;
  // the next assignment moves `j` to the elbow.
  model.appendBodyToJoint(j, segment, half);
  model.addBodyFrame(prefix + "upperarm_body", j, half, -1);

  j = addJointAndBody(model, j, JointModel(RY()), translation<S, O>(0, 0, 1), prefix + "elbow_joint", small,
                      prefix + "elbow_body");
  model.appendBodyToJoint(j, segment, half);
  model.addBodyFrame(prefix + "lowerarm_body", j, half, -1);

  // Kept under its own name because wrist2 needs it twice, as parent and as the joint to mimic. It
  // must be in the model before `model.joints[wrist1]` is read.
  const JointIndex wrist1 = addJointAndBody(model, j, JointModel(RY()), translation<S, O>(0, 0, 1),
                                            prefix + "wrist1_joint", small, prefix + "wrist1_body");
  // With `mimic`, a wrist1 angle of 0.2 puts wrist2 at 2.5 * 0.2 + 0.75 = 1.25.
  const JointModel wrist2 =
      mimic ? JointModel(typename Model::JointModelMimic(JointModel(RX()), model.joints[wrist1], S(2.5), S(0.75)))
            : JointModel(RX());
  j = addJointAndBody(model, wrist1, wrist2, SE3::Identity(), prefix + "wrist2_joint", small,
                      prefix + "wrist2_body");
  const SE3 tip = translation<S, O>(0, 0, S(0.1));
  model.appendBodyToJoint(j, Inertia::FromCylinder(S(0.5), S(0.05), S(0.2)), tip);
  model.addBodyFrame(prefix + "effector_body", j, tip, -1);
}

template <typename S, int O, template <typename, int> class JC>
void manipulator(ModelTpl<S, O, JC>& model, bool mimic) {
  // Parent 0 is the universe, so the arm is fixed to the world at its origin.
  manipulator(model, 0, SE3Tpl<S, O>::Identity(), "", mimic);
}

// The coordinate counts follow from the tree: four limbs of 6 joints, 2 for the chest and 2 for
// the head give 28, to which the free flyer adds 7 in nq and 6 in nv, hence 35 and 34.
template <typename S, int O, template <typename, int> class JC>
void humanoid(ModelTpl<S, O, JC>& model, bool using_free_flyer) {
  typedef ModelTpl<S, O, JC> Model;
  typedef typename Model::JointModel JointModel;
  typedef typename Model::Inertia Inertia;
  typedef SE3Tpl<S, O> SE3;
  typedef Eigen::Matrix<S, 3, 3, O> Matrix3;
  typedef Eigen::Matrix<S, 3, 1, O> Vector3;
  using internal::addJointAndBody;
  using internal::translation;

  // Without the free flyer the legs and chest hang directly on the universe, and the root body and
  // its frames are not created.
  JointIndex root = 0;
  if (using_free_flyer) {
    typedef typename Model::VectorXs VectorXs;
    // A free flyer's configuration is a translation and a quaternion, 7 values, against 6 for its
    // velocity. The bounds of -1 and 1 also cover the quaternion, whose components stay in that
    // range at unit norm.
    root = model.addJoint(0, JointModel(typename JC<S, O>::JointModelFreeFlyer()), SE3::Identity(), "root_joint",
                          VectorXs::Constant(6, S(100)), VectorXs::Constant(6, S(100)),
                          VectorXs::Constant(7, S(-1)), VectorXs::Constant(7, S(1)));
    const FrameIndex f = model.addJointFrame(root, -1);
    model.appendBodyToJoint(root, Inertia::FromBox(S(5), S(0.3), S(0.4), S(0.2)), SE3::Identity());
    model.addBodyFrame("root_body", root, SE3::Identity(), static_cast<int>(f));
  }
  // Legs point down: their chain's z axis is the world's -z.
  const Matrix3 down = Eigen::AngleAxis<S>(S(M_PI), Vector3::UnitX()).toRotationMatrix();
  // The hips sit at the lower side edges of the root box (half sizes 0.2 in y, 0.1 in z). The half
  // turn about x flips y as well as z, so a positive RY angle in a leg turns the opposite way to
  // one in an arm.
  manipulator(model, root, SE3(down, Vector3(0, S(-0.2), S(-0.1))), "rleg_");
  manipulator(model, root, SE3(down, Vector3(0, S(0.2), S(-0.1))), "lleg_");

  const Inertia trunk = Inertia::FromBox(S(10), S(0.3), S(0.4), S(1));
  JointIndex chest = addJointAndBody(model, root, JointModel(typename JC<S, O>::JointModelRZ()),
                                     translation<S, O>(0, 0, S(0.1)), "chest1_joint", Inertia::FromSphere(1, S(0.05)),
                                     "chest1_body");
  // The trunk box is 1 high and raised by 0.5, so it spans 0 to 1 above the joint; arms and head
  // are then placed at its top, z = 1. `chest` now designates chest2, which makes them follow both
  // chest rotations.
  chest = addJointAndBody(model, chest, JointModel(typename JC<S, O>::JointModelRY()), SE3::Identity(),
                          "chest2_joint", trunk.se3Action(translation<S, O>(0, 0, S(0.5))), "chest2_body");

  manipulator(model, chest, translation<S, O>(0, S(-0.3), S(1)), "rarm_");
  manipulator(model, chest, translation<S, O>(0, S(0.3), S(1)), "larm_");

  const JointIndex head = addJointAndBody(model, chest, JointModel(typename JC<S, O>::JointModelRY()),
                                          translation<S, O>(0, 0, S(1)), "head1_joint",
                                          Inertia::FromSphere(S(0.5), S(0.05)), "head1_body");
  // Shifting the inertia puts the head's mass 0.5 above the joint, while the "head2_body" frame
  // stays at the joint itself.
  addJointAndBody(model, head, JointModel(typename JC<S, O>::JointModelRZ()), SE3::Identity(), "head2_joint",
                  Inertia::FromSphere(S(3), S(0.25)).se3Action(translation<S, O>(0, 0, S(0.5))), "head2_body");
}

// The tree, joint kinds, names and limits are fixed; the placements below the root and the
// inertias are random. Unlike in the other humanoid, the head is added before the arms. With
// `mimic` one joint loses its coordinate, giving nq = 34 and nv = 33 with the free flyer.
template <typename S, int O, template <typename, int> class JC>
void humanoidRandom(ModelTpl<S, O, JC>& model, bool using_free_flyer, bool mimic) {
  typedef ModelTpl<S, O, JC> Model;
  typedef typename Model::JointModel JointModel;
  typedef typename Model::Inertia Inertia;
  typedef SE3Tpl<S, O> SE3;
  typedef JC<S, O> Kinds;
  using internal::addJointAndBody;

  JointIndex root = 0;
  if (using_free_flyer) {
    typedef typename Model::VectorXs VectorXs;
    root = model.addJoint(0, JointModel(typename Kinds::JointModelFreeFlyer()), SE3::Identity(), "root_joint",
                          VectorXs::Constant(6, S(100)), VectorXs::Constant(6, S(100)),
                          VectorXs::Constant(7, S(-1)), VectorXs::Constant(7, S(1)));
    const FrameIndex f = model.addJointFrame(root, -1);
    model.appendBodyToJoint(root, Inertia::Random(), SE3::Identity());
    model.addBodyFrame("root_body", root, SE3::Identity(), static_cast<int>(f));
  }
  // Same sequence as the manipulator but with the first and third axes exchanged. The limb loop
  // and its `k == 5` test rely on there being six entries.
  const JointModel kinds[6] = {JointModel(typename Kinds::JointModelRX()), JointModel(typename Kinds::JointModelRY()),
                               JointModel(typename Kinds::JointModelRZ()), JointModel(typename Kinds::JointModelRY()),
                               JointModel(typename Kinds::JointModelRY()), JointModel(typename Kinds::JointModelRX())};
  auto limb = [&](JointIndex parent, const std::string& limb_name, bool with_mimic) {
    JointIndex j = parent;
    for (int k = 0; k < 6; ++k) {
      const std::string stem = limb_name + std::to_string(k + 1);
      JointModel jmodel = kinds[k];
      // Here `j` is still the limb's fifth joint, added by the previous pass, so the sixth mimics
      // it; this must come before `j` is reassigned. The axes differ (RX following RY), as the
      // relation bears on the angles alone: 0.4 gives 2.5 * 0.4 + 0.75 = 1.75.
      if (with_mimic && k == 5) jmodel = JointModel(typename Model::JointModelMimic(kinds[k], model.joints[j], S(2.5), S(0.75)));
      j = addJointAndBody(model, j, jmodel, SE3::Random(), stem + "_joint", Inertia::Random(), stem + "_body");
    }
    return j;
  };
  limb(root, "lleg", false);
  limb(root, "rleg", false);
  JointIndex chest = addJointAndBody(model, root, JointModel(typename Kinds::JointModelRX()), SE3::Random(),
                                     "chest1_joint", Inertia::Random(), "chest1_body");
  chest = addJointAndBody(model, chest, JointModel(typename Kinds::JointModelRY()), SE3::Random(), "chest2_joint",
                          Inertia::Random(), "chest2_body");
  const JointIndex head = addJointAndBody(model, chest, JointModel(typename Kinds::JointModelRX()), SE3::Random(),
                                          "head1_joint", Inertia::Random(), "head1_body");
  addJointAndBody(model, head, JointModel(typename Kinds::JointModelRY()), SE3::Random(), "head2_joint",
                  Inertia::Random(), "head2_body");
  limb(chest, "rarm", mimic);
  limb(chest, "larm", false);
}

}  // namespace buildModels
}  // namespace velkor
