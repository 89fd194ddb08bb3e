#pragma once
// Analytic partial derivatives of the centroidal dynamics: of the centroidal momentum h_g (the momentum about
// the centre of mass, world axes) with respect to q, and of its rate dh_g/dt with respect to q, v and a. They
// are assembled from the world force sets of the RNEA derivatives (dFdq, dFdv, dFda) and the momentum
// derivatives dHdq, moved from the world origin to the centre of mass: the move itself depends on q through the
// centre of mass, and the gravity wrench, part of the RNEA forces, is taken out of the rate.

#include "velkor/algorithm/rnea-derivatives.hpp"

namespace velkor {
namespace internal {

/// Fout_k = (Fin_k.linear, Fin_k.angular - p x Fin_k.linear) for every column: the forces re-expressed about
/// the point p. Fin and Fout may be the same matrix. Throws std::invalid_argument before writing when their
/// column counts differ.
template <typename Scalar, int Options, typename MatrixIn>
void shiftForceSetToPoint(const Eigen::MatrixBase<MatrixIn>& Fin, const Eigen::Matrix<Scalar, 3, 1, Options>& p,
                          typename DerivativeOutputs<Scalar, Options>::Matrix6x Fout) {
  VELKOR_CHECK_ARGUMENT_SIZE(Fin.cols(), Fout.cols(), "Fin and Fout do not have the same number of columns");
  for (Eigen::Index k = 0; k < Fin.cols(); ++k) {
    const Eigen::Matrix<Scalar, 3, 1, Options> lin = Fin.col(k).template head<3>();
    const Eigen::Matrix<Scalar, 3, 1, Options> ang = Fin.col(k).template tail<3>() - p.cross(lin);
    Fout.col(k).template head<3>() = lin;
    Fout.col(k).template tail<3>() = ang;
  }
}

}  // namespace internal

namespace impl {

/// dh_g/dq, then d(dh_g/dt)/dq, /dv, /da (6 x nv each, dhdot_da being the centroidal map Ag) at (q, v, a):
/// the RNEA derivative state, then getCentroidalDynamicsDerivatives.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void computeCentroidalDynamicsDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                          const Eigen::MatrixBase<ConfigVectorType>& q,
                                          const Eigen::MatrixBase<TangentVectorType1>& v,
                                          const Eigen::MatrixBase<TangentVectorType2>& a,
                                          typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dh_dq,
                                          typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_dq,
                                          typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_dv,
                                          typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_da);

}  // namespace impl

using impl::computeCentroidalDynamicsDerivatives;

/// The same four matrices from the state that computeRNEADerivatives left in `data` (J, dVdq, dFdq, dFdv, dFda,
/// the body momenta and inertias, and the subtree inertias and forces). Also writes dHdq (world momentum
/// derivatives), oh (each joint's subtree momentum; entry 0 the whole model's), of[0], oYcrb[0], com[0],
/// mass[0], hg, dhg, Ig and Ag. The body momenta are formed again from the body inertias and velocities, so a
/// second call gives the same results. Column counts other than model.nv are refused (std::invalid_argument)
/// before anything is written. A model without mass gives zero matrices.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getCentroidalDynamicsDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                      DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                      typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dh_dq,
                                      typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_dq,
                                      typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_dv,
                                      typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x dhdot_da);

}  // namespace velkor

#include "velkor/algorithm/centroidal-derivatives.hxx"

namespace velkor {
typedef internal::DerivativeOutputs<double, 0>::Matrix6x CentroidalDerivativeOutput;
namespace impl {
#define VELKOR_CENTROIDAL_DERIVATIVES_EXTERN(VECTOR)                                                             \
  extern template void computeCentroidalDynamicsDerivatives(                                                      \
      const Model&, Data&, const Eigen::MatrixBase<VECTOR>&, const Eigen::MatrixBase<VECTOR>&,                    \
      const Eigen::MatrixBase<VECTOR>&, CentroidalDerivativeOutput, CentroidalDerivativeOutput,                   \
      CentroidalDerivativeOutput, CentroidalDerivativeOutput);
VELKOR_CENTROIDAL_DERIVATIVES_EXTERN(Eigen::VectorXd)
VELKOR_CENTROIDAL_DERIVATIVES_EXTERN(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_CENTROIDAL_DERIVATIVES_EXTERN
}  // namespace impl
extern template void getCentroidalDynamicsDerivatives(const Model&, Data&, CentroidalDerivativeOutput,
                                                      CentroidalDerivativeOutput, CentroidalDerivativeOutput,
                                                      CentroidalDerivativeOutput);
}  // namespace velkor
