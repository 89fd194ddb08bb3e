/*
 * Sums body energies over the joints and caches each result in data before returning it. The
 * two-argument forms do no kinematics, so data must already hold placements or velocities for the
 * state of interest; stale entries give a stale energy without any error. The impl overloads first
 * run forward kinematics, then delegate to those forms.
 */
#pragma once
// Definitions of the energies declared in energy.hpp.

namespace velkor {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computeKineticEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  Scalar twice = Scalar(0);
  // Index 0 is skipped, so a model with no further joints yields zero. Each term is twice a body's
  // energy, halved once after the loop: mass 2 translating at speed 3 adds 18 and stores 9.
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) twice += model.inertias[i].vtiv(data.v[i]);
  data.kinetic_energy = Scalar(0.5) * twice;
  return data.kinetic_energy;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computePotentialEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                              DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  Scalar energy = Scalar(0);
  const auto g = model.gravity.linear();
  // The lever is mapped through oMi because gravity is dotted with a world position. With g = (0,
  // 0, -9.81), mass 2 and centre height 0.5, the term subtracts -9.81, raising the energy.
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i)
    energy -= model.inertias[i].mass() * g.dot(data.oMi[i].act(model.inertias[i].lever()));
  data.potential_energy = energy;
  return data.potential_energy;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computeMechanicalEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                               DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  // Both calls also store their own field. Neither reads the other's result, so their evaluation
  // order does not matter.
  data.mechanical_energy = computeKineticEnergy(model, data) + computePotentialEnergy(model, data);
  return data.mechanical_energy;
}

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
Scalar computeKineticEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            DataTpl<Scalar, Options, JointCollectionTpl>& data,
                            const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v) {
  forwardKinematics(model, data, q.derived(), v.derived());
  return ::velkor::computeKineticEnergy(model, data);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
Scalar computePotentialEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                              DataTpl<Scalar, Options, JointCollectionTpl>& data,
                              const Eigen::MatrixBase<ConfigVectorType>& q) {
  // Positions suffice here, since the sum reads oMi and not data.v.
  forwardKinematics(model, data, q.derived());
  return ::velkor::computePotentialEnergy(model, data);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
Scalar computeMechanicalEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                               DataTpl<Scalar, Options, JointCollectionTpl>& data,
                               const Eigen::MatrixBase<ConfigVectorType>& q,
                               const Eigen::MatrixBase<TangentVectorType>& v) {
  // One pass at (q, v) serves both terms, keeping them at the same state.
  forwardKinematics(model, data, q.derived(), v.derived());
  return ::velkor::computeMechanicalEnergy(model, data);
}

}  // namespace impl
}  // namespace velkor
