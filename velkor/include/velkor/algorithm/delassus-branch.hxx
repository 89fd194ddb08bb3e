#pragma once
// The Delassus matrix by branches: the inverse inertia is gathered once per branch of the tree that the
// constraints share, then every block comes from a short chain of 6 x 6 maps per constraint.
//
// With P_i the motion map of joint i into its branch head's coordinates (the constraint rows when the head
// carries a single constraint, the world otherwise) and oK_i = S D^-1 S^T, a branch contributes
// sum_i P_i oK_i P_i^T; the exit map Q_h = P_top oL_top carries the branch above into the head's
// coordinates, so that W_h = (this branch) + Q_h W_(parent head) Q_h^T is everything the path to the root
// contributes. Two constraints couple through the W of the head where their paths meet.

namespace velkor {

namespace internal {

/// W += (B D^-1) B^T with B = P S, the joint's inverse inertia seen from its branch head. A branch that
/// carries a single point constraint (three rows) forms only the first three rows of B and the top-left
/// 3 x 3 block of W. B takes the width of D^-1: fixed for one velocity, at most six columns on the stack
/// for the other simple kinds, and the joint's own width on the heap for a wide composite.
template <typename Matrix6, typename SType, typename DinvType>
void addBranchInverseInertia(Matrix6& W, const Matrix6& P, const SType& S, const DinvType& Dinv,
                             const bool three_rows) {
  typedef typename Matrix6::Scalar Scalar;
  enum { NV = DinvType::RowsAtCompileTime, MaxNV = DinvType::MaxRowsAtCompileTime };
  if (three_rows) {
    typedef Eigen::Matrix<Scalar, 3, NV, Eigen::ColMajor, 3, MaxNV> Matrix3xN;
    const Matrix3xN B = P.template topRows<3>() * S;
    const Matrix3xN BDinv = B * Dinv;
    W.template topLeftCorner<3, 3>().noalias() += BDinv * B.transpose();
  } else {
    typedef Eigen::Matrix<Scalar, 6, NV, Eigen::ColMajor, 6, MaxNV> Matrix6xN;
    const Matrix6xN B = P * S;
    const Matrix6xN BDinv = B * Dinv;
    W.noalias() += BDinv * B.transpose();
  }
}

/// out = leading RowsL x RowsK block of (El W) Ek^T.
template <int RowsL, int RowsK, typename Block, typename Matrix6>
void assignBranchBlock(Block&& out, const Matrix6& El, const Matrix6& W, const Matrix6& Ek) {
  const Eigen::Matrix<typename Matrix6::Scalar, RowsL, 6> ElW = El.template topRows<RowsL>() * W;
  out.noalias() = ElW * Ek.template topRows<RowsK>().transpose();
}

/// Dispatches assignBranchBlock on the sizes of the two constraints (3 or 6 rows each).
template <typename Block, typename Matrix6>
void assignBranchBlock(Block&& out, int rows_l, int rows_k, const Matrix6& El, const Matrix6& W,
                       const Matrix6& Ek) {
  if (rows_l == 3 && rows_k == 3) assignBranchBlock<3, 3>(out, El, W, Ek);
  else if (rows_l == 3) assignBranchBlock<3, 6>(out, El, W, Ek);
  else if (rows_k == 3) assignBranchBlock<6, 3>(out, El, W, Ek);
  else assignBranchBlock<6, 6>(out, El, W, Ek);
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator>
void updateDelassusBranches(const ModelTpl<Scalar, Options, JC>& model,
                            const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
                            DataTpl<Scalar, Options, JC>& data) {
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  const std::size_t n = std::size_t(model.njoints);
  auto& head = data.branch_head;
  auto& parent_head = data.branch_parent;
  auto& rows = data.dependent_constraint_rows;
  auto& dependent = data.dependent_constraints;
  auto& attached = data.attached_constraints;
  head.assign(n, 0);
  parent_head.assign(n, 0);
  rows.assign(n, 0);
  dependent.resize(n);
  attached.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    dependent[i].clear();
    attached[i].clear();
  }
  data.branch_heads.clear();
  data.branch_motion_map.resize(n, Matrix6::Zero());
  data.branch_exit_map.resize(n, Matrix6::Zero());
  data.branch_inverse_inertia.resize(n, Matrix6::Zero());

  // A constraint without rows, or on the universe, moves nothing and has no branch.
  for (std::size_t k = 0; k < contact_models.size(); ++k) {
    const auto& cm = contact_models[k];
    if (cm.size() == 0 || cm.joint1_id == 0) continue;
    attached[cm.joint1_id].push_back(k);
    for (const JointIndex i : model.supports[cm.joint1_id]) {
      dependent[i].insert(k);
      rows[i] += cm.size();
    }
  }
  // Leaves first. A joint on a path is a head unless a single child carries all its constraints and none is
  // attached to it; such a child passes its head up (a head is never 0, so 0 means "not passed").
  for (std::size_t i = n - 1; i > 0; --i) {
    if (rows[i] <= 0) continue;
    if (head[i] == 0) head[i] = i;
    const JointIndex p = model.parents[i];
    if (p != 0 && attached[p].empty() && dependent[p].size() == dependent[i].size()) head[p] = head[i];
  }
  // The universe heads every tree; the others follow in increasing index, each after its parent's head.
  data.branch_heads.push_back(0);
  for (std::size_t h = 1; h < n; ++h) {
    if (rows[h] <= 0 || head[h] != h) continue;
    data.branch_heads.push_back(h);
    JointIndex top = h;
    while (model.parents[top] != 0 && head[model.parents[top]] == h) top = model.parents[top];
    parent_head[h] = head[model.parents[top]];
  }
}

template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
void computeBranchDelassusMatrix(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                                 const Eigen::MatrixBase<ConfigVectorType>& q,
                                 const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
                                 std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
                                 const Eigen::MatrixBase<MatrixType>& delassus_, const Scalar m) {
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  MatrixType& delassus = const_cast<MatrixType&>(delassus_.derived());

  if (internal::checkDelassusArguments(model, data, q, contact_models, contact_datas, delassus, m))
    throw std::invalid_argument(
        "computeBranchDelassusMatrix handles constraints on one body only (joint2_id 0); "
        "computeDelassusMatrix takes constraints between two bodies.");
  updateDelassusBranches(model, contact_models, data);
  const auto& head = data.branch_head;
  const auto& parent_head = data.branch_parent;
  const auto& rows = data.dependent_constraint_rows;
  const auto count = [&data](JointIndex i) { return data.dependent_constraints[i].size(); };
  auto& P = data.branch_motion_map;
  auto& Q = data.branch_exit_map;
  auto& W = data.branch_inverse_inertia;

  internal::delassusForwardPass(model, data, q);
  // Constraint frames, constraint inertias and each constraint's rows as a map of world motions (E[0]).
  for (std::size_t k = 0; k < contact_models.size(); ++k) {
    const auto& cm = contact_models[k];
    auto& cd = contact_datas[k];
    cm.updatePlacements(model, data, cd);
    if (m > Scalar(0)) internal::addConstraintInertia(cm, cd, m, data.oYaba);
    if (cm.size() == 0) continue;
    const Matrix3 Rt =
        cm.reference_frame == LOCAL ? Matrix3(cd.oMc1.rotation().transpose()) : Matrix3(Matrix3::Identity());
    cd.extended_motion_propagators_joint1[0] =
        internal::delassusRowMap<Matrix6>(Rt, cd.oMc1.translation(), cm.size());
  }
  // A head that carries one constraint works in its rows, any other in world coordinates.
  for (const JointIndex h : data.branch_heads) {
    if (h != 0 && count(h) == 1)
      P[h] = contact_datas[data.attached_constraints[h][0]].extended_motion_propagators_joint1[0];
    else
      P[h].setIdentity();
    W[h].setZero();
  }
  // Backward pass; each joint on a path adds its inverse inertia to its branch and hands its motion map to
  // its parent, or closes the branch with the exit map.
  internal::delassusBackwardPass(model, data, [&](JointIndex i, const auto& S, const auto& Dinv) {
    if (rows[i] <= 0) return;
    const JointIndex h = head[i];
    const bool three_rows = rows[h] == 3;
    internal::addBranchInverseInertia(W[h], P[i], S, Dinv, three_rows);
    const JointIndex p = model.parents[i];
    if (p != 0 && head[p] == h) {
      if (three_rows) {
        P[p].template topRows<3>().noalias() = P[i].template topRows<3>() * data.oL[i];
        P[p].template bottomRows<3>().setZero();
      } else {
        P[p].noalias() = P[i] * data.oL[i];
      }
    } else {
      Q[h].noalias() = P[i] * data.oL[i];
    }
  });
  // Parents' heads come first: each W then gathers every branch up to the root.
  for (const JointIndex t : data.branch_heads) {
    const JointIndex u = parent_head[t];
    if (u == 0) continue;
    const Matrix6 QW = Q[t] * W[u];
    W[t].noalias() += QW * Q[t].transpose();
  }
  // Each constraint's chain: E[v] maps the motion of the v-th head above it into its rows. A constraint
  // alone on its branch starts from its exit map, since its head already works in its rows.
  for (std::size_t k = 0; k < contact_models.size(); ++k) {
    const auto& cm = contact_models[k];
    if (cm.size() == 0 || cm.joint1_id == 0) continue;
    auto& E = contact_datas[k].extended_motion_propagators_joint1;
    JointIndex u = cm.joint1_id;
    if (count(u) == 1) {
      E[0] = Q[u];
      u = parent_head[u];
    }
    for (std::size_t v = 1; u >= 2; ++v, u = parent_head[u]) {
      if (cm.size() == 3) {
        E[v].template topRows<3>().noalias() = E[v - 1].template topRows<3>() * Q[u];
        E[v].template bottomRows<3>().setZero();
      } else {
        E[v].noalias() = E[v - 1] * Q[u];
      }
    }
  }
  if (contact_models.empty()) return;

  // Blocks: the column constraint k against each earlier one l, then k's diagonal block. Two constraints
  // meet at the head h where their walks up the heads join; paths that meet only at the universe, or a
  // constraint on the universe, give zero.
  Eigen::Index col = 0;
  for (std::size_t k = 0; k < contact_models.size(); ++k) {
    const int sk = contact_models[k].size();
    if (sk == 0) continue;
    const JointIndex jk = contact_models[k].joint1_id;
    const auto& Ek = contact_datas[k].extended_motion_propagators_joint1;
    Eigen::Index row = 0;
    for (std::size_t l = 0; l < k; ++l) {
      const int sl = contact_models[l].size();
      if (sl == 0) continue;
      auto block = delassus.block(row, col, sl, sk);
      row += sl;
      const JointIndex jl = contact_models[l].joint1_id;
      if (jk == 0 || jl == 0) {
        block.setZero();
        continue;
      }
      std::size_t a = count(jk) >= 2 ? 1 : 0, b = count(jl) >= 2 ? 1 : 0;
      JointIndex x = jk, y = jl;
      while (x != y) {
        if (x < y) {
          y = parent_head[y];
          ++b;
        } else {
          x = parent_head[x];
          ++a;
        }
      }
      if (x == 0) {
        block.setZero();
        continue;
      }
      internal::assignBranchBlock(block, sl, sk, contact_datas[l].extended_motion_propagators_joint1[b - 1], W[x],
                                  Ek[a - 1]);
    }
    auto diagonal = delassus.block(col, col, sk, sk);
    if (jk == 0)
      diagonal.setZero();
    else if (rows[jk] > 6 || count(jk) >= 2)
      internal::assignBranchBlock(diagonal, sk, sk, Ek[0], W[jk], Ek[0]);
    else
      diagonal = W[jk].topLeftCorner(sk, sk);
    col += sk;
  }
}

}  // namespace velkor
