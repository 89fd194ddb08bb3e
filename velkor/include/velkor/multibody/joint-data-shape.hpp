#pragma once
// The shape of a joint data: its kind, the sizes of its dynamic members and, for a composite or a mimic joint,
// the shapes of the joint data inside it. A joint's algorithms write its data at the sizes its model gives, so a
// joint data of another shape (one read from an archive) must not reach them. Two joint data are compared, or a
// joint data with the model that creates its kind.

#include <cstddef>

#include "velkor/multibody/joint/joint-generic.hpp"

namespace velkor {
namespace internal {

/// Whether `a` and `b` have one shape (see above). The members of the other kinds have fixed sizes: the same
/// kind is the same shape. Reads sizes only, allocates nothing.
template <typename S, int O, template <typename, int> class JC>
bool sameJointDataShape(const JointDataTpl<S, O, JC>& a, const JointDataTpl<S, O, JC>& b) {
  if (a.which() != b.which()) return false;
  const auto dims = [](const auto& x, const auto& y) { return x.rows() == y.rows() && x.cols() == y.cols(); };
  typedef JointDataCompositeTpl<S, O, JC> Composite;
  typedef JointDataMimicTpl<S, O, JC> Mimic;
  if (const Composite* x = boost::get<Composite>(&a.toVariant())) {
    const Composite& y = boost::get<Composite>(b.toVariant());
    if (x->joints.size() != y.joints.size() || x->iMlast.size() != y.iMlast.size() ||
        x->pjMi.size() != y.pjMi.size() || !dims(x->joint_q, y.joint_q) || !dims(x->joint_v, y.joint_v) ||
        !dims(x->S.matrix(), y.S.matrix()) || !dims(x->U, y.U) || !dims(x->Dinv, y.Dinv) ||
        !dims(x->UDinv, y.UDinv) || !dims(x->StU, y.StU))
      return false;
    for (std::size_t k = 0; k < x->joints.size(); ++k)
      if (!sameJointDataShape(x->joints[k], y.joints[k])) return false;
  } else if (const Mimic* x = boost::get<Mimic>(&a.toVariant())) {
    const Mimic& y = boost::get<Mimic>(b.toVariant());
    if (!dims(x->joint_q, y.joint_q) || !dims(x->joint_v, y.joint_v) || !dims(x->m_q_transform, y.m_q_transform) ||
        !dims(x->m_v_transform, y.m_v_transform) || x->S.cols() != y.S.cols() || !sameJointDataShape(x->jdata, y.jdata))
      return false;
  }
  return true;
}

/// Whether `data` has the shape of the data `model` creates, without creating one (see above).
template <typename S, int O, template <typename, int> class JC>
bool jointDataFitsModel(const JointDataTpl<S, O, JC>& data, const JointModelTpl<S, O, JC>& model) {
  if (data.which() != model.toVariant().which()) return false;
  const auto dims = [](const auto& x, Eigen::Index rows, Eigen::Index cols) {
    return x.rows() == rows && x.cols() == cols;
  };
  if (const auto* x = boost::get<JointDataCompositeTpl<S, O, JC>>(&data.toVariant())) {
    const auto& m = boost::get<JointModelCompositeTpl<S, O, JC>>(model.toVariant());
    const Eigen::Index nq = m.nq(), nv = m.nv();
    if (x->joints.size() != m.joints.size() || x->iMlast.size() != m.joints.size() ||
        x->pjMi.size() != m.joints.size() || x->joint_q.size() != nq || x->joint_v.size() != nv ||
        !dims(x->S.matrix(), 6, nv) || !dims(x->U, 6, nv) || !dims(x->Dinv, nv, nv) || !dims(x->UDinv, 6, nv) ||
        !dims(x->StU, nv, nv))
      return false;
    for (std::size_t k = 0; k < x->joints.size(); ++k)
      if (!jointDataFitsModel(x->joints[k], m.joints[k])) return false;
  } else if (const auto* x = boost::get<JointDataMimicTpl<S, O, JC>>(&data.toVariant())) {
    const auto& m = boost::get<JointModelMimicTpl<S, O, JC>>(model.toVariant());
    if (x->joint_q.size() != m.mimickingNq || x->m_q_transform.size() != m.mimickingNq ||
        x->joint_v.size() != m.mimickingNvExtended || x->m_v_transform.size() != m.mimickingNvExtended ||
        x->S.cols() != m.jmodel.nv() || !jointDataFitsModel(x->jdata, m.jmodel))
      return false;
  }
  return true;
}

}  // namespace internal
}  // namespace velkor
