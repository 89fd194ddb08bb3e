#pragma once
// Centroidal quantities: the total momentum of the system expressed at its centre of mass with world axes
// (data.hg), its time derivative (data.dhg), the centroidal momentum matrix Ag (data.Ag, hg = Ag v), the
// centroidal composite rigid-body inertia (data.Ig) and the time derivative of Ag (data.dAg).

#include <Eigen/Core>

#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/kinematics.hpp"

namespace velkor {

/// data.hg from the placements and velocities already in `data` (an earlier forward kinematics at (q, v)).
/// Also sets data.mass[0], data.com[0] and data.vcom[0], and the body momenta data.h (local) and data.oh.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Force& computeCentroidalMomentum(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data);

/// data.hg and data.dhg from the placements, velocities and accelerations already in `data` (an earlier
/// forward kinematics at (q, v, a)). Returns data.dhg.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Force& computeCentroidalMomentumTimeVariation(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data);

namespace impl {

/// Forward kinematics at (q, v), then data.hg.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Force& computeCentroidalMomentum(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v);

/// Forward kinematics at (q, v, a), then data.hg and data.dhg. Returns data.dhg.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Force& computeCentroidalMomentumTimeVariation(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a);

/// data.Ag at q, with data.Ig, data.hg = Ag v, data.J (world columns), data.oYcrb (world composite inertias),
/// data.mass[0], data.com[0] and data.vcom[0]. Returns data.Ag.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& ccrba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v);

/// data.Ag at q, with data.Ig, data.J, data.oYcrb, data.mass[0] and data.com[0]. Returns data.Ag.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& computeCentroidalMap(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q);

/// data.dAg, the time derivative of Ag along (q, v), with everything ccrba leaves, the time derivative of the
/// world Jacobian columns (data.dJ) and of the composite inertias (data.doYcrb). Returns data.dAg.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& dccrba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v);

/// The same as dccrba. Returns data.dAg.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& computeCentroidalMapTimeVariation(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v);

}  // namespace impl

using impl::ccrba;
using impl::computeCentroidalMap;
using impl::computeCentroidalMapTimeVariation;
using impl::computeCentroidalMomentum;
using impl::computeCentroidalMomentumTimeVariation;
using impl::dccrba;

}  // namespace velkor

#include "velkor/algorithm/centroidal.hxx"

namespace velkor {
extern template const Force& computeCentroidalMomentum(const Model&, Data&);
extern template const Force& computeCentroidalMomentumTimeVariation(const Model&, Data&);
#define VELKOR_CENTROIDAL_EXTERN(V)                                                                                   \
  extern template const Force& impl::computeCentroidalMomentum(const Model&, Data&, const Eigen::MatrixBase<V>&,     \
                                                                const Eigen::MatrixBase<V>&);                        \
  extern template const Force& impl::computeCentroidalMomentumTimeVariation(                                         \
      const Model&, Data&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&);   \
  extern template const Data::Matrix6x& impl::ccrba(const Model&, Data&, const Eigen::MatrixBase<V>&,                \
                                                    const Eigen::MatrixBase<V>&);                                    \
  extern template const Data::Matrix6x& impl::computeCentroidalMap(const Model&, Data&, const Eigen::MatrixBase<V>&); \
  extern template const Data::Matrix6x& impl::dccrba(const Model&, Data&, const Eigen::MatrixBase<V>&,               \
                                                     const Eigen::MatrixBase<V>&);                                   \
  extern template const Data::Matrix6x& impl::computeCentroidalMapTimeVariation(                                     \
      const Model&, Data&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&);
VELKOR_CENTROIDAL_EXTERN(Eigen::VectorXd)
VELKOR_CENTROIDAL_EXTERN(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_CENTROIDAL_EXTERN
}  // namespace velkor
