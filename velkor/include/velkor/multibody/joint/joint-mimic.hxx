/*
 * Evaluates a joint that owns no coordinates by borrowing another joint's. Construction stores a
 * re-indexed copy of the mimicking joint plus the mimicked joint's positions in q and v.
 * createData then sizes the work vectors, and calc copies the mimicked segments out of the full
 * vectors, maps them by scaling and offset, and dispatches the copy on the mapped values. The
 * outer indexes address the full q and v, while the copy's are 0 because it is handed short
 * vectors.
 */
#pragma once
// Construction, index assignment, data creation and kinematics of the mimic joint.

#include <cmath>
#include <stdexcept>

namespace velkor {

template <typename Sc, int O, template <typename, int> class JC>
JointModelMimicTpl<Sc, O, JC>::JointModelMimicTpl(const JointModel& mimicking, const JointModel& mimicked,
                                                 const Sc& scaling, const Sc& offset)
    : jmodel(applyCheckMimicVisitor(mimicking)),
      m_scaling(scaling),
      m_offset(offset),
      mimickingNq(mimicking.nq()),
      mimickingNvExtended(mimicking.nvExtended()) {
  // The stored sizes come from mimicking but later slice the mimicked joint's coordinates, so both
  // must agree. Two prismatic joints (nq 1, nv 1) match whatever their axes; a prismatic against a
  // planar joint differs, 1 versus 4.
  VELKOR_CHECK_ARGUMENT_SIZE(mimicking.nq(), mimicked.nq(),
                             "Mimicking and mimicked configuration spaces have different sizes");
  VELKOR_CHECK_ARGUMENT_SIZE(mimicking.nv(), mimicked.nv(), "Mimicking and mimicked tangent spaces have different sizes");
  VELKOR_CHECK_ARGUMENT_SIZE(mimicking.nvExtended(), mimicked.nvExtended(),
                             "Mimicking and mimicked extended tangent spaces have different sizes");
  // The copy takes the mimicked joint's id, which setIndexes later compares with the mimic's own.
  setJointModelIndexes(jmodel, mimicked.id(), 0, 0, mimicked.idx_vExtended());
  this->i_q = mimicked.idx_q();
  this->i_v = mimicked.idx_v();
}

template <typename Sc, int O, template <typename, int> class JC>
void JointModelMimicTpl<Sc, O, JC>::setIndexes(JointIndex id, int, int, int vExtended) {
  // The test is strict and runs before anything is written: with a mimicked id of 3, id 4 is
  // accepted, while 3 and 2 throw.
  if (!(jmodel.id() < id))
    throw std::invalid_argument("Mimic joint index is lower than its directing joint. Should never happen");
  this->i_id = id;
  this->i_vExtended = vExtended;
}

template <typename Sc, int O, template <typename, int> class JC>
JointDataMimicTpl<Sc, O, JC>::JointDataMimicTpl() : jdata(), S() {
  // No mimicked joint yet: no coordinate, a subspace without column, scaling 0.
  S.scaling() = Sc(0);
}

// S is built from the member jdata, not from the argument; this works because jdata is declared
// before S and so is already initialized.
template <typename Sc, int O, template <typename, int> class JC>
JointDataMimicTpl<Sc, O, JC>::JointDataMimicTpl(const JointData& jdata_, const Sc& scaling, int nq, int nv)
    : jdata(applyCheckMimicVisitor(jdata_)),
      joint_q(VectorXs::Zero(nq)),
      m_q_transform(VectorXs::Zero(nq)),
      joint_v(VectorXs::Zero(nv)),
      m_v_transform(VectorXs::Zero(nv)),
      S(jointDataMotionSubspace(jdata), scaling) {}

template <typename Sc, int O, template <typename, int> class JC>
typename JointModelMimicTpl<Sc, O, JC>::JointDataDerived JointModelMimicTpl<Sc, O, JC>::createData() const {
  // The extended size is passed for the velocity vectors because the mimic's own nv is 0 and would
  // leave them empty.
  return JointDataDerived(jmodel.createData(), m_scaling, mimickingNq, mimickingNvExtended);
}

namespace internal {
/// The configuration handed to the wrapped joint: an angle pair (cos, sin) maps its angle to
/// (cos, sin)(scaling angle + offset); every other kind maps each coordinate to scaling q + offset.
template <typename VIn, typename VOut, typename Scalar>
struct MimicConfigurationTransformVisitor : boost::static_visitor<void> {
  MimicConfigurationTransformVisitor(const VIn& in_, VOut& out_, const Scalar& s, const Scalar& o)
      : in(in_), out(out_), scaling(s), offset(o) {}
  template <typename JM>
  void operator()(const JM&) const {
    using std::atan2;
    using std::cos;
    using std::sin;
    // A (cos, sin) pair cannot be scaled entry by entry without leaving the unit circle, so the
    // angle is recovered, mapped and split again. With scaling 2 and offset 0, (0, 1) gives pi/2,
    // then pi, then (-1, 0). atan2 returns an angle in [-pi, pi], and the scaling applies to that
    // value.
    if constexpr (is_unbounded_revolute<JM>::value) {
      const Scalar theta = atan2(in[1], in[0]) * scaling + offset;
      out[0] = cos(theta);
      out[1] = sin(theta);
    } else {
      // With scaling 2 and offset 0.5, a coordinate of 0.3 becomes 1.1.
      for (Eigen::Index k = 0; k < out.size(); ++k) out[k] = in[k] * scaling + offset;
    }
  }
  const VIn& in;
  VOut& out;
  Scalar scaling, offset;
};
}  // namespace internal

/// Writes the mimicked configuration qIn mapped through the mimic's affine transform into qOut.
template <typename Sc, int O, template <typename, int> class JC, typename VIn, typename VOut>
inline void mimicConfigurationTransform(const JointModelTpl<Sc, O, JC>& jmodel, const VIn& qIn, const Sc& scaling,
                                        const Sc& offset, VOut& qOut) {
  boost::apply_visitor(internal::MimicConfigurationTransformVisitor<VIn, VOut, Sc>(qIn, qOut, scaling, offset),
                       jmodel.toVariant());
}

template <typename Sc, int O, template <typename, int> class JC>
template <typename CV>
void JointModelMimicTpl<Sc, O, JC>::calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q) const {
  internal::checkJointSegment(q.size(), this->i_q, mimickingNq, "q", "idx_q");
  // The transform writes m_q_transform by index and never resizes it, so its size must be right
  // before the call below.
  if (data.joint_q.size() != mimickingNq) data.joint_q.resize(mimickingNq);
  if (data.m_q_transform.size() != mimickingNq) data.m_q_transform.resize(mimickingNq);
  data.joint_q = q.segment(this->i_q, mimickingNq);
  mimicConfigurationTransform(jmodel, data.joint_q, m_scaling, m_offset, data.m_q_transform);
  jointCalcConfigurationDispatch(jmodel, data.jdata, data.m_q_transform);
}

template <typename Sc, int O, template <typename, int> class JC>
template <typename CV, typename TV>
void JointModelMimicTpl<Sc, O, JC>::calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q,
                                        const Eigen::MatrixBase<TV>& v) const {
  internal::checkJointSegment(q.size(), this->i_q, mimickingNq, "q", "idx_q");
  internal::checkJointSegment(v.size(), this->i_v, mimickingNvExtended, "v", "idx_v");
  if (data.joint_q.size() != mimickingNq) data.joint_q.resize(mimickingNq);
  if (data.m_q_transform.size() != mimickingNq) data.m_q_transform.resize(mimickingNq);
  if (data.joint_v.size() != mimickingNvExtended) data.joint_v.resize(mimickingNvExtended);
  if (data.m_v_transform.size() != mimickingNvExtended) data.m_v_transform.resize(mimickingNvExtended);
  data.joint_q = q.segment(this->i_q, mimickingNq);
  data.joint_v = v.segment(this->i_v, mimickingNvExtended);
  mimicConfigurationTransform(jmodel, data.joint_q, m_scaling, m_offset, data.m_q_transform);
  // The offset is constant and drops out of the derivative, leaving the scaling alone: a rate of
  // 0.4 with scaling 2 becomes 0.8. This holds for the angle pair too, whose velocity is the rate
  // of the angle.
  data.m_v_transform = m_scaling * data.joint_v;
  jointCalcFirstOrderDispatch(jmodel, data.jdata, data.m_q_transform, data.m_v_transform);
}

}  // namespace velkor
