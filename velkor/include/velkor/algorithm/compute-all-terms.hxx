#pragma once
// Definition of computeAllTerms. The forward sweep places the joints, forms the body velocities, the bias
// accelerations in the gravity field (local frame, as inverse dynamics with a = 0) and the body forces, and
// writes the world Jacobian columns. The backward sweep, leaves first, gathers each subtree's composite
// inertia and force in the world frame, where no transport is needed, and reads off the joint's entries:
//   M(r, c) = J_r^T Ycrb_c J_c for every column r on the support of column c,
//   nle_c = J_c^T f_c,  g_c = J_c^T Ycrb_c (-g),  Ag_c = Ycrb_c J_c (about the origin, moved to the centre
// at the end).

#include <algorithm>

#include "velkor/algorithm/extras/vector-views.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
void computeAllTerms(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                     DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                     const Eigen::MatrixBase<TangentVectorType>& v) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType>) {
    return computeAllTerms(model, data, internal::vectorView(q), internal::vectorView(v));
  } else {
    typedef MotionTpl<Scalar, Options> Motion;
    typedef ForceTpl<Scalar, Options> Force;
    typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
    VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
    const JointIndex njoints = static_cast<JointIndex>(model.njoints);
    const Motion minusGravity(Vector3(-model.gravity.linear()), Vector3::Zero());

    data.oMi[0].setIdentity();
    data.v[0].setZero();
    data.ov[0].setZero();
    data.a_gf[0] = minusGravity;
    data.oYcrb[0].setZero();
    data.of[0].setZero();
    Scalar twiceKinetic = Scalar(0);
    for (JointIndex i = 1; i < njoints; ++i) {
      const JointIndex parent = model.parents[i];
      model.joints[i].calc(data.joints[i], q.derived(), v.derived());
      data.liMi[i] = model.jointPlacements[i] * jointDataPlacement(data.joints[i]);
      const Motion vJ = jointDataVelocity(data.joints[i]);
      data.v[i] = vJ;
      data.a_gf[i] = jointDataBiasAcceleration(data.joints[i]);
      if (parent > 0) {
        data.oMi[i] = data.oMi[parent] * data.liMi[i];
        data.v[i] += data.liMi[i].actInv(data.v[parent]);
      } else {
        data.oMi[i] = data.liMi[i];
      }
      data.a_gf[i] += data.liMi[i].actInv(data.a_gf[parent]);
      data.a_gf[i] += data.v[i].cross(vJ);
      data.ov[i] = data.oMi[i].act(data.v[i]);
      internal::placedSubspace(data.joints[i], data.oMi[i], model.idx_vExtendeds[i], data.J);

      const auto& I = model.inertias[i];
      data.h[i] = I * data.v[i];
      data.f[i] = I * data.a_gf[i] + data.v[i].cross(data.h[i]);
      data.oh[i] = data.oMi[i].act(data.h[i]);
      data.of[i] = data.oMi[i].act(data.f[i]);
      data.oinertias[i] = I.se3Action(data.oMi[i]);
      data.oYcrb[i] = data.oinertias[i];
      twiceKinetic += data.v[i].toVector().dot(data.h[i].toVector());
    }

    data.M.template triangularView<Eigen::Upper>().setZero();
    data.Ag.setZero();
    data.nle.setZero();
    data.g.setZero();
    for (JointIndex i = njoints - 1; i > 0; --i) {
      const JointIndex parent = model.parents[i];
      const int col = model.idx_vExtendeds[i], nvi = model.nvExtendeds[i], out = model.joints[i].idx_v();
      const Force gravityForce = data.oYcrb[i] * minusGravity;
      for (int k = 0; k < nvi; ++k) {
        const auto Jc = data.J.col(col + k);
        const Force F = data.oYcrb[i] * Motion(Jc);
        data.Ag.col(out + k) += F.toVector();
        data.nle[out + k] += Jc.dot(data.of[i].toVector());
        data.g[out + k] += Jc.dot(gravityForce.toVector());
        // Rows of the support, this joint's own columns up to c included. A mimic joint shares its coordinate
        // with the joint it follows: a product of two distinct columns landing on one diagonal entry counts
        // twice (once for each order).
        for (const JointIndex j : model.supports[i]) {
          if (j == 0) continue;
          const int rcol = model.idx_vExtendeds[j], rout = model.joints[j].idx_v();
          const int rn = j == i ? k + 1 : model.nvExtendeds[j];
          for (int r = 0; r < rn; ++r) {
            const Scalar value = data.J.col(rcol + r).dot(F.toVector());
            const int a = rout + r, b = out + k;
            if (a == b)
              data.M(a, a) += (rcol + r == col + k) ? value : Scalar(2) * value;
            else
              data.M(std::min(a, b), std::max(a, b)) += value;
          }
        }
      }
      data.oYcrb[parent] += data.oYcrb[i];
      data.of[parent] += data.of[i];
    }
    const Eigen::Index n = std::min(data.M.rows(), data.M.cols());
    if (n > 0) data.M.diagonal().head(n) += model.armature.head(n);  // the diagonal of no entries reads M(0, 0)

    for (JointIndex i = 0; i < njoints; ++i) {
      data.mass[i] = data.oYcrb[i].mass();
      data.com[i] = data.oYcrb[i].lever();
    }
    const Scalar mass = data.mass[0];
    const Vector3& c = data.com[0];
    data.Ig = InertiaTpl<Scalar, Options>(mass, Vector3::Zero(), data.oYcrb[0].inertia());
    if (mass > Scalar(0))
      data.Jcom = data.Ag.template topRows<3>() / mass;
    else
      data.Jcom.setZero();  // no mass: a still centre at the origin
    for (Eigen::Index k = 0; k < data.Ag.cols(); ++k)
      data.Ag.col(k).template tail<3>() -= c.cross(Vector3(data.Ag.col(k).template head<3>()));
    data.hg.toVector().noalias() = data.Ag * v;
    data.vcom[0] = data.Jcom * v;
    data.kinetic_energy = Scalar(0.5) * twiceKinetic;
    data.potential_energy = -mass * model.gravity.linear().dot(c);
  }
}

}  // namespace impl
}  // namespace velkor
