#pragma once

#include <cmath>
#include <stdexcept>
#include <string>

namespace velkor {

namespace internal {
inline void throwContactCholesky(const std::string& what) { throw std::invalid_argument(what); }

/// Calls visit(row, parent row, rows of the subtree, dof) for each joint row of a decomposition with m
/// constraint rows. Degrees of freedom are numbered depth-first, so a joint's subtree is contiguous; the
/// parent row of a dof is the previous dof of its joint, else the last dof of the nearest ancestor that has
/// one (-1 at a root).
template <typename Model, typename Visitor>
void forEachJointRow(const Model& model, const Eigen::Index m, Visitor&& visit) {
  for (std::size_t j = 1; j < std::size_t(model.njoints); ++j) {
    // Joints are listed depth-first and their dofs follow one another: a subtree's dofs run from the joint's
    // first one to the end of its last listed joint's.
    const auto last = model.subtrees[j].back();
    const Eigen::Index subtreeDofs = model.idx_vs[last] + model.nvs[last] - model.idx_vs[j];
    JointIndex parent = model.parents[j];
    while (parent != 0 && model.nvs[parent] == 0) parent = model.parents[parent];
    const Eigen::Index first = model.idx_vs[j];
    for (Eigen::Index k = 0; k < model.nvs[j]; ++k) {
      const Eigen::Index r = m + first + k;
      const Eigen::Index parentRow =
          k > 0 ? r - 1 : (parent == 0 ? Eigen::Index(-1) : m + model.idx_vs[parent] + model.nvs[parent] - 1);
      visit(std::size_t(r), parentRow, subtreeDofs - k, first + k);
    }
  }
}

/// Calls visit(column) for the degrees of freedom (as columns of a decomposition with m constraint rows) that
/// move either frame of a constraint: the dofs of the joints supporting joint1 or joint2, in ascending order.
/// The set is closed under ancestors, so eliminating the joint rows fills no column outside it.
template <typename Model, typename Visitor>
void forEachSupportColumn(const Model& model, const JointIndex joint1, const JointIndex joint2, const Eigen::Index m,
                          Visitor&& visit) {
  const auto& s1 = model.supports[joint1];
  const auto& s2 = model.supports[joint2];
  // Both chains run from the universe and are sorted by joint index, as are the dofs (depth-first numbering).
  std::size_t a = 0, b = 0;
  while (a < s1.size() || b < s2.size()) {
    JointIndex j;
    if (b == s2.size() || (a < s1.size() && s1[a] < s2[b]))
      j = s1[a++];
    else if (a == s1.size() || s2[b] < s1[a])
      j = s2[b++];
    else {
      j = s1[a++];
      ++b;
    }
    for (int k = 0; k < model.nvs[j]; ++k) visit(m + model.idx_vs[j] + k);
  }
}

/// x := K^{-1} x for one column x, with K = U D U^T: only the non-zero entries of U are read (the subtree
/// segment of a joint row; the later constraint columns and the support columns of a constraint row).
template <typename Decomposition, typename Column>
void solveColumnInPlace(const Decomposition& chol, Column&& x) {
  const Eigen::Index n = chol.size(), m = chol.constraintDim();
  const auto& U = chol.U;
  // U^{-1}: from the last row up.
  for (Eigen::Index j = n - 1; j >= m; --j) {
    const Eigen::Index t = chol.subtreeRows[std::size_t(j)] - 1;
    if (t > 0) x[j] -= U.row(j).segment(j + 1, t).dot(x.segment(j + 1, t));
  }
  for (Eigen::Index i = m - 1; i >= 0; --i) {
    auto s = U.row(i).segment(i + 1, m - 1 - i).dot(x.segment(i + 1, m - 1 - i));
    for (const Eigen::Index c : chol.rowIndexLists[std::size_t(i)]) s += U(i, c) * x[c];
    x[i] -= s;
  }
  x.array() *= chol.Dinv.array();
  // U^{-T}: from the first row down, each solved entry pushed into the later ones.
  for (Eigen::Index i = 0; i < m; ++i) {
    const auto xi = x[i];
    x.segment(i + 1, m - 1 - i) -= xi * U.row(i).segment(i + 1, m - 1 - i).transpose();
    for (const Eigen::Index c : chol.rowIndexLists[std::size_t(i)]) x[c] -= U(i, c) * xi;
  }
  for (Eigen::Index j = m; j < n; ++j) {
    const Eigen::Index t = chol.subtreeRows[std::size_t(j)] - 1;
    if (t > 0) x.segment(j + 1, t) -= x[j] * U.row(j).segment(j + 1, t).transpose();
  }
}
}  // namespace internal

template <typename Scalar, int Options>
template <template <typename, int> class JC>
ContactCholeskyDecompositionTpl<Scalar, Options>::ContactCholeskyDecompositionTpl(
    const ModelTpl<Scalar, Options, JC>& model) {
  allocate(model, std::vector<ConstraintModel, Eigen::aligned_allocator<ConstraintModel>>());
}

template <typename Scalar, int Options>
template <template <typename, int> class JC, class Allocator>
ContactCholeskyDecompositionTpl<Scalar, Options>::ContactCholeskyDecompositionTpl(
    const ModelTpl<Scalar, Options, JC>& model, const std::vector<ConstraintModel, Allocator>& contact_models) {
  allocate(model, contact_models);
}

template <typename Scalar, int Options>
template <template <typename, int> class JC, class Allocator>
void ContactCholeskyDecompositionTpl<Scalar, Options>::allocate(
    const ModelTpl<Scalar, Options, JC>& model, const std::vector<ConstraintModel, Allocator>& contact_models) {
  if (!model.mimicking_joints.empty())
    internal::throwContactCholesky("The contact Cholesky decomposition does not support mimic joints.");
  for (const ConstraintModel& cm : contact_models) cm.checkAgainst(model);
  Eigen::Index m = 0;
  for (const ConstraintModel& cm : contact_models) m += cm.size();
  const Eigen::Index nv = model.nv, n = m + nv;

  // Built aside and swapped in, so that a failed allocation leaves the decomposition as it was.
  ContactCholeskyDecompositionTpl res;
  res.jointDim = nv;
  res.contactCount = Eigen::Index(contact_models.size());
  res.D = VectorXs::Zero(n);
  res.Dinv = VectorXs::Zero(n);
  res.U = RowMatrixXs::Identity(n, n);
  res.parentRow.assign(std::size_t(n), -1);
  res.subtreeRows.assign(std::size_t(n), 0);
  res.auxRowIndex.assign(std::size_t(n), 0);
  res.workVector = VectorXs::Zero(n);
  res.workMatrix1.resize(n, 0);
  res.workMatrix3 = RowMatrixXs::Zero(m, m);
  res.rowIndexLists.assign(std::size_t(m), IndexVector());
  Eigen::Index row = 0;
  for (std::size_t c = 0; c < contact_models.size(); ++c) {
    IndexVector columns;
    internal::forEachSupportColumn(model, contact_models[c].joint1_id, contact_models[c].joint2_id, m,
                                   [&](Eigen::Index col) { columns.push_back(col); });
    for (int k = 0; k < contact_models[c].size(); ++k, ++row) {
      res.auxRowIndex[std::size_t(row)] = Eigen::Index(c);
      res.subtreeRows[std::size_t(row)] = n - row;
      res.rowIndexLists[std::size_t(row)] = columns;
    }
  }
  internal::forEachJointRow(model, m, [&](std::size_t r, Eigen::Index parent, Eigen::Index subtree, Eigen::Index dof) {
    res.parentRow[r] = parent;
    res.subtreeRows[r] = subtree;
    res.auxRowIndex[r] = dof;
  });
  *this = std::move(res);
}

template <typename Scalar, int Options>
template <template <typename, int> class JC, class Allocator>
bool ContactCholeskyDecompositionTpl<Scalar, Options>::isAllocatedFor(
    const ModelTpl<Scalar, Options, JC>& model, const std::vector<ConstraintModel, Allocator>& contact_models) const {
  if (!model.mimicking_joints.empty()) return false;  // never allocated for one (allocate refuses them)
  Eigen::Index m = 0;
  for (const ConstraintModel& cm : contact_models) m += cm.size();
  const Eigen::Index n = m + model.nv;
  if (jointDim != model.nv || contactCount != Eigen::Index(contact_models.size()) || D.size() != n ||
      Dinv.size() != n || U.rows() != n || U.cols() != n || Eigen::Index(parentRow.size()) != n ||
      Eigen::Index(subtreeRows.size()) != n || Eigen::Index(auxRowIndex.size()) != n || workVector.size() != n ||
      workMatrix3.rows() != m || workMatrix3.cols() != m || Eigen::Index(rowIndexLists.size()) != m)
    return false;
  Eigen::Index row = 0;
  for (std::size_t c = 0; c < contact_models.size(); ++c) {
    const ConstraintModel& cm = contact_models[c];
    if (cm.joint1_id >= model.supports.size() || cm.joint2_id >= model.supports.size()) return false;
    if (cm.size() == 0) continue;
    // The support columns of the rows, against the constraint's joints now (they may have been changed).
    const IndexVector& columns = rowIndexLists[std::size_t(row)];
    std::size_t at = 0;
    bool match = true;
    internal::forEachSupportColumn(model, cm.joint1_id, cm.joint2_id, m, [&](Eigen::Index col) {
      match = match && at < columns.size() && columns[at] == col;
      ++at;
    });
    if (!match || at != columns.size()) return false;
    for (int k = 0; k < cm.size(); ++k, ++row)
      if (auxRowIndex[std::size_t(row)] != Eigen::Index(c) || subtreeRows[std::size_t(row)] != n - row ||
          parentRow[std::size_t(row)] != -1 || rowIndexLists[std::size_t(row)] != columns)
        return false;
  }
  bool same = true;
  internal::forEachJointRow(model, m, [&](std::size_t r, Eigen::Index parent, Eigen::Index subtree, Eigen::Index dof) {
    same = same && parentRow[r] == parent && subtreeRows[r] == subtree && auxRowIndex[r] == dof;
  });
  return same;
}

template <typename Scalar, int Options>
template <template <typename, int> class JC, class A1, class A2>
void ContactCholeskyDecompositionTpl<Scalar, Options>::compute(const ModelTpl<Scalar, Options, JC>& model,
                                                               DataTpl<Scalar, Options, JC>& data,
                                                               const std::vector<ConstraintModel, A1>& contact_models,
                                                               std::vector<ConstraintData, A2>& contact_datas,
                                                               const Scalar mu) {
  compute(model, data, contact_models, contact_datas, VectorXs::Constant(constraintDim(), mu));
}

template <typename Scalar, int Options>
template <template <typename, int> class JC, class A1, class A2, typename VectorLike>
void ContactCholeskyDecompositionTpl<Scalar, Options>::compute(const ModelTpl<Scalar, Options, JC>& model,
                                                               DataTpl<Scalar, Options, JC>& data,
                                                               const std::vector<ConstraintModel, A1>& contact_models,
                                                               std::vector<ConstraintData, A2>& contact_datas,
                                                               const Eigen::MatrixBase<VectorLike>& mus) {
  if (Eigen::Index(contact_models.size()) != contactCount)
    internal::throwContactCholesky(
        "The number of contacts inside contact_models and the one during allocation do not match.\nPlease call "
        "first ContactCholeskyDecompositionTpl::allocate method.");
  if (Eigen::Index(contact_datas.size()) != contactCount)
    internal::throwContactCholesky(
        "The number of contacts inside contact_datas and the one during allocation do not match.\nPlease call "
        "first ContactCholeskyDecompositionTpl::allocate method.");
  // Everything is checked before anything is written: a failed call leaves the factors and the constraint
  // datas as they were.
  const Eigen::Index n = size(), nv = model.nv, m = n - jointDim;
  if (jointDim != nv)
    internal::throwContactCholesky("The decomposition was allocated for a model with nv = " +
                                   std::to_string(jointDim) + ", the model has nv = " + std::to_string(nv) + ".");
  Eigen::Index rows = 0;
  for (const ConstraintModel& cm : contact_models) {
    cm.checkAgainst(model);
    rows += cm.size();
  }
  if (rows != m)
    internal::throwContactCholesky("The constraint sizes (" + std::to_string(rows) +
                                   " rows) differ from the ones during allocation (" + std::to_string(m) +
                                   " rows).\nPlease call first ContactCholeskyDecompositionTpl::allocate method.");
  // Same counts, but laid out for another tree or other constraint sizes: the factors would be wrong.
  if (!isAllocatedFor(model, contact_models))
    internal::throwContactCholesky(
        "The decomposition was allocated for another model or other constraint sizes.\nPlease call first "
        "ContactCholeskyDecompositionTpl::allocate method.");
  if (data.M.rows() != nv || data.M.cols() != nv || data.J.cols() < nv ||
      data.oMi.size() != std::size_t(model.njoints))
    internal::throwContactCholesky("data was not built for this model.");
  if (mus.size() < m)
    internal::throwContactCholesky("wrong argument size: expected at least " + std::to_string(m) + ", got " +
                                   std::to_string(mus.size()) + "\nhint: mus.size() is smaller than constraintDim()\n");

  for (std::size_t i = 0; i < contact_models.size(); ++i)
    contact_models[i].updatePlacements(model, data, contact_datas[i]);

  // Joint block: the upper triangle of M on the ancestor entries (the only non-zero ones of the tree; the
  // others of U stay zero); coupling block: the constraint Jacobians.
  for (Eigen::Index j = 0; j < nv; ++j) {
    D[m + j] = data.M(j, j);
    for (Eigen::Index h = parentRow[std::size_t(m + j)]; h >= m; h = parentRow[std::size_t(h)])
      U(h, m + j) = data.M(h - m, j);
  }
  U.topRightCorner(m, nv).setZero();
  Eigen::Index row = 0;
  for (std::size_t i = 0; i < contact_models.size(); ++i) {
    const int s = contact_models[i].size();
    contact_models[i].jacobian(model, data, contact_datas[i], U.block(row, m, s, nv));
    row += s;
  }

  // Joint rows, from the last: when a dof's pivot is final (its whole subtree is eliminated), its column
  // above it is scaled and subtracted from the ancestors' entries. Only the ancestor chains are visited.
  for (Eigen::Index k = n - 1; k >= m; --k) {
    if (!(D[k] > Scalar(0)))
      internal::throwContactCholesky("The joint-space inertia matrix is not positive definite (pivot " +
                                     std::to_string(k - m) + ").");
    Dinv[k] = Scalar(1) / D[k];
    for (Eigen::Index i = parentRow[std::size_t(k)]; i >= m; i = parentRow[std::size_t(i)]) {
      const Scalar a = U(i, k) * Dinv[k];
      D[i] -= a * U(i, k);
      for (Eigen::Index j = parentRow[std::size_t(i)]; j >= m; j = parentRow[std::size_t(j)]) U(j, i) -= a * U(j, k);
      U(i, k) = a;
    }
  }
  // Constraint rows: a row is non-zero only on its support columns (ascending, closed under ancestors). From
  // the last column: its entry is final, scaled, and pushed into the entries of its ancestors (independent
  // updates, no long chain of sums).
  for (Eigen::Index r = 0; r < m; ++r) {
    const IndexVector& columns = rowIndexLists[std::size_t(r)];
    for (std::size_t p = columns.size(); p-- > 0;) {
      const Eigen::Index k = columns[p];
      const Scalar y = U(r, k);
      U(r, k) = y * Dinv[k];
      for (Eigen::Index i = parentRow[std::size_t(k)]; i >= m; i = parentRow[std::size_t(i)]) U(r, i) -= U(i, k) * y;
    }
  }
  updateDamping(mus.head(m));
}

template <typename Scalar, int Options>
void ContactCholeskyDecompositionTpl<Scalar, Options>::updateDamping(const Scalar& mu) {
  updateDamping(VectorXs::Constant(constraintDim(), mu));
}

template <typename Scalar, int Options>
template <typename VectorLike>
void ContactCholeskyDecompositionTpl<Scalar, Options>::updateDamping(const Eigen::MatrixBase<VectorLike>& mus) {
  const Eigen::Index m = constraintDim();
  if (mus.size() < m)
    internal::throwContactCholesky("wrong argument size: expected " + std::to_string(m) + ", got " +
                                   std::to_string(mus.size()) + "\nhint: mus.size() is smaller than constraintDim()\n");
  for (Eigen::Index i = m - 1; i >= 0; --i) {
    // Row i of U times D, on its non-zero columns: the later constraint columns and its support columns.
    const Eigen::Index f = m - 1 - i;
    const IndexVector& columns = rowIndexLists[std::size_t(i)];
    workVector.segment(i + 1, f) = U.row(i).segment(i + 1, f).transpose().cwiseProduct(D.segment(i + 1, f));
    Scalar diagonal = Scalar(0);
    for (const Eigen::Index c : columns) {
      workVector[c] = U(i, c) * D[c];
      diagonal += U(i, c) * workVector[c];
    }
    const Scalar s = U.row(i).segment(i + 1, f).dot(workVector.segment(i + 1, f)) + diagonal;
    D[i] = -mus[i] - s;
    // A zero pivot means rows of J that depend on each other and no damping to separate them. Rounding
    // leaves an undamped dependent row a pivot of about 1e-13 of its diagonal entry in J M^-1 J^T (the
    // joint-rows part of the sum), of either sign; an undamped pivot below sqrt(epsilon) of that entry
    // counts as zero, as the multipliers it would give are noise.
    const Scalar threshold =
        mus[i] > Scalar(0) ? Scalar(0) : std::sqrt(Eigen::NumTraits<Scalar>::epsilon()) * diagonal;
    if (!(D[i] < -threshold))
      internal::throwContactCholesky(
          "The constraint rows are linearly dependent and undamped: the contact KKT matrix is singular (row " +
          std::to_string(i) + "). Add a positive damping.");
    Dinv[i] = Scalar(1) / D[i];
    for (Eigen::Index k = i - 1; k >= 0; --k) {
      Scalar t = U.row(k).segment(i + 1, f).dot(workVector.segment(i + 1, f));
      for (const Eigen::Index c : columns) t += U(k, c) * workVector[c];
      U(k, i) = -t * Dinv[i];
    }
  }
}

template <typename Scalar, int Options>
typename ContactCholeskyDecompositionTpl<Scalar, Options>::MatrixXs ContactCholeskyDecompositionTpl<Scalar,
                                                                                                     Options>::matrix()
    const {
  const auto Uu = U.template triangularView<Eigen::UnitUpper>();
  MatrixXs UD = MatrixXs(Uu) * D.asDiagonal();
  return UD * MatrixXs(Uu).transpose();
}

template <typename Scalar, int Options>
template <typename MatrixLike>
void ContactCholeskyDecompositionTpl<Scalar, Options>::solveInPlace(const Eigen::MatrixBase<MatrixLike>& mat_) const {
  MatrixLike& mat = const_cast<MatrixLike&>(mat_.derived());
  if (mat.rows() != size())
    internal::throwContactCholesky("wrong argument size: expected " + std::to_string(size()) + ", got " +
                                   std::to_string(mat.rows()) + "\nhint: mat.rows() is different from size()\n");
  for (Eigen::Index j = 0; j < mat.cols(); ++j) internal::solveColumnInPlace(*this, mat.col(j));
}

template <typename Scalar, int Options>
template <typename MatrixLike>
typename MatrixLike::PlainObject ContactCholeskyDecompositionTpl<Scalar, Options>::solve(
    const Eigen::MatrixBase<MatrixLike>& mat) const {
  typename MatrixLike::PlainObject res(mat);
  solveInPlace(res);
  return res;
}

template <typename Scalar, int Options>
typename ContactCholeskyDecompositionTpl<Scalar, Options>::MatrixXs ContactCholeskyDecompositionTpl<Scalar,
                                                                                                     Options>::inverse()
    const {
  MatrixXs res = MatrixXs::Identity(size(), size());
  solveInPlace(res);
  return res;
}

template <typename Scalar, int Options>
template <typename MatIn, typename MatOut>
void ContactCholeskyDecompositionTpl<Scalar, Options>::applyDelassus(const Eigen::MatrixBase<MatIn>& x,
                                                                     const Eigen::MatrixBase<MatOut>& y_) const {
  MatOut& y = const_cast<MatOut&>(y_.derived());
  const Eigen::Index m = constraintDim();
  if (m == 0) return;  // y has no rows; the triangular products would still read the empty factors' first entry
  const auto U1 = U.topLeftCorner(m, m).template triangularView<Eigen::UnitUpper>();
  typename MatIn::PlainObject tmp = U1.transpose() * x;
  tmp = D.head(m).asDiagonal() * tmp;
  y.noalias() = -(U1 * tmp);
}

template <typename Scalar, int Options>
template <typename Mat>
void ContactCholeskyDecompositionTpl<Scalar, Options>::applyDelassusInverseInPlace(
    const Eigen::MatrixBase<Mat>& x_) const {
  Mat& x = const_cast<Mat&>(x_.derived());
  const Eigen::Index m = constraintDim();
  const auto U1 = U.topLeftCorner(m, m).template triangularView<Eigen::UnitUpper>();
  U1.solveInPlace(x);
  x = -(Dinv.head(m).asDiagonal() * x);
  U1.transpose().solveInPlace(x);
}

template <typename Scalar, int Options>
typename ContactCholeskyDecompositionTpl<Scalar, Options>::MatrixXs
ContactCholeskyDecompositionTpl<Scalar, Options>::getInverseOperationalSpaceInertiaMatrix() const {
  const Eigen::Index m = constraintDim();
  MatrixXs res(m, m);
  applyDelassus(MatrixXs::Identity(m, m), res);
  return res;
}

template <typename Scalar, int Options>
typename ContactCholeskyDecompositionTpl<Scalar, Options>::MatrixXs
ContactCholeskyDecompositionTpl<Scalar, Options>::getOperationalSpaceInertiaMatrix() const {
  const Eigen::Index m = constraintDim();
  MatrixXs res = MatrixXs::Identity(m, m);
  applyDelassusInverseInPlace(res);
  return res;
}

template <typename Scalar, int Options>
template <typename MatrixLike>
void ContactCholeskyDecompositionTpl<Scalar, Options>::getOperationalSpaceInertiaMatrix(
    const Eigen::MatrixBase<MatrixLike>& res_) const {
  MatrixLike& res = const_cast<MatrixLike&>(res_.derived());
  res = getOperationalSpaceInertiaMatrix();
}

/// M^{-1} of a factorised decomposition into `res`, which must be jointDim x jointDim (any dense layout, or a
/// block of a larger matrix). Throws std::invalid_argument, res untouched, on another shape or when the joint
/// rows have not been factorised (compute not run since allocate).
template <typename Scalar, int Options, typename MatrixLike>
void getInverseMassMatrix(const ContactCholeskyDecompositionTpl<Scalar, Options>& chol,
                          const Eigen::MatrixBase<MatrixLike>& res_) {
  typedef typename ContactCholeskyDecompositionTpl<Scalar, Options>::MatrixXs MatrixXs;
  const Eigen::Index n = chol.size(), nv = chol.jointDim;
  if (nv < 0 || nv > n || chol.Dinv.size() != n || chol.U.rows() != n || chol.U.cols() != n)
    internal::throwContactCholesky("The decomposition is not allocated: its factors have inconsistent sizes.");
  if (res_.rows() != nv || res_.cols() != nv)
    internal::throwContactCholesky("res has the wrong shape: expected " + std::to_string(nv) + " x " +
                                   std::to_string(nv) + ", got " + std::to_string(res_.rows()) + " x " +
                                   std::to_string(res_.cols()) + ".");
  // M = U2 D2 U2^T is positive definite, so every joint pivot of a computed factorisation is positive; the
  // zeros left by allocate (or anything non-finite) mean there is nothing to invert yet.
  const auto d = chol.Dinv.tail(nv);
  if (!(d.array() > Scalar(0)).all() || !d.allFinite())
    internal::throwContactCholesky(
        "The joint rows of the decomposition are not factorised: call compute before getInverseMassMatrix.");

  // M^{-1} = U2^{-T} D2^{-1} U2^{-1}, U2 the bottom-right (joint) block of U, read as unit upper triangular.
  MatrixXs jointBlockInverse = MatrixXs::Identity(nv, nv);
  if (nv != 0)
    chol.U.bottomRightCorner(nv, nv).template triangularView<Eigen::UnitUpper>().solveInPlace(jointBlockInverse);
  const MatrixXs inverseMassTemp = jointBlockInverse.transpose() * d.asDiagonal();
  MatrixLike& res = const_cast<MatrixLike&>(res_.derived());
  res.noalias() = inverseMassTemp * jointBlockInverse;
}

template <typename Scalar, int Options>
typename ContactCholeskyDecompositionTpl<Scalar, Options>::MatrixXs
ContactCholeskyDecompositionTpl<Scalar, Options>::getInverseMassMatrix() const {
  MatrixXs res(jointDim, jointDim);
  velkor::getInverseMassMatrix(*this, res);
  return res;
}

template <typename Scalar, int Options>
template <template <typename, int> class JC>
ContactCholeskyDecompositionTpl<Scalar, Options> ContactCholeskyDecompositionTpl<
    Scalar, Options>::getMassMatrixChoeslkyDecomposition(const ModelTpl<Scalar, Options, JC>& model) const {
  if (model.nv != jointDim)
    internal::throwContactCholesky("The model's nv (" + std::to_string(model.nv) +
                                   ") differs from the one of the decomposition (" + std::to_string(jointDim) + ").");
  ContactCholeskyDecompositionTpl res(model);
  const Eigen::Index nv = jointDim;
  res.D = D.tail(nv);
  res.Dinv = Dinv.tail(nv);
  res.U = U.bottomRightCorner(nv, nv);
  return res;
}

template <typename Scalar, int Options>
typename ContactCholeskyDecompositionTpl<Scalar, Options>::DelassusCholeskyExpression
ContactCholeskyDecompositionTpl<Scalar, Options>::getDelassusCholeskyExpression() const {
  return DelassusCholeskyExpression(*this);
}

template <typename Scalar, int Options>
bool ContactCholeskyDecompositionTpl<Scalar, Options>::operator==(const ContactCholeskyDecompositionTpl& o) const {
  if (jointDim != o.jointDim || contactCount != o.contactCount || D.size() != o.D.size() ||
      Dinv.size() != o.Dinv.size() || U.rows() != o.U.rows() || U.cols() != o.U.cols())
    return false;
  const bool d = (D.array() == o.D.array()).all();
  const bool dinv = (Dinv.array() == o.Dinv.array()).all();
  const bool u = (U.array() == o.U.array()).all();
  return d && dinv && u && parentRow == o.parentRow && subtreeRows == o.subtreeRows && auxRowIndex == o.auxRowIndex &&
         rowIndexLists == o.rowIndexLists;
}

extern template ContactCholeskyDecomposition::ContactCholeskyDecompositionTpl(const Model&);
extern template ContactCholeskyDecomposition::ContactCholeskyDecompositionTpl(const Model&,
                                                                              const RigidConstraintModelVector&);
extern template void ContactCholeskyDecomposition::allocate(const Model&, const RigidConstraintModelVector&);
extern template void ContactCholeskyDecomposition::compute(const Model&, Data&, const RigidConstraintModelVector&,
                                                           RigidConstraintDataVector&,
                                                           const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void ContactCholeskyDecomposition::compute(const Model&, Data&, const RigidConstraintModelVector&,
                                                           RigidConstraintDataVector&, const double);
extern template void ContactCholeskyDecomposition::updateDamping(const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template Eigen::MatrixXd ContactCholeskyDecomposition::solve(const Eigen::MatrixBase<Eigen::MatrixXd>&) const;
extern template Eigen::VectorXd ContactCholeskyDecomposition::solve(const Eigen::MatrixBase<Eigen::VectorXd>&) const;

}  // namespace velkor
