#pragma once
// Operations on the configuration space of a whole model: the product of the configuration groups of its
// joints (R^n, SO(2), SO(3), SE(2), SE(3); see multibody/liegroup/liegroup.hpp). Every operation works joint by
// joint on the joint's segments (idx_q, nq) and (idx_v, nv); mimic joints own no coordinate and are skipped.
//
// Tangent vectors are expressed in the local frame: integrate(q, v) = q exp(v) per joint and
// difference(q0, q1) = log(q0^-1 q1), so that integrate(q0, difference(q0, q1)) = q1. The Jacobians are
// block-diagonal (one block per joint group). Every size is checked; a failed check throws
// std::invalid_argument before anything is written.

#include <Eigen/Core>

#include "velkor/fwd.hpp"
#include "velkor/multibody/liegroup/liegroup.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// qout = q (+) v (qout may be q itself).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename ReturnType>
void integrate(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorType>& q,
               const Eigen::MatrixBase<TangentVectorType>& v, const Eigen::MatrixBase<ReturnType>& qout);
/// q (+) v as a new vector.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs integrate(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorType>& q,
    const Eigen::MatrixBase<TangentVectorType>& v);

/// qout = integrate(q0, u * difference(q0, q1)): q0 at u = 0, q1 at u = 1.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2, typename ReturnType>
void interpolate(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& q0,
                 const Eigen::MatrixBase<ConfigVectorIn2>& q1, const Scalar& u, const Eigen::MatrixBase<ReturnType>& qout);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs interpolate(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& q0,
    const Eigen::MatrixBase<ConfigVectorIn2>& q1, const Scalar& u);

/// dout = the tangent vector that carries q0 to q1 in unit time.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2, typename ReturnType>
void difference(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& q0,
                const Eigen::MatrixBase<ConfigVectorIn2>& q1, const Eigen::MatrixBase<ReturnType>& dout);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs difference(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& q0,
    const Eigen::MatrixBase<ConfigVectorIn2>& q1);

/// One entry per joint (njoints - 1 entries, joint i at i - 1): the squared norm of the joint's part of
/// difference(q0, q1) (0 for a mimic joint; the sum over the children for a composite joint).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs squaredDistance(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& q0,
    const Eigen::MatrixBase<ConfigVectorIn2>& q1);
/// The norm of difference(q0, q1): the square root of the sum of squaredDistance.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
Scalar distance(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& q0,
                const Eigen::MatrixBase<ConfigVectorIn2>& q1);

/// The Jacobian of integrate(q, v) with respect to q (ARG0) or v (ARG1), written into the nv x nv matrix J:
/// assigned (ASSIGN: the blocks between joints become zero), added (ADD) or subtracted (SUBTRACT; then only
/// the diagonal blocks change).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename JacobianMatrixType>
void dIntegrate(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorType>& q,
                const Eigen::MatrixBase<TangentVectorType>& v, const Eigen::MatrixBase<JacobianMatrixType>& J,
                const ArgumentPosition arg, const AssignmentOperatorType op);
/// The same, assigned.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename JacobianMatrixType>
void dIntegrate(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorType>& q,
                const Eigen::MatrixBase<TangentVectorType>& v, const Eigen::MatrixBase<JacobianMatrixType>& J,
                const ArgumentPosition arg);

/// Jout = dIntegrate(q, v, arg) * Jin without forming the Jacobian (Jin has nv rows; Jout is nv x Jin.cols()).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename JacobianMatrixType1, typename JacobianMatrixType2>
void dIntegrateTransport(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                         const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v,
                         const Eigen::MatrixBase<JacobianMatrixType1>& Jin,
                         const Eigen::MatrixBase<JacobianMatrixType2>& Jout, const ArgumentPosition arg);
/// J = dIntegrate(q, v, arg) * J, in place.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename JacobianMatrixType>
void dIntegrateTransport(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                         const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v,
                         const Eigen::MatrixBase<JacobianMatrixType>& J, const ArgumentPosition arg);

/// The Jacobian of difference(q0, q1) with respect to q0 (ARG0) or q1 (ARG1), assigned into the nv x nv J.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2, typename JacobianMatrixType>
void dDifference(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& q0,
                 const Eigen::MatrixBase<ConfigVectorIn2>& q1, const Eigen::MatrixBase<JacobianMatrixType>& J,
                 const ArgumentPosition arg);

/// A configuration drawn between the bounds: the free coordinates uniformly between their bounds, the
/// rotations uniformly over all rotations (their bounds are not read). A free coordinate whose bound is
/// infinite or NaN is refused with std::invalid_argument before anything is drawn.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2, typename ReturnType>
void randomConfiguration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                         const Eigen::MatrixBase<ConfigVectorIn1>& lower_bound,
                         const Eigen::MatrixBase<ConfigVectorIn2>& upper_bound, const Eigen::MatrixBase<ReturnType>& qout);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs randomConfiguration(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& lower_bound,
    const Eigen::MatrixBase<ConfigVectorIn2>& upper_bound);
/// Between the model's lowerPositionLimit and upperPositionLimit.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs randomConfiguration(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model);

/// The neutral configuration (zero coordinates, identity rotations).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ReturnType>
void neutral(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ReturnType>& qout);
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs neutral(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model);

/// Normalises q in place: every quaternion and (cos, sin) pair is divided by its norm (a zero block is left as
/// it is); the free coordinates are untouched.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void normalize(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, Eigen::MatrixBase<ConfigVectorType>& q);

/// Whether every entry of difference(q1, q2) is at most prec in magnitude.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
bool isSameConfiguration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                         const Eigen::MatrixBase<ConfigVectorIn1>& q1, const Eigen::MatrixBase<ConfigVectorIn2>& q2,
                         const Scalar& prec);

/// Whether every quaternion and (cos, sin) pair of q has a norm within prec of 1.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
bool isNormalized(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                  const Eigen::MatrixBase<ConfigVectorType>& q, const Scalar& prec = Scalar(1e-12));

}  // namespace velkor

#include "velkor/algorithm/joint-configuration.hxx"

namespace velkor {

#define VELKOR_CONFIGURATION_EXTERN(VIN, MOUT)                                                                      \
  extern template void integrate(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,          \
                                 const Eigen::MatrixBase<Eigen::VectorXd>&);                                        \
  extern template Eigen::VectorXd integrate(const Model&, const Eigen::MatrixBase<VIN>&,                            \
                                            const Eigen::MatrixBase<VIN>&);                                         \
  extern template void interpolate(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,        \
                                   const double&, const Eigen::MatrixBase<Eigen::VectorXd>&);                       \
  extern template Eigen::VectorXd interpolate(const Model&, const Eigen::MatrixBase<VIN>&,                          \
                                              const Eigen::MatrixBase<VIN>&, const double&);                        \
  extern template void difference(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,         \
                                  const Eigen::MatrixBase<Eigen::VectorXd>&);                                       \
  extern template Eigen::VectorXd difference(const Model&, const Eigen::MatrixBase<VIN>&,                           \
                                             const Eigen::MatrixBase<VIN>&);                                        \
  extern template Eigen::VectorXd squaredDistance(const Model&, const Eigen::MatrixBase<VIN>&,                      \
                                                  const Eigen::MatrixBase<VIN>&);                                   \
  extern template double distance(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&);      \
  extern template void dIntegrate(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,         \
                                  const Eigen::MatrixBase<MOUT>&, const ArgumentPosition,                           \
                                  const AssignmentOperatorType);                                                    \
  extern template void dIntegrate(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,         \
                                  const Eigen::MatrixBase<MOUT>&, const ArgumentPosition);                          \
  extern template void dIntegrateTransport(const Model&, const Eigen::MatrixBase<VIN>&,                             \
                                           const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<Eigen::MatrixXd>&, \
                                           const Eigen::MatrixBase<MOUT>&, const ArgumentPosition);                 \
  extern template void dIntegrateTransport(const Model&, const Eigen::MatrixBase<VIN>&,                             \
                                           const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<MOUT>&,            \
                                           const ArgumentPosition);                                                 \
  extern template void dDifference(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,        \
                                   const Eigen::MatrixBase<MOUT>&, const ArgumentPosition);                         \
  extern template void randomConfiguration(const Model&, const Eigen::MatrixBase<VIN>&,                             \
                                           const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<Eigen::VectorXd>&); \
  extern template Eigen::VectorXd randomConfiguration(const Model&, const Eigen::MatrixBase<VIN>&,                  \
                                                      const Eigen::MatrixBase<VIN>&);                               \
  extern template bool isSameConfiguration(const Model&, const Eigen::MatrixBase<VIN>&,                             \
                                           const Eigen::MatrixBase<VIN>&, const double&);                           \
  extern template bool isNormalized(const Model&, const Eigen::MatrixBase<VIN>&, const double&);

VELKOR_CONFIGURATION_EXTERN(Eigen::VectorXd, Eigen::MatrixXd)
VELKOR_CONFIGURATION_EXTERN(Eigen::Ref<const Eigen::VectorXd>, Eigen::Ref<Eigen::MatrixXd>)
#undef VELKOR_CONFIGURATION_EXTERN

extern template Eigen::VectorXd randomConfiguration(const Model&);
extern template void neutral(const Model&, const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template Eigen::VectorXd neutral(const Model&);
extern template void normalize(const Model&, Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void normalize(const Model&, Eigen::MatrixBase<Eigen::Ref<Eigen::VectorXd>>&);

}  // namespace velkor
