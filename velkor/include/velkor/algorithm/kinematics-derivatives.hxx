/*
 * Computes how joint, point and centre-of-mass motion change with q, v and a. The joints are first
 * evaluated, which fills their transforms and axes; one pass from the root outwards then writes J,
 * dVdq, dJ, dAdv and, when an acceleration is given, dAdq into the data workspace. The getters
 * read those world-frame columns along a joint's support and re-express them in the requested
 * frame, so they need that pass to have run on the same data. The centre-of-mass function reruns
 * the pass without acceleration, then sums masses and momenta from the leaves back to the root.
 */
#pragma once
// Definitions of the kinematic derivatives declared in kinematics-derivatives.hpp.

#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

// Lets derivativeJointColumns pick the composite branch at compile time. The match is on the plain
// type: a const or reference type would fall back to this false case, so pass the type as deduced
// from a const JM& parameter.
template <typename JM>
struct IsCompositeJoint : std::false_type {};
template <typename S, int O, template <typename, int> class JC>
struct IsCompositeJoint<JointModelCompositeTpl<S, O, JC>> : std::true_type {};

/// Spatial products on 6-vectors (linear part first): the motion cross product a x b and the dual one a x* f.
template <typename V1, typename V2>
VELKOR_ALWAYS_INLINE Eigen::Matrix<typename V1::Scalar, 6, 1> motionCrossMotion(const Eigen::MatrixBase<V1>& a,
                                                                   const Eigen::MatrixBase<V2>& b) {
  Eigen::Matrix<typename V1::Scalar, 6, 1> r;
  const auto av = a.template head<3>(), aw = a.template tail<3>();
  const auto bv = b.template head<3>(), bw = b.template tail<3>();
  // With a turning at 1 about z and b sliding at 1 along x, aw x bv = (0,0,1) x (1,0,0) = (0,1,0):
  // the slide direction itself turns towards y.
  r.template head<3>() = aw.cross(bv) + av.cross(bw);
  r.template tail<3>() = aw.cross(bw);
  return r;
}
// The dual product satisfies b . (a x* f) = -(a x b) . f for any motion b, which fixes its signs.
// The force part comes first and the moment part second, matching the linear-first order of
// motions.
template <typename V1, typename V2>
VELKOR_ALWAYS_INLINE Eigen::Matrix<typename V1::Scalar, 6, 1> motionCrossForce(const Eigen::MatrixBase<V1>& a,
                                                                  const Eigen::MatrixBase<V2>& f) {
  Eigen::Matrix<typename V1::Scalar, 6, 1> r;
  const auto av = a.template head<3>(), aw = a.template tail<3>();
  const auto fl = f.template head<3>(), fa = f.template tail<3>();
  r.template head<3>() = aw.cross(fl);
  r.template tail<3>() = av.cross(fl) + aw.cross(fa);
  return r;
}

/// r = a x b for two motions (6 coefficients each, linear part first), coefficient by coefficient.
template <typename S>
VELKOR_ALWAYS_INLINE void motionCross(const S* a, const S* b, S* r) {
  // The result is stored while the inputs are still being read, so r must not overlap a or b; r[0]
  // is written before b[0] is used on the next line. The callers in this document pass separate
  // local arrays.
  r[0] = a[4] * b[2] - a[5] * b[1] + a[1] * b[5] - a[2] * b[4];
  r[1] = a[5] * b[0] - a[3] * b[2] + a[2] * b[3] - a[0] * b[5];
  r[2] = a[3] * b[1] - a[4] * b[0] + a[0] * b[4] - a[1] * b[3];
  r[3] = a[4] * b[5] - a[5] * b[4];
  r[4] = a[5] * b[3] - a[3] * b[5];
  r[5] = a[3] * b[4] - a[4] * b[3];
}

/// Columns [col, col + n) fixed in one body: the frame before them moves with (vf, af) on entry, their body
/// with (vf, af) on exit.
/// With `g` (the gravity as a 6-vector, and `a` given), dFdq of each column also starts as dAdq - g x J: the force
/// pass of the dynamics derivatives takes it from there.
/// Every term is formed in scalars and stored once: built of fixed-size Eigen temporaries, the cross products
/// went through single coefficients in memory that the following vector operations read back whole, each read
/// waiting on the stores before it.
template <typename Data, typename V>
VELKOR_ALWAYS_INLINE void derivativeColumnGroup(Data& data, const int col, const int n, const V& v,
                                  const typename DerivativeOutputs<typename Data::Scalar, Data::Options>::ConstVector* a,
                                  const Eigen::Matrix<typename Data::Scalar, 6, 1>* g,
                                  Eigen::Matrix<typename Data::Scalar, 6, 1>& vf,
                                  Eigen::Matrix<typename Data::Scalar, 6, 1>& af) {
  typedef typename Data::Scalar S;
  static_assert(!Data::Matrix6x::IsRowMajor, "each column of J and of its derivatives is six contiguous scalars");
  S vin[6], vout[6], acc[6];
  // vin stays at the entry velocity throughout, vout grows by one column at a time, and acc keeps
  // the entry acceleration until the second loop, so the first loop can use both entry values for
  // any column of the group.
  for (int r = 0; r < 6; ++r) vin[r] = vout[r] = vf[r], acc[r] = af[r];
  for (int c = col; c < col + n; ++c) {
    const S* Jc = &data.J.coeffRef(0, c);
    S dV[6];
    // dVdq takes the velocity before the joint, because moving q of this column turns it relative
    // to what lies ahead of it in the chain. Using vout here would mix in the group's own
    // velocity.
    motionCross(vin, Jc, dV);
    S* dVout = &data.dVdq.coeffRef(0, c);
    for (int r = 0; r < 6; ++r) dVout[r] = dV[r];
    if (a) {
      S dA[6], t[6];
      motionCross(acc, Jc, dA);
      // The acceleration column is acc x J + vin x (vin x J), so the dVdq column just computed is
      // reused as the inner product.
      motionCross(vin, dV, t);
      S* dAout = &data.dAdq.coeffRef(0, c);
      // The sum is kept in dA as well as stored, since the gravity variant below starts from the
      // completed value.
      for (int r = 0; r < 6; ++r) dAout[r] = dA[r] += t[r];
      if (g) {
        // The product is linear in its first argument, so subtracting g x J is the same as using
        // acc - g in place of acc. The reuse of t is fine because its former content is already
        // added to dA.
        motionCross(g->data(), Jc, t);
        S* dFout = &data.dFdq.coeffRef(0, c);
        for (int r = 0; r < 6; ++r) dFout[r] = dA[r] - t[r];
      }
    }
    const S vc = v[c];
    for (int r = 0; r < 6; ++r) vout[r] += Jc[r] * vc;
  }
  // This needs a second loop because the columns are fixed in the body after the group and so move
  // with the complete vout. For a group of three columns, the first dJ must already include the
  // velocity of the third.
  for (int c = col; c < col + n; ++c) {
    const S* Jc = &data.J.coeffRef(0, c);
    const S* dV = &data.dVdq.coeffRef(0, c);
    S dJ[6];
    motionCross(vout, Jc, dJ);
    S* dJout = &data.dJ.coeffRef(0, c);
    S* dAv = &data.dAdv.coeffRef(0, c);
    for (int r = 0; r < 6; ++r) {
      dJout[r] = dJ[r];
      // dAdv adds the rate of the column to its dVdq. For a group of one column, vout differs from
      // vin by a multiple of J, and J x J is zero, so dJ equals dVdq and dAdv is twice dVdq.
      dAv[r] = dJ[r] + dV[r];
    }
    if (a) {
      const S ac = (*a)[c], vc = v[c];
      // The joint's acceleration contribution is J * a + dJ * v. It is added here rather than in
      // the first loop so that dAdq above sees the acceleration before the whole group.
      for (int r = 0; r < 6; ++r) acc[r] += Jc[r] * ac + dJ[r] * vc;
    }
  }
  // The updated pair is handed back so that the next group of the same chain, or the joint's own
  // body, continues from it. Without an acceleration af comes back unchanged.
  for (int r = 0; r < 6; ++r) vf[r] = vout[r], af[r] = acc[r];
}

/// The columns of one joint of a known kind, in the order of its chain of bodies.
template <typename JM, typename Data, typename V>
inline void derivativeJointColumns(const JM& jm, Data& data, const int col, const V& v,
                                   const typename DerivativeOutputs<typename Data::Scalar, Data::Options>::ConstVector* a,
                                   const Eigen::Matrix<typename Data::Scalar, 6, 1>* g,
                                   Eigen::Matrix<typename Data::Scalar, 6, 1>& vf,
                                   Eigen::Matrix<typename Data::Scalar, 6, 1>& af) {
  typedef typename Data::Scalar S;
  enum { O = Data::Options };
  // These joints are split into groups of one column because their axes do not share a body: the
  // second axis is carried by the first rotation alone. vf and af run through the calls, so column
  // k sees the velocity left by columns before it.
  if constexpr (std::is_same<JM, JointModelSphericalZYXTpl<S, O>>::value ||
                std::is_same<JM, JointModelUniversalTpl<S, O>>::value) {
    // A chain of one-axis rotations: each column is fixed in the body between two of them.
    for (int k = 0; k < jm.nv(); ++k) derivativeColumnGroup(data, col + k, 1, v, a, g, vf, af);
  } else if constexpr (IsMimicJoint<JM>::value) {
    // Refused before any pass runs.
  } else if constexpr (std::is_same<JM, typename Data::Model::JointModel>::value) {
    // The variant is unwrapped and the function entered again with the concrete type. The column
    // passed in is used, not the child's own index, so this also works for a variant nested in a
    // composite joint.
    boost::apply_visitor([&](const auto& child) { derivativeJointColumns(child, data, col, v, a, g, vf, af); },
                         jm.toVariant());
  } else if constexpr (IsCompositeJoint<JM>::value) {
    // m_idx_v holds the first column of the sub-joints, and subtracting its first entry makes it
    // relative to col. With entries 6, 7, 9 and col = 6, the sub-joints start at 6 + 0, 6 + 1 and
    // 6 + 3. They must be taken in chain order because vf and af accumulate.
    for (std::size_t s = 0; s < jm.joints.size(); ++s)
      derivativeJointColumns(jm.joints[s], data, col + jm.m_idx_v[s] - jm.m_idx_v[0], v, a, g, vf, af);
  } else {
    // Other kinds form one group: their columns share the joint's body, so a single velocity after
    // the joint holds for them together.
    derivativeColumnGroup(data, col, jm.nv(), v, a, g, vf, af);
  }
}

// Handles one joint of the outward pass: it places the body, writes its columns of J and carries
// velocity and acceleration across the joint. It reads oMi, ov and oa of the parent, so the parent
// must have been visited before, with entry 0 set up for the world.
template <typename Model, typename Data>
struct DerivativeForwardStep {
  typedef typename DerivativeOutputs<typename Data::Scalar, Data::Options>::ConstVector ConstVector;
  const Model& model;
  Data& data;
  const ConstVector& v;
  // Null asks for a velocity-only pass: dAdq, dFdq, oa and oa_gf are then left as they were, while
  // dAdv is still written because it does not depend on the acceleration.
  const ConstVector* a;
  /// liMi, oMi and J already hold this configuration's values (an earlier world pass wrote them).
  bool placementsKnown = false;
  /// The gravity (6-vector) when dFdq is to start as dAdq - g x J, null otherwise.
  const Eigen::Matrix<typename Data::Scalar, 6, 1>* gravity = nullptr;

  template <typename JM, typename JD>
  VELKOR_ALWAYS_INLINE void operator()(const JM& jm, JD& jd) const {
    typedef typename Data::Scalar S;
    typedef Eigen::Matrix<S, 6, 1> Vector6;
    typedef Eigen::Matrix<S, 3, 1> Vector3;
    if constexpr (!IsMimicJoint<JM>::value) {
      const JointIndex i = jm.id();
      const JointIndex parent = model.parents[i];
      const int col = jm.idx_v();
      if (!placementsKnown) {
        motion_ops::composeJointPlacement(model.jointPlacements[i], jd.M, data.liMi[i]);
        // A joint attached to the world copies its local placement, which gives the same result as
        // a product with the identity at entry 0.
        if (parent > 0)
          motion_ops::composePlacements(data.oMi[parent], data.liMi[i], data.oMi[i]);
        else
          data.oMi[i] = data.liMi[i];
        const auto& oMi = data.oMi[i];
        const auto& R = oMi.rotation();
        const Vector3& p = oMi.translation();
        const auto Sm = jd.S.matrix();
        for (int k = 0; k < jm.nv(); ++k) {
          // The columns of S are in the joint's body frame. R turns them to the world axes and p x
          // w moves the linear part to the world origin. For an axis w = (0,0,1) through p =
          // (1,0,0) this gives p x w = (0,-1,0), the velocity of a body point passing the origin.
          const Vector3 w = R * Sm.col(k).template tail<3>();
          auto Jk = data.J.col(col + k);
          Jk.template tail<3>() = w;
          Jk.template head<3>() = R * Sm.col(k).template head<3>() + p.cross(w);
        }
      }
      // These are copies on purpose: the column groups update vf and af in place, and the parent's
      // entries must stay intact for its other children.
      Vector6 vf = data.ov[parent].toVector(), af = data.oa[parent].toVector();
      derivativeJointColumns(jm, data, col, v, a, gravity, vf, af);
      data.ov[i].toVector() = vf;
      if (a) {
        data.oa[i].toVector() = af;
        // oa_gf is the acceleration with gravity taken off, so a body at rest has -gravity here
        // while its oa is zero.
        data.oa_gf[i].toVector() = af - model.gravity.toVector();
      }
    }
  }
};

// Collects the joint velocities stored in the joint data into one vector of size nv, with each
// joint's part placed at its idx_v.
template <typename Data>
struct GatherJointVelocity {
  typename Data::VectorXs& out;
  template <typename JM, typename JD>
  void operator()(const JM& jm, JD& jd) const {
    if constexpr (!IsMimicJoint<JM>::value) out.segment(jm.idx_v(), jm.nv()) = jd.joint_v;
  }
};

// Runs a joint's own calc with q and v, which refreshes the transform, the axes S and the joint
// velocity that the later passes take from the joint data.
template <typename Model, typename CV, typename TV>
struct CalcFirstOrderStep {
  const CV& q;
  const TV& v;
  template <typename JM, typename JD>
  void operator()(const JM& jm, JD& jd) const {
    if constexpr (!IsMimicJoint<JM>::value) jm.calc(jd, q, v);
  }
};

// Guards the passes, which index these arrays without further checks. Mimic joints are refused
// here, which is why the steps above can skip them silently. Sizes alone are compared: the check
// does not tell whether an earlier pass has filled the data.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void checkDerivativeWorkspace(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                              const DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  if (!model.mimicking_joints.empty())
    throw std::invalid_argument("The derivative algorithms do not support models with mimic joints.");
  const std::size_t n = std::size_t(model.njoints);
  const auto nv = model.nv;
  // Arrays indexed by joint have njoints entries, counting the world as entry 0, and matrices
  // indexed by column have nv columns. An arm of six one-axis joints has njoints = 7 and nv = 6.
  if (data.joints.size() != n || data.liMi.size() != n || data.oMi.size() != n || data.v.size() != n ||
      data.a.size() != n || data.ov.size() != n || data.oa.size() != n || data.oa_gf.size() != n ||
      data.oh.size() != n || data.of.size() != n || data.oinertias.size() != n || data.oYcrb.size() != n ||
      data.B.size() != n || data.com.size() != n || data.vcom.size() != n ||
      data.mass.size() != n || data.J.cols() != nv || data.dJ.cols() != nv || data.dVdq.cols() != nv ||
      data.dAdq.cols() != nv || data.dAdv.cols() != nv || data.dFdq.cols() != nv || data.dFdv.cols() != nv ||
      data.dFda.cols() != nv || data.SDinv.cols() != nv || data.UDinv.cols() != nv || data.IS.cols() != nv ||
      data.dHdq.cols() != nv || data.Ag.cols() != nv || data.M.rows() != nv ||
      data.M.cols() != nv || data.Minv.rows() != nv || data.Minv.cols() != nv || data.dtau_dq.rows() != nv ||
      data.dtau_dq.cols() != nv || data.dtau_dv.rows() != nv || data.dtau_dv.cols() != nv ||
      data.ddq_dq.rows() != nv || data.ddq_dq.cols() != nv || data.ddq_dv.rows() != nv ||
      data.ddq_dv.cols() != nv || data.ddq_dtau.rows() != nv || data.ddq_dtau.cols() != nv ||
      data.tau.size() != nv || data.ddq.size() != nv || data.workVector.size() != nv ||
      data.parents_fromRow.size() != std::size_t(nv) || data.nvSubtree.size() != n ||
      data.nvSubtree_fromRow.size() != std::size_t(nv))
    throw std::invalid_argument("The data is not a workspace of this model (its sizes differ from the model's).");
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void checkJointIndex(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const JointIndex joint_id) {
  // Index 0, the world, is accepted; its partials come out as zero columns because it has no
  // support. With njoints = 7 the accepted indices are 0 to 6.
  if (joint_id >= JointIndex(model.njoints)) {
    std::ostringstream ss;
    ss << "joint index " << joint_id << " is out of range: the model has joints 0 to " << model.njoints - 1;
    throw std::out_of_range(ss.str());
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void calcJointsFirstOrder(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const typename DerivativeOutputs<Scalar, Options>::ConstVector& q,
                          const typename DerivativeOutputs<Scalar, Options>::ConstVector& v) {
  typedef typename DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  CalcFirstOrderStep<ModelTpl<Scalar, Options, JointCollectionTpl>, ConstVector, ConstVector> step{q, v};
  // The loop starts at 1 because entry 0 is the world. The order does not matter here, since a
  // joint's calc takes q and v and no result of its parent.
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass(model.joints[i], data.joints[i], step);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void kinematicDerivativePass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                             DataTpl<Scalar, Options, JointCollectionTpl>& data,
                             const typename DerivativeOutputs<Scalar, Options>::ConstVector& v,
                             const typename DerivativeOutputs<Scalar, Options>::ConstVector* a,
                             const bool placementsKnown, const bool forceColumns) {
  typedef ModelTpl<Scalar, Options, JointCollectionTpl> Model;
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  // Entry 0 is the starting point of the recursion: joints attached to the world read their parent
  // velocity and acceleration from it, so it is reset before the loop.
  data.oMi[0].setIdentity();
  data.ov[0].setZero();
  if (a) {
    data.oa[0].setZero();
    data.oa_gf[0] = -model.gravity;
  }
  const Eigen::Matrix<Scalar, 6, 1> g = model.gravity.toVector();
  // The step keeps the address of g, a local that outlives the loop below. Without an acceleration
  // the gravity pointer stays null even if forceColumns is set, since dFdq is built from dAdq.
  DerivativeForwardStep<Model, Data> step{model, data, v, a, placementsKnown, forceColumns && a ? &g : nullptr};
  runWidestPasses([&](auto wide) {
    enum { W = decltype(wide)::value };
    // The increasing order makes a parent's results ready before its children read them, which
    // relies on parents having lower indices than their children. The width W is a compile-time
    // constant taken from the type of the argument.
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i)
      visitJointPass<W>(model.joints[i], data.joints[i], step);
  });
}

/// Writes the columns of one derivative expressed in `rf` at oMf: `world` is the world-frame partial, `X` the
/// world motion being differentiated and `moving` whether the partial is taken with respect to q (the frame
/// then moves with the column Jc).
template <typename S, int O>
inline Eigen::Matrix<S, 6, 1> expressPartial(const SE3Tpl<S, O>& oMf, const ReferenceFrame rf,
                                             const Eigen::Matrix<S, 6, 1>& world, const Eigen::Matrix<S, 6, 1>& X,
                                             const Eigen::Matrix<S, 6, 1>* Jc) {
  typedef Eigen::Matrix<S, 6, 1> Vector6;
  typedef Eigen::Matrix<S, 3, 1> Vector3;
  if (rf == WORLD) return world;
  // LOCAL: oMf^-1 (world - Jc x X): the frame turns with the column.
  Vector6 rel = world;
  // Differentiating oMf^-1 X gives oMf^-1 (dX - Jc x X), the second term coming from the frame's
  // own motion. For a partial with respect to v or a the frame stands still, so Jc is null and the
  // term drops out.
  if (Jc) rel -= motionCrossMotion(*Jc, X);
  const auto& R = oMf.rotation();
  const Vector3& p = oMf.translation();
  const Vector3 ang = rel.template tail<3>();
  // Moves the reference point from the world origin to the frame origin p: the velocity there is
  // lin + ang x p, written as lin - p x ang.
  const Vector3 lin = rel.template head<3>() - p.cross(ang);
  Vector6 res;
  if (rf == LOCAL_WORLD_ALIGNED) {
    // The local partial turned to the world axes, plus the turn of the axes themselves.
    res.template head<3>() = lin;
    res.template tail<3>() = ang;
    // The aligned value is R times the local one, so its derivative has the extra part w x (R
    // times the local value). Xlin and Xang are exactly that value, already taken at p.
    if (Jc) {
      const Vector3 w = Jc->template tail<3>();
      const Vector3 Xang = X.template tail<3>();
      const Vector3 Xlin = X.template head<3>() - p.cross(Xang);
      res.template head<3>() += w.cross(Xlin);
      res.template tail<3>() += w.cross(Xang);
    }
    return res;
  }
  res.template head<3>().noalias() = R.transpose() * lin;
  res.template tail<3>().noalias() = R.transpose() * ang;
  return res;
}

/// The motion `X` (world frame, at the world origin) expressed in `rf` at oMf.
template <typename S, int O>
inline Eigen::Matrix<S, 6, 1> expressMotion(const SE3Tpl<S, O>& oMf, const ReferenceFrame rf,
                                            const Eigen::Matrix<S, 6, 1>& X) {
  // With no column the function reduces to a plain change of frame, so X serves as the partial and
  // the second X is not used.
  return expressPartial<S, O>(oMf, rf, X, X, nullptr);
}

/// Calls sink(c, v_dq, v_dv, a_dq, a_dv, a_da) with the five partials (6-vectors, expressed in `rf` at oMf) of
/// every column c on the support of joint `joint_id`, from the last column to the first; the acceleration
/// partials are computed only `withAcceleration` (zero otherwise).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Sink>
void forEachMotionPartial(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                          const SE3Tpl<Scalar, Options>& oMf, const ReferenceFrame rf, const bool withAcceleration,
                          Sink&& sink) {
  typedef Eigen::Matrix<Scalar, 6, 1> Vector6;
  // The world has no columns, so the sink is not called and the caller's zeros stand.
  if (joint_id == 0) return;
  const Vector6 ov = data.ov[joint_id].toVector();
  const Vector6 oa = data.oa[joint_id].toVector();
  const Vector6 zero = Vector6::Zero();
  const int last = model.joints[joint_id].idx_v() + model.joints[joint_id].nv() - 1;
  // parents_fromRow leads from a column to the previous one on the path to the root and ends with
  // a negative value. With a base on columns 0 to 5, one leg on 6 and 7 and another on 8 and 9,
  // the walk from 9 goes 9, 8, 5, ..., 0 and misses 6 and 7.
  for (int c = last; c >= 0; c = data.parents_fromRow[c]) {
    const Vector6 Jc = data.J.col(c);
    const Vector6 dVdq = data.dVdq.col(c);
    // The stored dVdq is parent velocity x J; subtracting ov x J leaves the partial with the world
    // frame held fixed. In LOCAL the correction -J x ov cancels that term again, and the result is
    // dVdq moved to the frame.
    const Vector6 v_dq = expressPartial(oMf, rf, Vector6(dVdq - motionCrossMotion(ov, Jc)), ov, &Jc);
    const Vector6 v_dv = expressPartial<Scalar, Options>(oMf, rf, Jc, ov, nullptr);
    if (withAcceleration) {
      // The same step for the acceleration: oa x J is the part that LOCAL later cancels, while ov
      // x dVdq remains, as it comes from the velocity of the body itself.
      const Vector6 wq = data.dAdq.col(c) - motionCrossMotion(oa, Jc) - motionCrossMotion(ov, dVdq);
      const Vector6 wv = data.dAdv.col(c) - motionCrossMotion(ov, Jc);
      // The last argument repeats v_dv because the acceleration depends on a through the same
      // column of J as the velocity does on v.
      sink(c, v_dq, v_dv, expressPartial(oMf, rf, wq, oa, &Jc), expressPartial<Scalar, Options>(oMf, rf, wv, oa, nullptr),
           v_dv);
    } else {
      sink(c, v_dq, v_dv, zero, zero, zero);
    }
  }
}

/// Checks that an output has nv columns.
template <typename Out>
inline void prepareOutput(Out& out, const int nv) {
  VELKOR_CHECK_ARGUMENT_SIZE(out.cols(), nv, "The output matrix does not have model.nv columns");
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void frameMotionDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                            const SE3Tpl<Scalar, Options>& oMf, const ReferenceFrame rf,
                            typename DerivativeOutputs<Scalar, Options>::Matrix6x* v_dq,
                            typename DerivativeOutputs<Scalar, Options>::Matrix6x* v_dv,
                            typename DerivativeOutputs<Scalar, Options>::Matrix6x* a_dq,
                            typename DerivativeOutputs<Scalar, Options>::Matrix6x* a_dv,
                            typename DerivativeOutputs<Scalar, Options>::Matrix6x* a_da) {
  typedef Eigen::Matrix<Scalar, 6, 1> Vector6;
  checkReferenceFrame(rf);
  // Null outputs are skipped. Widths are checked for the whole set before the next loop clears
  // anything, and clearing is needed because the walk visits the support columns alone and leaves
  // the others at zero.
  for (auto* out : {v_dq, v_dv, a_dq, a_dv, a_da})
    if (out) prepareOutput(*out, model.nv);
  for (auto* out : {v_dq, v_dv, a_dq, a_dv, a_da})
    if (out) out->setZero();
  // The acceleration partials are computed if at least one of them is requested, so a velocity
  // query does not need oa or dAdq to be current.
  forEachMotionPartial(model, data, joint_id, oMf, rf, a_dq || a_dv || a_da,
                       [&](int c, const Vector6& vq, const Vector6& vv, const Vector6& aq, const Vector6& av,
                           const Vector6& aa) {
                         if (v_dq) v_dq->col(c) = vq;
                         if (v_dv) v_dv->col(c) = vv;
                         if (a_dq) a_dq->col(c) = aq;
                         if (a_dv) a_dv->col(c) = av;
                         if (a_da) a_da->col(c) = aa;
                       });
}

/// The partials of a point's velocity and classic acceleration (3-row outputs, any may be null): those of the
/// point's frame oMf, in LOCAL or in the world axes (WORLD reads as LOCAL_WORLD_ALIGNED for a point).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void pointMotionDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                            const SE3Tpl<Scalar, Options>& placement, const ReferenceFrame rf,
                            typename DerivativeOutputs<Scalar, Options>::Matrix3x* v_dq,
                            typename DerivativeOutputs<Scalar, Options>::Matrix3x* v_dv,
                            typename DerivativeOutputs<Scalar, Options>::Matrix3x* a_dq,
                            typename DerivativeOutputs<Scalar, Options>::Matrix3x* a_dv,
                            typename DerivativeOutputs<Scalar, Options>::Matrix3x* a_da) {
  typedef Eigen::Matrix<Scalar, 6, 1> Vector6;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  checkDerivativeWorkspace(model, data);
  checkJointIndex(model, joint_id);
  checkReferenceFrame(rf);
  for (auto* out : {v_dq, v_dv, a_dq, a_dv, a_da})
    if (out) prepareOutput(*out, model.nv);
  for (auto* out : {v_dq, v_dv, a_dq, a_dv, a_da})
    if (out) out->setZero();
  const ReferenceFrame prf = rf == WORLD ? LOCAL_WORLD_ALIGNED : rf;
  // The placement is relative to the joint, so the point's frame is the joint's world placement
  // times it. The frame moves with the joint, which lets the joint's support columns serve for the
  // point too.
  const SE3Tpl<Scalar, Options> oMf = data.oMi[joint_id] * placement;
  const bool withAcceleration = a_dq || a_dv || a_da;
  // The classic acceleration a.linear + w x v.linear of the frame's motion (v, a) in prf.
  const Vector6 vf = expressMotion(oMf, prf, Vector6(data.ov[joint_id].toVector()));
  // For a point at (1,0,0) turning steadily about z at 2, w = (0,0,2) and vl = (0,2,0); w x vl =
  // (-4,0,0) is the centripetal part that the spatial acceleration lacks.
  const Vector3 vl = vf.template head<3>(), w = vf.template tail<3>();
  forEachMotionPartial(model, data, joint_id, oMf, prf, withAcceleration,
                       [&](int c, const Vector6& vq, const Vector6& vv, const Vector6& aq, const Vector6& av,
                           const Vector6& aa) {
                         if (v_dq) v_dq->col(c) = vq.template head<3>();
                         if (v_dv) v_dv->col(c) = vv.template head<3>();
                         // Product rule on a.linear + w x v.linear: the partial of w is crossed
                         // with vl, and w with the partial of vl. Both factors must be expressed
                         // in prf, the frame used for the partials.
                         if (a_dq)
                           a_dq->col(c) = aq.template head<3>() + vq.template tail<3>().cross(vl) +
                                          w.cross(vq.template head<3>());
                         if (a_dv)
                           a_dv->col(c) = av.template head<3>() + vv.template tail<3>().cross(vl) +
                                          w.cross(vv.template head<3>());
                         // Neither w nor vl depends on the joint accelerations, so the linear part
                         // is the full answer.
                         if (a_da) a_da->col(c) = aa.template head<3>();
                       });
}

}  // namespace internal

namespace impl {

// Fills the workspace that the getters below read. The vector sizes and the workspace are checked
// before anything is written, then the joints are evaluated ahead of the pass because it takes
// their transforms and axes from the joint data.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void computeForwardKinematicsDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                         DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                         const Eigen::MatrixBase<ConfigVectorType>& q,
                                         const Eigen::MatrixBase<TangentVectorType1>& v,
                                         const Eigen::MatrixBase<TangentVectorType2>& a) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "The acceleration vector is not of right size");
  internal::checkDerivativeWorkspace(model, data);
  const ConstVector qr(q.derived()), vr(v.derived()), ar(a.derived());
  internal::calcJointsFirstOrder(model, data, qr, vr);
  internal::kinematicDerivativePass(model, data, vr, &ar);
}

// Reads oMi, ov, J and dVdq without recomputing them, so the results belong to the configuration
// and velocity of the last pass over this data. Columns off the joint's support are zero.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getJointVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                                 const ReferenceFrame rf,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dv) {
  internal::checkDerivativeWorkspace(model, data);
  internal::checkJointIndex(model, joint_id);
  internal::frameMotionDerivatives(model, data, joint_id, data.oMi[joint_id], rf, &v_dq, &v_dv, nullptr, nullptr,
                                   nullptr);
}

// Needs a pass that was given an acceleration, since oa and dAdq are not updated otherwise. The
// partial of the velocity with respect to v is not returned separately because it equals a_da.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getJointAccelerationDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                     const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                     const JointIndex joint_id, const ReferenceFrame rf,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x v_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dq,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_dv,
                                     typename internal::DerivativeOutputs<Scalar, Options>::Matrix6x a_da) {
  internal::checkDerivativeWorkspace(model, data);
  internal::checkJointIndex(model, joint_id);
  internal::frameMotionDerivatives(model, data, joint_id, data.oMi[joint_id], rf, &v_dq, nullptr, &a_dq, &a_dv,
                                   &a_da);
}

// The joint index and the workspace are checked inside the shared function, before the joint's
// placement is read.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getPointVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                                 const SE3Tpl<Scalar, Options>& placement, const ReferenceFrame rf,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x v_dq,
                                 typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x v_dv) {
  internal::pointMotionDerivatives(model, data, joint_id, placement, rf, &v_dq, &v_dv, nullptr, nullptr, nullptr);
}

// Differentiates the acceleration of the point as seen along its path, including the w x v term,
// and not the linear part of the spatial acceleration. It needs a pass that was given an
// acceleration.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getPointClassicAccelerationDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                            const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                            const JointIndex joint_id, const SE3Tpl<Scalar, Options>& placement,
                                            const ReferenceFrame rf,
                                            typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x v_dq,
                                            typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x a_dq,
                                            typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x a_dv,
                                            typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x a_da) {
  internal::pointMotionDerivatives(model, data, joint_id, placement, rf, &v_dq, nullptr, &a_dq, &a_dv, &a_da);
}

}  // namespace impl

// Gives the partial with respect to q of the whole model's centre-of-mass velocity, in world axes.
// It takes q and v from the joint data, so the joints must have been evaluated with both
// beforehand. It also rewrites the pass results and mass, com and vcom in the data.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void getCenterOfMassVelocityDerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                        DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                        typename internal::DerivativeOutputs<Scalar, Options>::Matrix3x vcom_dq) {
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  internal::checkDerivativeWorkspace(model, data);
  internal::prepareOutput(vcom_dq, model.nv);
  vcom_dq.setZero();
  // The joint velocities that the last calc read, then the world terms from the stored joint data.
  internal::GatherJointVelocity<Data> gather{data.workVector};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i)
    internal::visitJointPass(model.joints[i], data.joints[i], gather);
  const ConstVector v(data.workVector);
  // The null acceleration leaves oa and dAdq untouched, but oMi, J, ov, dVdq, dJ and dAdv are
  // refreshed here.
  internal::kinematicDerivativePass(model, data, v, static_cast<const ConstVector*>(nullptr));
  // Subtree masses, first moments and linear momenta (world frame), leaves first.
  for (JointIndex i = 0; i < JointIndex(model.njoints); ++i) {
    data.mass[i] = Scalar(0);
    data.com[i].setZero();
    data.vcom[i].setZero();
  }
  // Decreasing order completes a joint's totals before they are added to its parent. Entry 0 ends
  // up with the totals of the whole model.
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i) {
    const auto& I = model.inertias[i];
    const Vector3 c = data.oMi[i].act(I.lever());
    const auto& ov = data.ov[i];
    data.mass[i] += I.mass();
    data.com[i] += I.mass() * c;
    // ov is the velocity at the world origin, so the centre at c moves with linear + angular x c;
    // times the mass this is the body's linear momentum.
    data.vcom[i] += I.mass() * (ov.linear() + ov.angular().cross(c));
    const JointIndex parent = model.parents[i];
    data.mass[parent] += data.mass[i];
    data.com[parent] += data.com[i];
    data.vcom[parent] += data.vcom[i];
  }
  const Scalar total = data.mass[0];
  // d(m vcom)/dq_k over the subtree of the column's joint j: the dual cross product of J_k with the subtree's
  // momentum (linear part: w_k x l_j) plus the subtree inertia times dVdq_k (linear part: m_j (u + w x c_j)).
  for (JointIndex j = 1; j < JointIndex(model.njoints); ++j) {
    const Scalar m = data.mass[j];
    // com still holds the first moment here, mass times position. A body of mass 2 at x = 1 with a
    // child of mass 1 at x = 4 gives 6 / 3 = 2. A subtree without mass uses zero, which avoids a
    // division by zero.
    const Vector3 c = m > Scalar(0) ? Vector3(data.com[j] / m) : Vector3::Zero();
    const int col = model.joints[j].idx_v();
    for (int k = col; k < col + model.joints[j].nv(); ++k) {
      const Vector3 w = data.J.col(k).template tail<3>();
      const Vector3 du = data.dVdq.col(k).template head<3>();
      const Vector3 dw = data.dVdq.col(k).template tail<3>();
      // For a mass of 3 at (1,0,0) on one joint turning about z at 2, the momentum is (0,6,0) and
      // dVdq is zero; w x l = (-6,0,0), and division by 3 gives (-2,0,0). The division uses the
      // total mass even for a column that moves a part of the model. A massless model keeps the
      // zeros set at the start.
      if (total > Scalar(0)) vcom_dq.col(k) = (w.cross(data.vcom[j]) + m * du + dw.cross(m * c)) / total;
    }
  }
  for (JointIndex i = 0; i < JointIndex(model.njoints); ++i) {
    // The sums become positions and velocities of the subtree centres last, because the loop above
    // needs first moments and momenta. Subtrees without mass keep their undivided sums.
    if (data.mass[i] > Scalar(0)) {
      data.com[i] /= data.mass[i];
      data.vcom[i] /= data.mass[i];
    }
  }
}

}  // namespace velkor
