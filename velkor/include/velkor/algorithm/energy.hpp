#pragma once
// Energies of the system: kinetic (1/2 sum of v_i^T I_i v_i over the bodies), potential in the uniform
// gravity field of the model (-sum of m_i g . c_i, zero at the world origin) and their sum, stored in
// data.kinetic_energy, data.potential_energy and data.mechanical_energy.

#include <Eigen/Core>

#include "velkor/algorithm/kinematics.hpp"

namespace velkor {

/// The kinetic energy from the body velocities already in `data` (data.v, an earlier forward kinematics).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computeKineticEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            DataTpl<Scalar, Options, JointCollectionTpl>& data);

/// The potential energy from the placements already in `data`.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computePotentialEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                              DataTpl<Scalar, Options, JointCollectionTpl>& data);

/// Kinetic plus potential energy from the placements and velocities already in `data`; stores all three.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computeMechanicalEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                               DataTpl<Scalar, Options, JointCollectionTpl>& data);

namespace impl {

/// Forward kinematics at (q, v), then the kinetic energy.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
Scalar computeKineticEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            DataTpl<Scalar, Options, JointCollectionTpl>& data,
                            const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v);

/// Forward kinematics at q, then the potential energy.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
Scalar computePotentialEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                              DataTpl<Scalar, Options, JointCollectionTpl>& data,
                              const Eigen::MatrixBase<ConfigVectorType>& q);

/// Forward kinematics at (q, v), then the three energies.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
Scalar computeMechanicalEnergy(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                               DataTpl<Scalar, Options, JointCollectionTpl>& data,
                               const Eigen::MatrixBase<ConfigVectorType>& q,
                               const Eigen::MatrixBase<TangentVectorType>& v);

}  // namespace impl

using impl::computeKineticEnergy;
using impl::computeMechanicalEnergy;
using impl::computePotentialEnergy;

}  // namespace velkor

#include "velkor/algorithm/energy.hxx"

namespace velkor {
extern template double computeKineticEnergy(const Model&, Data&);
extern template double computePotentialEnergy(const Model&, Data&);
extern template double computeMechanicalEnergy(const Model&, Data&);
#define VELKOR_ENERGY_EXTERN(V)                                                                                       \
  extern template double impl::computeKineticEnergy(const Model&, Data&, const Eigen::MatrixBase<V>&,                \
                                                    const Eigen::MatrixBase<V>&);                                    \
  extern template double impl::computePotentialEnergy(const Model&, Data&, const Eigen::MatrixBase<V>&);             \
  extern template double impl::computeMechanicalEnergy(const Model&, Data&, const Eigen::MatrixBase<V>&,             \
                                                       const Eigen::MatrixBase<V>&);
VELKOR_ENERGY_EXTERN(Eigen::VectorXd)
VELKOR_ENERGY_EXTERN(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_ENERGY_EXTERN
}  // namespace velkor
