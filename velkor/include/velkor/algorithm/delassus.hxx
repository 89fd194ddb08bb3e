#pragma once

#include <Eigen/Cholesky>
#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "velkor/algorithm/delassus-operators.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/multibody/model-composition.hpp"
#include "velkor/spatial/skew.hpp"

namespace velkor {

namespace internal {

/// Forward pass: kinematics and world Jacobian columns from q, body inertias in the world into oYcrb and,
/// as 6 x 6 matrices, into oYaba.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType>
void delassusForwardPass(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                         const Eigen::MatrixBase<ConfigVectorType>& q) {
  computeJointJacobians(model, data, q);
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    data.oYcrb[i] = data.oMi[i].act(model.inertias[i]);
    data.oYaba[i] = data.oYcrb[i].matrix();
  }
}

/// Visitor of the backward pass that does nothing: the plain Delassus matrix needs no per-joint extra.
struct NoJointVisit {
  template <typename SType, typename DinvType>
  void operator()(JointIndex, const SType&, const DinvType&) const {}
};

/// One joint of the backward pass with temporaries of type MatrixD (nv x nv) and Matrix6xD (6 x nv); ends
/// with visit(i, S, D^-1).
template <typename MatrixD, typename Matrix6xD, typename Scalar, int Options, template <typename, int> class JC,
          typename Visit>
void delassusBackwardStep(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                          JointIndex i, Visit& visit) {
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  const int idx_v = model.joints[i].idx_v(), nv = model.joints[i].nv();
  const Matrix6& Y = data.oYaba[i];
  const auto S = jointColumnBlock(model.joints[i], data.J);
  const Matrix6xD U = Y * S;
  MatrixD D = S.transpose() * U;
  D.diagonal() += model.armature.segment(idx_v, nv);
  const Eigen::LLT<MatrixD> llt(D);
  if (llt.info() != Eigen::Success || !D.allFinite())
    throw std::invalid_argument("The articulated inertia of joint " + std::to_string(i) +
                                " is not positive definite: the Delassus matrix cannot be computed.");
  const MatrixD Dinv = llt.solve(MatrixD::Identity(nv, nv));
  const Matrix6xD SDinv = S * Dinv;
  data.oK[i].noalias() = SDinv * S.transpose();
  data.oL[i].setIdentity();
  data.oL[i].noalias() -= SDinv * U.transpose();
  const JointIndex parent = model.parents[i];
  if (parent > 0) {
    data.oYaba[parent] += Y;
    data.oYaba[parent].noalias() -= U * (Dinv * U.transpose());
  }
  visit(i, S, Dinv);
}

/// Backward pass, leaves first: for joint i with world subspace S (its columns of J), U = Y S and
/// D = S^T U + armature; oK = S D^-1 S^T, oL = I - S D^-1 U^T, and the parent receives Y - U D^-1 U^T.
/// Joints of up to six velocities work on the stack; wider (composite) joints on the heap. After each joint's
/// step, visit(i, S, D^-1) sees its world subspace and inverse joint inertia (D^-1 is 1 x 1 for one velocity).
template <typename Scalar, int Options, template <typename, int> class JC, typename Visit = NoJointVisit>
void delassusBackwardPass(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                          Visit&& visit = Visit()) {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options, 6, 6> MatrixSmall;
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Options, 6, 6> Matrix6xSmall;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixX;
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Options> Matrix6x;
  typedef Eigen::Matrix<Scalar, 6, 1, Options> Vector6;
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i) {
    if (model.joints[i].nv() == 1) {  // the common case: D is a number
      const int idx_v = model.joints[i].idx_v();
      const Vector6 S = data.J.col(idx_v);
      const Vector6 U = data.oYaba[i] * S;
      const Scalar d = S.dot(U) + model.armature[idx_v];
      if (!(d > Scalar(0)) || !std::isfinite(d))
        throw std::invalid_argument("The articulated inertia of joint " + std::to_string(i) +
                                    " is not positive definite: the Delassus matrix cannot be computed.");
      const Vector6 SDinv = S / d;
      data.SDinv.col(idx_v) = SDinv;
      data.UDinv.col(idx_v) = U / d;
      data.oK[i].noalias() = SDinv * S.transpose();
      data.oL[i].setIdentity();
      data.oL[i].noalias() -= SDinv * U.transpose();
      const JointIndex parent = model.parents[i];
      if (parent > 0) {
        data.oYaba[parent] += data.oYaba[i];
        data.oYaba[parent].noalias() -= (U / d) * U.transpose();
      }
      visit(i, S, Eigen::Matrix<Scalar, 1, 1, Options>::Constant(Scalar(1) / d));
    } else if (model.joints[i].nv() <= 6)
      delassusBackwardStep<MatrixSmall, Matrix6xSmall>(model, data, i, visit);
    else
      delassusBackwardStep<MatrixX, Matrix6x>(model, data, i, visit);
  }
}

/// The argument checks shared by both Delassus algorithms, made before anything is written; returns whether
/// a constraint with rows moves a second body.
template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
bool checkDelassusArguments(const ModelTpl<Scalar, Options, JC>& model, const DataTpl<Scalar, Options, JC>& data,
                            const Eigen::MatrixBase<ConfigVectorType>& q,
                            const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
                            const std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
                            const Eigen::MatrixBase<MatrixType>& delassus, const Scalar mu) {
  checkDelassusSize(model.nq, q.size(), "The joint configuration vector is not of right size");
  if (!(mu >= Scalar(0))) throw std::invalid_argument("mu has to be positive");
  checkDelassusSize(Eigen::Index(contact_datas.size()), Eigen::Index(contact_models.size()),
                    "contact models and data size are not the same");
  const Eigen::Index total = constraintTotalSize(contact_models);
  checkDelassusSize(total, delassus.rows(),
                    "delassus_.rows() is different from (Eigen::DenseIndex)constraint_total_size");
  checkDelassusSize(total, delassus.cols(),
                    "delassus_.cols() is different from (Eigen::DenseIndex)constraint_total_size");
  // Everything the passes index is checked before anything is written.
  if (!model.mimicking_joints.empty())
    throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
  if (!model.check(data)) throw std::invalid_argument("data was not built for this model.");
  bool two_body = false;
  for (std::size_t c = 0; c < contact_models.size(); ++c) {
    const auto& cm = contact_models[c];
    const auto& cd = contact_datas[c];
    if (cm.joint1_id >= std::size_t(model.njoints)) throw std::invalid_argument("joint1_id is not valid.");
    if (cm.joint2_id >= std::size_t(model.njoints)) throw std::invalid_argument("joint2_id is not valid.");
    if (cm.size() > 0 && cm.reference_frame != LOCAL && cm.reference_frame != LOCAL_WORLD_ALIGNED)
      throw std::invalid_argument("contact_models[" + std::to_string(c) +
                                  "]: reference_frame should be LOCAL or LOCAL_WORLD_ALIGNED");
    if (cd.extended_motion_propagators_joint1.size() != model.supports[cm.joint1_id].size() ||
        cd.lambdas_joint1.size() != model.supports[cm.joint1_id].size() ||
        cd.extended_motion_propagators_joint2.size() != model.supports[cm.joint2_id].size())
      throw std::invalid_argument("contact_datas[" + std::to_string(c) +
                                  "] was not created from its constraint model on this model.");
    if (cm.joint2_id != 0 && cm.size() > 0) two_body = true;
  }
  return two_body;
}

/// Whether every constraint with rows holds a single body (frame 2 fixed in the world).
template <typename Scalar, int Options, class ModelAllocator>
bool allConstraintsOnOneBody(const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& cms) {
  for (const auto& cm : cms)
    if (cm.size() > 0 && cm.joint2_id != 0) return false;
  return true;
}

/// Hangs the constraint inertia of mass m at the constraint frame of a one-body constraint (and the rotational
/// inertia m I3 for a frame constraint), in the world frame, on its joint's entry of oYaba. A constraint
/// without rows, or on the universe, has no damping to stand for: it loads nothing.
template <typename Scalar, int Options, typename Matrix6Vector>
void addConstraintInertia(const RigidConstraintModelTpl<Scalar, Options>& cm,
                          const RigidConstraintDataTpl<Scalar, Options>& cd, const Scalar m, Matrix6Vector& oYaba) {
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  if (cm.joint1_id == 0 || cm.size() == 0) return;
  const Matrix3 P = skew(cd.oMc1.translation());
  auto& Y = oYaba[cm.joint1_id];
  Y.template block<3, 3>(0, 0).diagonal().array() += m;
  Y.template block<3, 3>(0, 3) -= m * P;
  Y.template block<3, 3>(3, 0) += m * P;
  Y.template block<3, 3>(3, 3) -= m * P * P;
  if (cm.type == CONTACT_6D) Y.template block<3, 3>(3, 3).diagonal().array() += m;
}

/// Map from a world spatial velocity (linear, angular) at the world origin to the velocity of the point
/// `point` (3 rows) or of the frame (6 rows) in axes R.
template <typename Matrix6, typename Matrix3, typename Vector3>
Matrix6 delassusRowMap(const Matrix3& Rt, const Vector3& point, int rows) {
  Matrix6 A = Matrix6::Zero();
  A.template block<3, 3>(0, 0) = Rt;
  A.template block<3, 3>(0, 3) = -Rt * skew(point);
  if (rows == 6) A.template block<3, 3>(3, 3) = Rt;
  return A;
}

/// One moving body of a constraint: its constraint, the body's number, the constraint's rows, the sign of the
/// body's part of the constraint velocity, its lists (P: the rows' motion maps down the chain, L: the responses
/// to the rows' forces) and the first of its rows among the sides grouped by body.
template <typename Scalar, int Options>
struct DelassusSide {
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef std::vector<Matrix6, Eigen::aligned_allocator<Matrix6>> Matrix6Vector;
  std::size_t constraint;
  int body;
  int rows;
  Scalar sign;
  Matrix6Vector* P;
  Matrix6Vector* L;
  int slot;
};

/// Calls f with std::integral_constant<int, 3> or <int, 6>, the number of rows m of a constraint (3 or 6).
template <typename F>
void withConstraintRows(int m, F&& f) {
  if (m == 3)
    f(std::integral_constant<int, 3>());
  else
    f(std::integral_constant<int, 6>());
}

/// The position in both chains of the deepest joint that two supports (universe first) share.
template <typename IndexVector>
std::size_t commonAncestorPosition(const IndexVector& s1, const IndexVector& s2) {
  const std::size_t n = std::min(s1.size(), s2.size());
  std::size_t k = 0;
  while (k + 1 < n && s1[k + 1] == s2[k + 1]) ++k;
  return k;
}

// The products of the recursion down a constraint's chain with the maps of joint j that the backward pass
// leaves, oL = I - S (U D^-1)^T and oK = S D^-1 S^T. A joint of one velocity takes them from its column s of
// J and its columns of SDinv and UDinv: rank one, a sixth of the dense products' work; the others use oL and
// oK as they are.

/// out = X oL[j] for a block X of R rows (out may be X).
template <typename Model, typename Data, typename In, typename Out>
void delassusPropagate(const Model& model, const Data& data, JointIndex j, const In& X, Out&& out) {
  typedef Eigen::Matrix<typename Data::Scalar, In::RowsAtCompileTime, 1> VectorR;
  const int iv = model.idx_vs[j];
  if (model.nvs[j] == 1) {
    const VectorR Xs = X * data.J.col(iv);
    out = X;
    out.noalias() -= Xs * data.UDinv.col(iv).transpose();
  } else {
    out = (X * data.oL[j]).eval();
  }
}

/// out = oK[j] X^T (6 x R) for a block X of R rows.
template <typename Model, typename Data, typename In, typename Out>
void delassusRespond(const Model& model, const Data& data, JointIndex j, const In& X, Out&& out) {
  typedef Eigen::Matrix<typename Data::Scalar, In::RowsAtCompileTime, 1> VectorR;
  const int iv = model.idx_vs[j];
  if (model.nvs[j] == 1) {
    const VectorR Xs = X * data.J.col(iv);
    out.noalias() = data.SDinv.col(iv) * Xs.transpose();
  } else {
    out.noalias() = data.oK[j] * X.transpose();
  }
}

/// L += oL[j] below, for blocks of 6 x R.
template <typename Model, typename Data, typename Below, typename Out>
void delassusAccumulate(const Model& model, const Data& data, JointIndex j, const Below& below, Out&& L) {
  typedef Eigen::Matrix<typename Data::Scalar, 1, Below::ColsAtCompileTime> RowR;
  const int iv = model.idx_vs[j];
  if (model.nvs[j] == 1) {
    const RowR wb = data.UDinv.col(iv).transpose() * below;
    L += below;
    L.noalias() -= data.J.col(iv) * wb;
  } else {
    L.noalias() += data.oL[j] * below;
  }
}

/// The recursion of a constraint's lists down the chain s of its body: P[n-1] holds the rows' map (R rows);
/// P[k-1] = P[k] oL[s[k]] for k = n-1 ... 2, L[k] = oK[s[k]] P[k]^T for k = n-1 ... 1, then
/// L[k] += oL[s[k]] L[k-1] for k = 2 ... n-1 (first R rows of P, first R columns of L). Position 0 is not
/// written.
template <int R, typename Model, typename Data, typename IndexVector, typename Matrix6Vector>
void delassusConstraintLists(const Model& model, const Data& data, const IndexVector& s, Matrix6Vector& P,
                             Matrix6Vector& L) {
  const std::size_t n = s.size();
  for (std::size_t k = n - 1; k >= 1; --k) {
    delassusRespond(model, data, s[k], P[k].template topRows<R>(), L[k].template leftCols<R>());
    if (k >= 2) delassusPropagate(model, data, s[k], P[k].template topRows<R>(), P[k - 1].template topRows<R>());
  }
  for (std::size_t k = 2; k < n; ++k)
    delassusAccumulate(model, data, s[k], L[k - 1].template leftCols<R>(), L[k].template leftCols<R>());
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
void computeDelassusMatrix(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
                           const Eigen::MatrixBase<ConfigVectorType>& q,
                           const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
                           std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
                           const Eigen::MatrixBase<MatrixType>& delassus_, const Scalar mu) {
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  MatrixType& delassus = const_cast<MatrixType&>(delassus_.derived());

  const bool two_body = internal::checkDelassusArguments(model, data, q, contact_models, contact_datas, delassus, mu);

  internal::delassusForwardPass(model, data, q);
  for (std::size_t c = 0; c < contact_models.size(); ++c)
    contact_models[c].updatePlacements(model, data, contact_datas[c]);
  // The damping inertias stand for mu (I + mu G)^-1 only when each constraint moves a single body; with a
  // two-body constraint the damped form is taken from the undamped matrix below.
  const bool damp_by_inertia = mu > Scalar(0) && !two_body;
  if (damp_by_inertia) {
    for (std::size_t c = 0; c < contact_models.size(); ++c)
      internal::addConstraintInertia(contact_models[c], contact_datas[c], mu, data.oYaba);
  }
  internal::delassusBackwardPass(model, data);
  if (contact_models.empty()) return;

  // Each moving body of a constraint (a side) carries its lists down its chain: P[k], the rows' map of world
  // motions seen from position k, and L[k], the motion of the body at position k per unit row force. The block
  // of constraints a and b is P_a[k] L_b[k] summed over their sides (with their signs), k the position of the
  // deepest common ancestor of the two sides' joints (none but the universe: no coupling). k depends on the
  // bodies only, so the blocks of all the sides on two bodies come from one product: the rows P[k] of the sides
  // on one body stacked, times the columns L[k] of the sides on the other. Those products fill a matrix of the
  // sides grouped by body, from which each block of the result is then read.
  typedef internal::DelassusSide<Scalar, Options> Side;
  typedef typename Side::Matrix6Vector Matrix6Vector;
  std::vector<Matrix6Vector> lambdas2(two_body ? contact_models.size() : 0);
  std::vector<Side> sides;
  sides.reserve(2 * contact_models.size());
  auto& body_of = data.workIntList_0;  // (njoints) a joint's body, -1 when no constraint moves it
  auto& bodies = data.workIntList_1;   // the joint of each body
  body_of.assign(std::size_t(model.njoints), -1);
  bodies.clear();
  for (std::size_t c = 0; c < contact_models.size(); ++c) {
    const auto& cm = contact_models[c];
    auto& cd = contact_datas[c];
    const int m = cm.size();
    if (m == 0) continue;
    const bool local = cm.reference_frame == LOCAL;
    const Matrix3 Rt = local ? Matrix3(cd.oMc1.rotation().transpose()) : Matrix3(Matrix3::Identity());
    const Vector3& p1 = cd.oMc1.translation();
    // A frame constraint compares both bodies at frame 1's origin; a point constraint at each frame's origin.
    const Vector3& p2 = cm.type == CONTACT_6D ? p1 : cd.oMc2.translation();
    auto add = [&](JointIndex j, Scalar sign, Matrix6Vector& P, Matrix6Vector& L, const Vector3& p) {
      if (body_of[j] < 0) {
        body_of[j] = int(bodies.size());
        bodies.push_back(int(j));
      }
      const auto& s = model.supports[j];
      P[s.size() - 1] = internal::delassusRowMap<Matrix6>(Rt, p, m);
      internal::withConstraintRows(m, [&](auto rows_c) {
        internal::delassusConstraintLists<decltype(rows_c)::value>(model, data, s, P, L);
      });
      sides.push_back(Side{c, body_of[j], m, sign, &P, &L, 0});
    };
    if (cm.joint1_id != 0) add(cm.joint1_id, Scalar(1), cd.extended_motion_propagators_joint1, cd.lambdas_joint1, p1);
    if (cm.joint2_id != 0) {
      lambdas2[c].assign(model.supports[cm.joint2_id].size(), Matrix6::Zero());
      add(cm.joint2_id, Scalar(-1), cd.extended_motion_propagators_joint2, lambdas2[c], p2);
    }
  }
  // The sides grouped by body: body b's rows start at first[b], its sides are order[side_begin[b] ...
  // side_begin[b + 1] - 1], each side's rows at its slot.
  const std::size_t nb = bodies.size();
  auto& first = data.workIntList_2;  // (nb + 1) rows, (nb + 1) sides, (nb) cursors, then the sides in order
  first.assign(3 * nb + 2 + sides.size(), 0);
  int* const side_begin = first.data() + nb + 1;
  int* const cursor = side_begin + nb + 1;
  int* const order = cursor + nb;
  for (const Side& side : sides) {
    first[std::size_t(side.body) + 1] += side.rows;
    ++side_begin[side.body + 1];
  }
  for (std::size_t b = 0; b < nb; ++b) {
    first[b + 1] += first[b];
    side_begin[b + 1] += side_begin[b];
    cursor[b] = first[b];
  }
  for (std::size_t u = 0; u < sides.size(); ++u) {
    Side& side = sides[u];
    side.slot = cursor[side.body];
    cursor[side.body] += side.rows;
  }
  for (std::size_t b = 0; b < nb; ++b) cursor[b] = side_begin[b];
  for (std::size_t u = 0; u < sides.size(); ++u) order[cursor[sides[u].body]++] = int(u);

  if (data.workMatrixList_0.size() < 3) data.workMatrixList_0.resize(3);
  auto& grouped = data.workMatrixList_0[0];  // the sides' blocks, for the bodies a <= b in that order
  auto& Pk = data.workMatrixList_0[1];       // the rows P[k] of the sides on body a, stacked
  auto& Lk = data.workMatrixList_0[2];       // the columns L[k] of the sides on body b, side by side
  const Eigen::Index total_rows = first[nb];
  grouped.resize(total_rows, total_rows);
  for (std::size_t a = 0; a < nb; ++a)
    for (std::size_t b = a; b < nb; ++b) {
      auto out = grouped.block(first[a], first[b], first[a + 1] - first[a], first[b + 1] - first[b]);
      const int k = int(internal::commonAncestorPosition(model.supports[std::size_t(bodies[a])],
                                                         model.supports[std::size_t(bodies[b])]));
      if (k == 0) {
        out.setZero();
        continue;
      }
      if (out.rows() * out.cols() <= 144) {
        // A few sides (say two points on each body): one fixed-size product per pair of sides, which a product
        // of such small stacks of dynamic size takes longer to set up than to run.
        for (int v = side_begin[a]; v < side_begin[a + 1]; ++v) {
          const Side& x = sides[std::size_t(order[v])];
          for (int w = side_begin[b]; w < side_begin[b + 1]; ++w) {
            const Side& y = sides[std::size_t(order[w])];
            internal::withConstraintRows(x.rows, [&](auto rows_x) {
              internal::withConstraintRows(y.rows, [&](auto rows_y) {
                enum { R = decltype(rows_x)::value, C = decltype(rows_y)::value };
                out.template block<R, C>(x.slot - first[a], y.slot - first[b]).noalias() =
                    (x.sign * y.sign) * ((*x.P)[k].template topRows<R>() * (*y.L)[k].template leftCols<C>());
              });
            });
          }
        }
        continue;
      }
      Pk.resize(out.rows(), 6);
      Lk.resize(6, out.cols());
      for (int v = side_begin[a]; v < side_begin[a + 1]; ++v) {
        const Side& side = sides[std::size_t(order[v])];
        Pk.middleRows(side.slot - first[a], side.rows) = side.sign * (*side.P)[k].topRows(side.rows);
      }
      for (int v = side_begin[b]; v < side_begin[b + 1]; ++v) {
        const Side& side = sides[std::size_t(order[v])];
        Lk.middleCols(side.slot - first[b], side.rows) = side.sign * (*side.L)[k].leftCols(side.rows);
      }
      out.noalias() = Pk * Lk;
    }

  // Each block of the result from its sides' blocks (those of the bodies a <= b as they are, the others
  // transposed), written above the diagonal blocks and, transposed, below them. Sides come in the
  // constraints' order. With two-body constraints a block sums several sides' blocks, and the lower part is
  // mirrored at the end; a constraint with rows but no moving body has zero rows and columns.
  std::vector<Eigen::Index> offset(contact_models.size() + 1, 0);
  for (std::size_t c = 0; c < contact_models.size(); ++c) offset[c + 1] = offset[c] + contact_models[c].size();
  const bool one_side_each = !two_body;
  if (two_body) delassus.setZero();
  for (std::size_t c = 0; c < contact_models.size(); ++c)
    if (one_side_each && contact_models[c].size() > 0 && contact_models[c].joint1_id == 0) {
      delassus.middleRows(offset[c], contact_models[c].size()).setZero();
      delassus.middleCols(offset[c], contact_models[c].size()).setZero();
    }
  for (std::size_t j = 0; j < sides.size(); ++j) {
    const Side& y = sides[j];
    const Eigen::Index col = offset[y.constraint];
    internal::withConstraintRows(y.rows, [&](auto cols_y) {
      enum { C = decltype(cols_y)::value };
      for (std::size_t i = 0; i <= j; ++i) {
        const Side& x = sides[i];
        const Eigen::Index row = offset[x.constraint];
        internal::withConstraintRows(x.rows, [&](auto rows_x) {
          enum { R = decltype(rows_x)::value };
          const Eigen::Matrix<Scalar, R, C, Options> block =
              x.body <= y.body ? Eigen::Matrix<Scalar, R, C, Options>(grouped.template block<R, C>(x.slot, y.slot))
                               : Eigen::Matrix<Scalar, R, C, Options>(
                                     grouped.template block<C, R>(y.slot, x.slot).transpose());
          if (one_side_each) {
            delassus.template block<R, C>(row, col) = block;
            if (i < j) delassus.template block<C, R>(col, row) = block.transpose();
          } else if (x.constraint < y.constraint || i == j) {
            delassus.template block<R, C>(row, col) += block;
          } else if constexpr (R == C) {
            // Two sides of one constraint: both orders of the pair.
            delassus.template block<R, C>(row, col) += block + block.transpose();
          }
        });
      }
    });
  }
  if (two_body) delassus.template triangularView<Eigen::StrictlyLower>() = delassus.transpose();

  if (mu > Scalar(0) && two_body) {
    typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixX;
    const MatrixX G = delassus;
    MatrixX K = mu * G;
    K.diagonal().array() += Scalar(1);
    // G (I + mu G)^-1 = (I + mu G)^-1 G, as both are functions of G.
    const MatrixX damped = K.partialPivLu().solve(G);
    delassus = Scalar(0.5) * (damped + damped.transpose());
  }
}

template <typename Scalar, int Options, template <typename, int> class JC, typename ConfigVectorType,
          class ModelAllocator, class DataAllocator, typename MatrixType>
void computeDampedDelassusMatrixInverse(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    const Eigen::MatrixBase<MatrixType>& result_, const Scalar mu, const bool scaled,
    const bool use_branch_algorithm) {
  MatrixType& result = const_cast<MatrixType&>(result_.derived());
  if (!(mu >= Scalar(1e-12))) throw std::invalid_argument("mu is too small.");
  // (G + mu I)^-1 = m (I - m X) with m = 1 / mu and X = G (I + m G)^-1, the Delassus matrix damped by m.
  const Scalar m = Scalar(1) / mu;
  if (use_branch_algorithm && internal::allConstraintsOnOneBody(contact_models)) {
    computeBranchDelassusMatrix(model, data, q, contact_models, contact_datas, result, m);
    result.template triangularView<Eigen::StrictlyLower>() = result.transpose();
  } else {
    computeDelassusMatrix(model, data, q, contact_models, contact_datas, result, m);
  }
  result *= -m;
  result.diagonal().array() += Scalar(1);
  if (!scaled) result *= m;
}

}  // namespace velkor

#include "velkor/algorithm/delassus-branch.hxx"
