/*
 * Turns the counts stored in a model into a sized workspace, and compares two workspaces value by
 * value. The model constructor works in two stages: its initialiser list gives the buffers their
 * dimensions and starting values, then its body builds the per-joint data and lets a walker fill
 * the index tables it has just sized. Column counts follow two different totals: Ag and M use nv
 * while J and dVdq use nvExtended, so with nv 6 and nvExtended 7, J is 6 x 7 but Ag is 6 x 6.
 * Equality rests on small helpers that check lengths or dimensions before they touch an element,
 * so workspaces of different models compare unequal instead of being read out of range.
 */
#pragma once
// Construction of the workspace from a model, and exact equality of two workspaces.

#include <cstddef>

#include "velkor/multibody/data-tables.hxx"

namespace velkor {

namespace internal {

/// Same dimensions and equal coefficients (never reads past the smaller operand).
template <typename A, typename B>
inline bool isEqualDense(const Eigen::MatrixBase<A>& a, const Eigen::MatrixBase<B>& b) {
  // The order of the tests matters: Eigen's == expects operands of matching dimensions, and &&
  // stops before reaching it when they differ. Shape counts even without coefficients, so a 0 x 6
  // matrix differs from a 0 x 7 one, while two 0 x 6 matrices are equal. A NaN coefficient makes
  // the result false, even when a matrix is compared with itself.
  return a.rows() == b.rows() && a.cols() == b.cols() && a == b;
}

/// Same dimensions and equal coefficients; both tensors share one storage order, so their buffers line up.
template <typename S, int O, typename I>
inline bool isEqualTensor(const Eigen::Tensor<S, 3, O, I>& a, const Eigen::Tensor<S, 3, O, I>& b) {
  // Each extent is compared, not just the total size: tensors of 2 x 3 x 4 and 4 x 3 x 2 both hold
  // 24 coefficients, yet the same flat position means a different (i, j, k) in each.
  for (int k = 0; k < 3; ++k)
    if (a.dimension(k) != b.dimension(k)) return false;
  // Once the extents agree, the tensors can be read as flat arrays, which avoids computing three
  // indices per coefficient. For an empty tensor these pointers are never dereferenced, because
  // the loop below makes no pass.
  const S* x = a.data();
  const S* y = b.data();
  // The bound is taken from a alone, which is valid for b because equal extents give equal sizes.
  // A 6 x 7 x 7 tensor takes at most 294 comparisons, and the first mismatch ends the loop.
  for (I i = 0; i < a.size(); ++i)
    if (!(x[i] == y[i])) return false;
  // Also reached by two empty tensors with the same extents, which therefore count as equal.
  return true;
}

/// Same length and elements equal pair by pair under `same`.
template <typename V, typename Eq>
inline bool isEqualSequence(const V& a, const V& b, Eq same) {
  // This must come first, since the loop indexes b with a bound taken from a. If a held 3 elements
  // and b held 2, b[2] would be out of range.
  if (a.size() != b.size()) return false;
  // Elements are compared strictly by position, so the same values in another order are unequal.
  // Two empty sequences skip the loop and compare equal.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

/// Same length and elements equal by their own operator==.
template <typename V>
inline bool isEqualSequence(const V& a, const V& b) {
  // Forwards to the three-argument overload, so the length check lives in one place. The generic
  // lambda calls == directly, which suits elements whose == can be called whatever their sizes;
  // sequences of dynamic matrices go through isEqualDenseSequence instead.
  return isEqualSequence(a, b, [](const auto& x, const auto& y) { return x == y; });
}

/// A sequence of dynamic matrices: each pair with the same dimensions and equal coefficients.
template <typename V>
inline bool isEqualDenseSequence(const V& a, const V& b) {
  // Checks the dimensions of each pair separately, because matrices at the same position in two
  // sequences of equal length can still differ in size, as the Fcrb blocks do when two models have
  // different nv.
  return isEqualSequence(a, b, [](const auto& x, const auto& y) { return isEqualDense(x, y); });
}

}  // namespace internal

template <typename S, int O, template <typename, int> class JC>
bool isEqualJointData(const JointDataTpl<S, O, JC>& a, const JointDataTpl<S, O, JC>& b) {
  // Evaluated left to right: the variant comparison is reached only when the base parts are equal
  // and both sides report the same which(). Two entries with equal base parts but which() values 2
  // and 5 are unequal without their variants being compared.
  return isEqualJointDataBase(a, b) && a.which() == b.which() && isEqualJointDataVariant(a, b);
}

// Copies member by member, so the new workspace keeps the sizes of the source and needs no model.
// The copy also reads the state of both Cholesky factorisations, which is why the other
// constructors compute them on a 0 x 0 matrix first.
template <typename S, int O, template <typename, int> class JC>
DataTpl<S, O, JC>::DataTpl(const DataTpl&) = default;
// After a move, do not rely on the source still having the sizes of its model; assign a complete
// workspace to it before using it again. As no noexcept is given, a std::vector of workspaces
// copies its elements when it reallocates.
template <typename S, int O, template <typename, int> class JC>
DataTpl<S, O, JC>::DataTpl(DataTpl&&) = default;
// Assignment replaces dimensions as well as values, so assigning from a workspace built for
// another model makes the target fit that other model. Members are assigned one after another, so
// if an allocation throws midway, the target is left with a mixture of old and new members.
template <typename S, int O, template <typename, int> class JC>
DataTpl<S, O, JC>& DataTpl<S, O, JC>::operator=(const DataTpl&) = default;
template <typename S, int O, template <typename, int> class JC>
DataTpl<S, O, JC>& DataTpl<S, O, JC>::operator=(DataTpl&&) = default;
template <typename S, int O, template <typename, int> class JC>
DataTpl<S, O, JC>::~DataTpl() = default;

// Produces a workspace tied to no model: the dynamic matrices and the sequences start empty, and
// algorithms cannot index it by joint until a sized workspace is assigned. The list covers
// fixed-size matrices and plain scalars, whose values would otherwise be indeterminate, plus the
// two factorisations.
template <typename S, int O, template <typename, int> class JC>
DataTpl<S, O, JC>::DataTpl()
    : work6x6_0(Matrix6::Zero()),
      work6x6_1(Matrix6::Zero()),
      work6x6_2(Matrix6::Zero()),
      work6x6_3(Matrix6::Zero()),
      kinetic_energy(0),
      potential_energy(0),
      mechanical_energy(0),
      JMinvJt_cholesky(MatrixXs(0, 0)),
      bodyRegressor(BodyRegressorType::Zero()),
      workCholesky_1(MatrixXs(0, 0)) {}

// The two factorisations are computed on an empty matrix: Eigen leaves the status of a default-constructed
// one unset, which a copy would then read.
// Every member is built at its final size in the initialiser list (one allocation each, none for an empty
// one); the body only fills the joint data and the index tables, which never grow once sized.
template <typename S, int O, template <typename, int> class JC>
DataTpl<S, O, JC>::DataTpl(const Model& model)
    : a(std::size_t(model.njoints), Motion::Zero()),
      oa(std::size_t(model.njoints), Motion::Zero()),
      oa_drift(std::size_t(model.njoints), Motion::Zero()),
      oa_augmented(std::size_t(model.njoints), Motion::Zero()),
      a_gf(std::size_t(model.njoints), Motion::Zero()),
      oa_gf(std::size_t(model.njoints), Motion::Zero()),
      v(std::size_t(model.njoints), Motion::Zero()),
      ov(std::size_t(model.njoints), Motion::Zero()),
      f(std::size_t(model.njoints), Force::Zero()),
      of(std::size_t(model.njoints), Force::Zero()),
      of_augmented(std::size_t(model.njoints), Force::Zero()),
      h(std::size_t(model.njoints), Force::Zero()),
      oh(std::size_t(model.njoints), Force::Zero()),
      oMi(std::size_t(model.njoints), SE3::Identity()),
      liMi(std::size_t(model.njoints), SE3::Identity()),
      tau(VectorXs::Zero(model.nv)),
      nle(VectorXs::Zero(model.nv)),
      g(VectorXs::Zero(model.nv)),
      oMf(std::size_t(model.nframes), SE3::Identity()),
      Ycrb(std::size_t(model.njoints), Inertia::Zero()),
      dYcrb(std::size_t(model.njoints), Matrix6::Zero()),
      M(MatrixXs::Zero(model.nv, model.nv)),
      Minv(RowMatrixXs::Zero(model.nv, model.nv)),
      C(MatrixXs::Zero(model.nv, model.nv)),
      dHdq(Matrix6x::Zero(6, model.nv)),
      dFdq(Matrix6x::Zero(6, model.nv)),
      dFdv(Matrix6x::Zero(6, model.nv)),
      dFda(Matrix6x::Zero(6, model.nv)),
      SDinv(Matrix6x::Zero(6, model.nv)),
      UDinv(Matrix6x::Zero(6, model.nv)),
      IS(Matrix6x::Zero(6, model.nv)),
      vxI(std::size_t(model.njoints), Matrix6::Zero()),
      Ivx(std::size_t(model.njoints), Matrix6::Zero()),
      B(std::size_t(model.njoints), Matrix6::Zero()),
      oinertias(std::size_t(model.njoints), Inertia::Zero()),
      oYcrb(std::size_t(model.njoints), Inertia::Zero()),
      doYcrb(std::size_t(model.njoints), Matrix6::Zero()),
      work6x6_0(Matrix6::Zero()),
      work6x6_1(Matrix6::Zero()),
      work6x6_2(Matrix6::Zero()),
      work6x6_3(Matrix6::Zero()),
      ddq(VectorXs::Zero(model.nv)),
      Yaba(std::size_t(model.njoints), Matrix6::Zero()),
      oYaba(std::size_t(model.njoints), Matrix6::Zero()),
      oYaba_contact(std::size_t(model.njoints), Matrix6::Zero()),
      oL(std::size_t(model.njoints), Matrix6::Zero()),
      oK(std::size_t(model.njoints), Matrix6::Zero()),
      u(VectorXs::Zero(model.nv)),
      Ag(Matrix6x::Zero(6, model.nv)),
      dAg(Matrix6x::Zero(6, model.nv)),
      hg(Force::Zero()),
      dhg(Force::Zero()),
      Ig(Inertia::Zero()),
      Fcrb(std::size_t(model.njoints)),
      lastChild(std::size_t(model.njoints), -1),
      nvSubtree(std::size_t(model.njoints), 0),
      start_idx_v_fromRow(std::size_t(model.nvExtended), -1),
      end_idx_v_fromRow(std::size_t(model.nvExtended), -1),
      idx_vExtended_to_idx_v_fromRow(std::size_t(model.nvExtended), -1),
      mimic_subtree_joint(model.mimicking_joints.size(), 0),
      U(MatrixXs::Identity(model.nv, model.nv)),
      D(VectorXs::Zero(model.nv)),
      Dinv(VectorXs::Zero(model.nv)),
      workVector(VectorXs::Zero(model.nv)),
      parents_fromRow(std::size_t(model.nvExtended), -1),
      mimic_parents_fromRow(std::size_t(model.nvExtended), -1),
      non_mimic_parents_fromRow(std::size_t(model.nvExtended), -1),
      supports_fromRow(std::size_t(model.nvExtended)),
      nvSubtree_fromRow(std::size_t(model.nvExtended), 0),
      J(Matrix6x::Zero(6, model.nvExtended)),
      dJ(Matrix6x::Zero(6, model.nvExtended)),
      ddJ(Matrix6x::Zero(6, model.nvExtended)),
      psid(Matrix6x::Zero(6, model.nvExtended)),
      psidd(Matrix6x::Zero(6, model.nvExtended)),
      dVdq(Matrix6x::Zero(6, model.nvExtended)),
      dAdq(Matrix6x::Zero(6, model.nvExtended)),
      dAdv(Matrix6x::Zero(6, model.nvExtended)),
      dtau_dq(RowMatrixXs::Zero(model.nv, model.nv)),
      dtau_dv(RowMatrixXs::Zero(model.nv, model.nv)),
      ddq_dq(RowMatrixXs::Zero(model.nv, model.nv)),
      ddq_dv(RowMatrixXs::Zero(model.nv, model.nv)),
      ddq_dtau(RowMatrixXs::Zero(model.nv, model.nv)),
      dvc_dq(MatrixXs::Zero(0, model.nv)),
      dac_dq(MatrixXs::Zero(0, model.nv)),
      dac_dv(MatrixXs::Zero(0, model.nv)),
      dac_da(MatrixXs::Zero(0, model.nv)),
      osim(MatrixXs::Zero(0, 0)),
      dlambda_dq(MatrixXs::Zero(0, model.nv)),
      dlambda_dv(MatrixXs::Zero(0, model.nv)),
      dlambda_dtau(MatrixXs::Zero(0, model.nv)),
      dlambda_dx_prox(MatrixXs::Zero(0, 0)),
      drhs_prox(MatrixXs::Zero(0, model.nv)),
      iMf(std::size_t(model.njoints), SE3::Identity()),
      com(std::size_t(model.njoints), Vector3::Zero()),
      vcom(std::size_t(model.njoints), Vector3::Zero()),
      acom(std::size_t(model.njoints), Vector3::Zero()),
      mass(std::size_t(model.njoints), Scalar(0)),
      Jcom(Matrix3x::Zero(3, model.nv)),
      kinetic_energy(0),
      potential_energy(0),
      mechanical_energy(0),
      JMinvJt(MatrixXs::Zero(0, 0)),
      JMinvJt_cholesky(MatrixXs(0, 0)),
      sDUiJt(MatrixXs::Zero(model.nv, 0)),
      torque_residual(VectorXs::Zero(model.nv)),
      dq_after(VectorXs::Zero(model.nv)),
      staticRegressor(Matrix3x::Zero(3, 4 * (model.njoints - 1))),
      bodyRegressor(BodyRegressorType::Zero()),
      jointTorqueRegressor(MatrixXs::Zero(model.nv, 10 * (model.njoints - 1))),
      kineticEnergyRegressor(RowVectorXs::Zero(10 * (model.njoints - 1))),
      potentialEnergyRegressor(RowVectorXs::Zero(10 * (model.njoints - 1))),
      workCholesky_1(MatrixXs(0, 0)),
      kinematic_hessians(6, model.nv, model.nv),
      primal_dual_contact_solution(VectorXs::Zero(model.nv)),
      primal_rhs_contact(VectorXs::Zero(model.nv)) {
  // The four second derivatives of tau stay empty: nv x nv x nv each, they would outweigh all the other members
  // together from nv 8 on (6.7 GB at nv 594), and only a computation that fills them sizes them.
  const std::size_t n = std::size_t(model.njoints);
  // Constructing an Eigen tensor from its extents allocates the storage without initialising it,
  // unlike the matrices above, which are built from Zero expressions. Without this call, copying
  // or comparing a fresh workspace would read indeterminate coefficients.
  kinematic_hessians.setZero();

  // Reserving up front keeps the n insertions below from reallocating and moving joint data
  // already built.
  joints.reserve(n);
  // Appending in model order makes joints[i] belong to model.joints[i], index 0 included. The
  // regressors sized above leave one joint out: with njoints 7 there are 7 entries here, but
  // jointTorqueRegressor has 10 * 6 = 60 columns and staticRegressor has 4 * 6 = 24. That sizing
  // needs njoints to be at least 1, as a column count cannot be negative.
  for (std::size_t i = 0; i < n; ++i) joints.push_back(model.joints[i].createData());
  // The initialiser list gave Fcrb its length only, leaving each block without columns. This call
  // both resizes a block to 6 x nv and zeroes it; the loop variable must stay a reference, or only
  // temporary copies would be sized.
  for (Matrix6x& F : Fcrb) F.setZero(6, model.nv);

  // A local object is enough, since it is needed only for the duration of the walk below.
  internal::FillDerivedTables fill;
  // Must stay after the initialiser list has sized the tables: until this point they hold only
  // placeholders, such as -1 in lastChild and parents_fromRow, 0 in nvSubtree and empty entries in
  // supports_fromRow. A table added for the walk to fill needs its length set in that list first.
  internal::walkDerivedTables(model, *this, fill);
}

// Exact comparison without tolerance, so results that differ by one rounding step are unequal, and
// a NaN in a compared member makes a workspace unequal even to its own copy. The chain stops at
// the first difference. Sizes take part too: if one workspace has had its d2tau tensors sized for
// nv 7 and the other still holds them empty, the two differ even when all the filled values are
// zero. A newly added dynamic matrix should go through isEqualDense, so that differing dimensions
// yield false.
template <typename S, int O, template <typename, int> class JC>
bool DataTpl<S, O, JC>::operator==(const DataTpl& o) const {
  using internal::isEqualDense;
  using internal::isEqualDenseSequence;
  using internal::isEqualSequence;
  using internal::isEqualTensor;
  // The lambda is needed because isEqualJointData is a function template: its bare name has no
  // single type from which the Eq parameter could be deduced.
  const auto jointDataEqual = [](const JointData& x, const JointData& y) { return isEqualJointData(x, y); };
  // Both operands are 6 x 6 by type, so plain == needs no dimension check; the sequence helper
  // still verifies that both sides hold the same number of matrices.
  const auto matrix6Equal = [](const Matrix6& x, const Matrix6& y) { return x == y; };
  const auto vector3Equal = [](const Vector3& x, const Vector3& y) { return x == y; };

  // The order of the comparisons: cheap per-joint tables first, the large tensors last.
  return isEqualSequence(joints, o.joints, jointDataEqual) &&
         isEqualSequence(a, o.a) && isEqualSequence(oa, o.oa) && isEqualSequence(oa_drift, o.oa_drift) &&
         isEqualSequence(oa_augmented, o.oa_augmented) && isEqualSequence(a_gf, o.a_gf) &&
         isEqualSequence(oa_gf, o.oa_gf) && isEqualSequence(v, o.v) && isEqualSequence(ov, o.ov) &&
         isEqualSequence(f, o.f) && isEqualSequence(of, o.of) && isEqualSequence(of_augmented, o.of_augmented) &&
         isEqualSequence(h, o.h) && isEqualSequence(oh, o.oh) &&
         isEqualSequence(oMi, o.oMi) && isEqualSequence(liMi, o.liMi) &&
         isEqualDense(tau, o.tau) && isEqualDense(nle, o.nle) && isEqualDense(g, o.g) &&
         isEqualSequence(oMf, o.oMf) &&
         isEqualSequence(Ycrb, o.Ycrb) &&
         isEqualSequence(dYcrb, o.dYcrb, matrix6Equal) &&
         isEqualDense(M, o.M) && isEqualDense(Minv, o.Minv) && isEqualDense(C, o.C) &&
         isEqualDense(dHdq, o.dHdq) && isEqualDense(dFdq, o.dFdq) && isEqualDense(dFdv, o.dFdv) &&
         isEqualDense(dFda, o.dFda) && isEqualDense(SDinv, o.SDinv) && isEqualDense(UDinv, o.UDinv) &&
         isEqualDense(IS, o.IS) &&
         isEqualSequence(vxI, o.vxI, matrix6Equal) && isEqualSequence(Ivx, o.Ivx, matrix6Equal) &&
         isEqualSequence(oinertias, o.oinertias) && isEqualSequence(oYcrb, o.oYcrb) &&
         isEqualSequence(doYcrb, o.doYcrb, matrix6Equal) &&
         isEqualDense(ddq, o.ddq) &&
         isEqualSequence(Yaba, o.Yaba, matrix6Equal) && isEqualSequence(oYaba, o.oYaba, matrix6Equal) &&
         isEqualSequence(oYaba_contact, o.oYaba_contact, matrix6Equal) &&
         isEqualSequence(oL, o.oL, matrix6Equal) && isEqualSequence(oK, o.oK, matrix6Equal) &&
         isEqualDense(u, o.u) &&
         isEqualDense(Ag, o.Ag) && isEqualDense(dAg, o.dAg) &&
         hg == o.hg && dhg == o.dhg &&
         Ig == o.Ig &&
         isEqualDenseSequence(Fcrb, o.Fcrb) &&
         lastChild == o.lastChild && nvSubtree == o.nvSubtree && start_idx_v_fromRow == o.start_idx_v_fromRow &&
         end_idx_v_fromRow == o.end_idx_v_fromRow &&
         isEqualDense(U, o.U) &&
         isEqualDense(D, o.D) && isEqualDense(Dinv, o.Dinv) &&
         parents_fromRow == o.parents_fromRow && mimic_parents_fromRow == o.mimic_parents_fromRow &&
         non_mimic_parents_fromRow == o.non_mimic_parents_fromRow &&
         idx_vExtended_to_idx_v_fromRow == o.idx_vExtended_to_idx_v_fromRow &&
         mimic_subtree_joint == o.mimic_subtree_joint &&
         supports_fromRow == o.supports_fromRow &&
         nvSubtree_fromRow == o.nvSubtree_fromRow &&
         isEqualDense(J, o.J) && isEqualDense(dJ, o.dJ) && isEqualDense(ddJ, o.ddJ) && isEqualDense(psid, o.psid) &&
         isEqualDense(psidd, o.psidd) && isEqualDense(dVdq, o.dVdq) && isEqualDense(dAdq, o.dAdq) &&
         isEqualDense(dAdv, o.dAdv) &&
         isEqualDense(dtau_dq, o.dtau_dq) && isEqualDense(dtau_dv, o.dtau_dv) && isEqualDense(ddq_dq, o.ddq_dq) &&
         isEqualDense(ddq_dv, o.ddq_dv) &&
         isEqualDense(dvc_dq, o.dvc_dq) && isEqualDense(dac_dq, o.dac_dq) && isEqualDense(dac_dv, o.dac_dv) &&
         isEqualDense(dac_da, o.dac_da) && isEqualDense(osim, o.osim) && isEqualDense(dlambda_dq, o.dlambda_dq) &&
         isEqualDense(dlambda_dv, o.dlambda_dv) && isEqualDense(dlambda_dtau, o.dlambda_dtau) &&
         isEqualDense(dlambda_dx_prox, o.dlambda_dx_prox) && isEqualDense(drhs_prox, o.drhs_prox) &&
         isEqualSequence(iMf, o.iMf) &&
         isEqualSequence(com, o.com, vector3Equal) && isEqualSequence(vcom, o.vcom, vector3Equal) &&
         isEqualSequence(acom, o.acom, vector3Equal) &&
         mass == o.mass &&
         isEqualDense(Jcom, o.Jcom) &&
         kinetic_energy == o.kinetic_energy && potential_energy == o.potential_energy &&
         mechanical_energy == o.mechanical_energy &&
         isEqualDense(JMinvJt, o.JMinvJt) &&
         isEqualDense(lambda_c, o.lambda_c) && isEqualDense(lambda_c_prox, o.lambda_c_prox) &&
         isEqualDense(diff_lambda_c, o.diff_lambda_c) &&
         isEqualDense(sDUiJt, o.sDUiJt) &&
         isEqualDense(torque_residual, o.torque_residual) && isEqualDense(dq_after, o.dq_after) &&
         isEqualDense(impulse_c, o.impulse_c) &&
         isEqualDense(staticRegressor, o.staticRegressor) &&
         bodyRegressor == o.bodyRegressor &&
         isEqualDense(jointTorqueRegressor, o.jointTorqueRegressor) &&
         isEqualDense(primal_dual_contact_solution, o.primal_dual_contact_solution) &&
         isEqualTensor(kinematic_hessians, o.kinematic_hessians) && isEqualTensor(d2tau_dqdq, o.d2tau_dqdq) &&
         isEqualTensor(d2tau_dvdv, o.d2tau_dvdv) && isEqualTensor(d2tau_dqdv, o.d2tau_dqdv) &&
         isEqualTensor(d2tau_dadq, o.d2tau_dadq);
}

}  // namespace velkor
