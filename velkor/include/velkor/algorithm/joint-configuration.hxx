/*
 * Applies each configuration operation as one walk over the joints of a model. An entry point
 * checks its sizes, strips the const from its output, and passes a lambda to
 * forEachConfigurationGroup, which hands it each joint's group with the offsets of its segments.
 * The lambda cuts those segments out of the vectors or matrices and leaves the mathematics to the
 * group. Overloads that return a vector allocate it and call the writing overload. No state
 * survives a call except that of the random generator, which randomConfiguration advances.
 */
#pragma once
// Definitions of the configuration-space operations declared in joint-configuration.hpp.
// The operations on vectors but interpolate hand plain vectors to their instance for views
// (extras/vector-views.hpp), which is compiled anyway. interpolate and the Jacobian operations (dIntegrate,
// dIntegrateTransport, dDifference) keep a body of their own for plain vectors and matrices: routed through
// the view instance, interpolate on plain vectors ran about 1.3 times as long on the sample models.

#include <sstream>
#include <stdexcept>

#include "velkor/algorithm/extras/vector-views.hpp"
#include "velkor/macros.hpp"
#include "velkor/spatial/fwd.hpp"

namespace velkor {
namespace internal {

/// Out of line, so that the check inlined for every joint kind stays a compare and a branch.
[[noreturn]] inline __attribute__((noinline, cold)) void throwSegmentsOutsideModel(const std::size_t i) {
  // The index is the position in model.joints, the same number that squaredDistance shifts by one,
  // so the first joint of the walk is reported as 1 and not as 0.
  throw std::invalid_argument("The segments of joint " + std::to_string(i) +
                              " lie outside the configuration or tangent vector of the model.");
}

/// Calls op(joint index, group, idx_q, idx_v) for every group of every joint of the model, after checking
/// that the group's segments lie inside the model's configuration and tangent vectors (so that a model whose
/// joints disagree with nq or nv is refused rather than read out of bounds).
/// The walk is flattened (the variant's dispatch, the check and the operations of the entry points, whose
/// lambdas carry VELKOR_INLINE_ATTRIBUTE, all inlined into one function per operation): the unit instantiates
/// every operation for plain vectors and for views, and once its growth budget is spent the compiler left the
/// per-joint calls out of line in whichever instances came last (the views'), which made the speed of an
/// instance depend on its place in the unit.
template <typename S, int O, template <typename, int> class JC, typename Op>
inline VELKOR_FLATTEN void forEachConfigurationGroup(const ModelTpl<S, O, JC>& model, Op&& op) {
  // With zero or one entry in model.joints the loop body never runs, so every operation accepts
  // such a model and returns its starting value: a zero sum, true, or an untouched output.
  const std::size_t njoints = model.joints.size();
  for (std::size_t i = 1; i < njoints; ++i) {
    // One joint can lead to several calls with the same i (a composite joint, one per child group)
    // or to none (a mimic joint). An op must therefore accumulate per joint rather than assume a
    // single call for each index.
    forEachJointGroup(model.joints[i], [&](const auto& group, int iq, int iv) VELKOR_INLINE_ATTRIBUTE {
      // Both ends of both segments are tested, because Eigen's own range checks are assertions
      // that disappear with NDEBUG. For example, with model.nq = 7 a group of 4 coordinates at iq
      // = 4 would end at 8 and is refused, while at iq = 3 it ends exactly at 7 and passes.
      if (iq < 0 || iv < 0 || iq + group.nq() > model.nq || iv + group.nv() > model.nv)
        throwSegmentsOutsideModel(i);
      // The group arrives with its concrete type, so op must be a generic callable; it is
      // instantiated once per kind of group and can read the sizes NQ and NV at compile time.
      op(i, group, iq, iv);
    });
  }
}

/// Zeroes a matrix in one pass over its storage when its columns follow each other (a plain matrix, or a view
/// of a whole one): Eigen zeroes a view whose outer stride is only known at run time column by column.
template <typename M>
inline void setZeroStorage(const Eigen::MatrixBase<M>& m) {
  // Outputs are passed as const MatrixBase references so that temporaries such as blocks can bind
  // to them; out() gives back the writable derived object.
  M& x = liegroup::out(m);
  // The test is made at compile time because expressions without direct access have no data() or
  // strides, and the branch would not compile for them.
  if constexpr (bool(M::Flags & Eigen::DirectAccessBit)) {
    // Both conditions are needed. A whole 6 x 6 matrix has outer stride 6 and is cleared as one
    // run of 36 scalars. A 6 x 6 block inside a column-major matrix of 10 rows has outer stride
    // 10: a single run of 36 would overwrite entries outside the block and miss some inside it, so
    // it takes the general path. Using innerSize() keeps the test valid for row-major storage too.
    if (x.innerStride() == 1 && x.outerStride() == x.innerSize()) {
      Eigen::Map<Eigen::Matrix<typename M::Scalar, Eigen::Dynamic, 1>>(x.data(), x.size()).setZero();
      return;
    }
  }
  // General path for views with gaps between their columns or rows and for types without direct
  // access; Eigen then touches only the coefficients that belong to the view.
  x.setZero();
}

// Shared by the Jacobian operations, which call it before they write, so that a position other
// than the two arguments of integrate or difference is refused with the output unchanged.
inline void checkArgumentPosition(const ArgumentPosition arg) {
  VELKOR_CHECK_INPUT_ARGUMENT(arg == ARG0 || arg == ARG1);
}

}  // namespace internal

// Walks the groups and lets each one compute q exp(v) on its own segments. Since qout may be q
// itself, a group can receive the same memory as input and as output, so a group's integrate has
// to finish reading a coordinate before it overwrites it.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename ReturnType>
void integrate(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorType>& q,
               const Eigen::MatrixBase<TangentVectorType>& v, const Eigen::MatrixBase<ReturnType>& qout) {
  // If either input is a plain vector, both are turned into views and the call is made again. The
  // views must not count as plain vectors themselves, otherwise the instantiation would never end;
  // the second call then lands in the else branch. qout keeps its type, so each output type still
  // has its own instance.
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType>) {
    return integrate(model, internal::vectorView(q), internal::vectorView(v), qout);
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The joint velocity vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(qout.size(), model.nq, "The output argument is not of right size");
    ReturnType& res = internal::liegroup::out(qout);
    internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int iv) VELKOR_INLINE_ATTRIBUTE {
      // g is a const reference, so its type must be decayed before the static sizes can be named.
      // segment<NQ>(start, n) uses NQ when it is fixed and n when NQ is Dynamic, which lets one
      // line serve fixed-size and run-time-sized groups; for a fixed size the two must agree.
      typedef typename std::decay<decltype(g)>::type G;
      g.integrate(q.template segment<G::NQ>(iq, g.nq()), v.template segment<G::NV>(iv, g.nv()),
                  res.template segment<G::NQ>(iq, g.nq()));
    });
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs integrate(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorType>& q,
    const Eigen::MatrixBase<TangentVectorType>& v) {
  // Allocated without initial values: the result relies on the segments of the joints covering all
  // nq coordinates between them.
  typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs res(model.nq);
  integrate(model, q, v, res);
  return res;
}

// Each group interpolates on its own segments, so a joint's result depends on that joint alone.
// For a free coordinate going from 1 to 3, u = 0.25 gives 1 + 0.25 * 2 = 1.5. There is no range
// test on u here.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2, typename ReturnType>
void interpolate(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                 const Eigen::MatrixBase<ConfigVectorIn1>& q0, const Eigen::MatrixBase<ConfigVectorIn2>& q1,
                 const Scalar& u, const Eigen::MatrixBase<ReturnType>& qout) {
  VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), model.nq, "The first configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), model.nq, "The second configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(qout.size(), model.nq, "The output argument is not of right size");
  ReturnType& res = internal::liegroup::out(qout);
  // A copy of the parameter: through the reference, every store into the result could change it.
  const Scalar t = u;
  internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int) VELKOR_INLINE_ATTRIBUTE {
    typedef typename std::decay<decltype(g)>::type G;
    // Only configuration segments are involved, hence the unused idx_v: the tangent vector between
    // q0 and q1 stays inside the group and needs no storage of size nv from the caller.
    g.interpolate(q0.template segment<G::NQ>(iq, g.nq()), q1.template segment<G::NQ>(iq, g.nq()), t,
                  res.template segment<G::NQ>(iq, g.nq()));
  });
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs interpolate(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& q0,
    const Eigen::MatrixBase<ConfigVectorIn2>& q1, const Scalar& u) {
  typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs res(model.nq);
  interpolate(model, q0, q1, u, res);
  return res;
}

// Reads segments at idx_q and writes at idx_v, two offsets that drift apart as soon as a joint has
// nq different from nv. After a free-floating joint (7 coordinates, 6 velocities) the next joint
// reads from index 7 but writes from index 6.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2, typename ReturnType>
void difference(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                const Eigen::MatrixBase<ConfigVectorIn1>& q0, const Eigen::MatrixBase<ConfigVectorIn2>& q1,
                const Eigen::MatrixBase<ReturnType>& dout) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorIn1, ConfigVectorIn2>) {
    return difference(model, internal::vectorView(q0), internal::vectorView(q1), dout);
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), model.nq, "The first configuration vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), model.nq, "The second configuration vector is not of right size");
    // The output is a tangent vector, so its size is compared with nv, not with nq; a vector sized
    // like q0 is refused for any model where the two differ.
    VELKOR_CHECK_ARGUMENT_SIZE(dout.size(), model.nv, "The output argument is not of right size");
    ReturnType& res = internal::liegroup::out(dout);
    internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int iv) VELKOR_INLINE_ATTRIBUTE {
      typedef typename std::decay<decltype(g)>::type G;
      g.difference(q0.template segment<G::NQ>(iq, g.nq()), q1.template segment<G::NQ>(iq, g.nq()),
                   res.template segment<G::NV>(iv, g.nv()));
    });
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs difference(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& q0,
    const Eigen::MatrixBase<ConfigVectorIn2>& q1) {
  // Sized by nv and left uninitialised; the walk in the writing overload fills it.
  typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs res(model.nv);
  difference(model, q0, q1, res);
  return res;
}

// Accumulates per joint instead of per group, so the result has one entry per joint whatever the
// number of coordinates the joint owns.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs squaredDistance(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& q0,
    const Eigen::MatrixBase<ConfigVectorIn2>& q1) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorIn1, ConfigVectorIn2>) {
    return squaredDistance(model, internal::vectorView(q0), internal::vectorView(q1));
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), model.nq, "The first configuration vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), model.nq, "The second configuration vector is not of right size");
    // The first entry of model.joints has no slot in the result, hence the minus one. An empty
    // list is handled apart because it would give a size of -1, which Eigen does not accept.
    const Eigen::Index n = model.joints.empty() ? 0 : static_cast<Eigen::Index>(model.joints.size()) - 1;
    // Must start at zero: the walk adds to the entries, and a mimic joint is never visited, so its
    // entry keeps this value.
    typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs res =
        ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs::Zero(n);
    internal::forEachConfigurationGroup(model, [&](std::size_t i, const auto& g, int iq, int) VELKOR_INLINE_ATTRIBUTE {
      typedef typename std::decay<decltype(g)>::type G;
      // The walk starts at i = 1, so the index is never negative. Added rather than assigned for
      // composite joints: two child groups with squared distances 9 and 16 leave 25 in the single
      // entry of their joint.
      res[static_cast<Eigen::Index>(i) - 1] +=
          g.squaredDistance(q0.template segment<G::NQ>(iq, g.nq()), q1.template segment<G::NQ>(iq, g.nq()));
    });
    return res;
  }
}

// Sums the squared distances in a scalar during the walk, so it needs no per-joint vector. Joint
// contributions of 9 and 16 give sqrt(25) = 5; a model without joints gives 0.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
Scalar distance(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                const Eigen::MatrixBase<ConfigVectorIn1>& q0, const Eigen::MatrixBase<ConfigVectorIn2>& q1) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorIn1, ConfigVectorIn2>) {
    return distance(model, internal::vectorView(q0), internal::vectorView(q1));
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), model.nq, "The first configuration vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), model.nq, "The second configuration vector is not of right size");
    Scalar sum(0);
    internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int) VELKOR_INLINE_ATTRIBUTE {
      typedef typename std::decay<decltype(g)>::type G;
      sum += g.squaredDistance(q0.template segment<G::NQ>(iq, g.nq()), q1.template segment<G::NQ>(iq, g.nq()));
    });
    using std::sqrt;
    // Called without std:: so that a custom Scalar, such as an automatic differentiation type,
    // finds its own sqrt by argument-dependent lookup, while double uses the std one.
    return sqrt(sum);
  }
}

// Each group fills the nv x nv block on the diagonal at its own idx_v. A joint with 6 velocities
// followed by one with a single velocity gives a 7 x 7 matrix with a 6 x 6 block at (0, 0) and one
// entry at (6, 6).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename JacobianMatrixType>
void dIntegrate(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v,
                const Eigen::MatrixBase<JacobianMatrixType>& J, const ArgumentPosition arg,
                const AssignmentOperatorType op) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The joint velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(J.rows(), model.nv, "The output Jacobian is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(J.cols(), model.nv, "The output Jacobian is not of right size");
  internal::checkArgumentPosition(arg);
  // Tested before the matrix is touched, since the operator decides both whether the matrix is
  // cleared below and how the groups combine their blocks with it.
  VELKOR_CHECK_INPUT_ARGUMENT(op == ASSIGN || op == ADD || op == SUBTRACT);
  JacobianMatrixType& res = internal::liegroup::out(J);
  // The groups write only diagonal blocks, so without this step the entries between joints would
  // keep old values under ASSIGN. Under ADD and SUBTRACT the matrix holds the caller's running sum
  // and must not be cleared.
  if (op == ASSIGN) internal::setZeroStorage(res);
  internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int iv) VELKOR_INLINE_ATTRIBUTE {
    typedef typename std::decay<decltype(g)>::type G;
    // The same idx_v serves as row and column offset, which is what keeps the result
    // block-diagonal. op goes on to the group, which assigns, adds or subtracts its block.
    g.dIntegrate(q.template segment<G::NQ>(iq, g.nq()), v.template segment<G::NV>(iv, g.nv()),
                 res.template block<G::NV, G::NV>(iv, iv, g.nv(), g.nv()), arg, op);
  });
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename JacobianMatrixType>
void dIntegrate(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v,
                const Eigen::MatrixBase<JacobianMatrixType>& J, const ArgumentPosition arg) {
  dIntegrate(model, q, v, J, arg, ASSIGN);
}

// Because the Jacobian is block-diagonal, the rows of a joint in Jout depend only on the same rows
// of Jin. Each group therefore multiplies its own few rows, and the zero blocks of an nv x nv
// matrix are never formed or multiplied.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename JacobianMatrixType1, typename JacobianMatrixType2>
void dIntegrateTransport(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                         const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v,
                         const Eigen::MatrixBase<JacobianMatrixType1>& Jin,
                         const Eigen::MatrixBase<JacobianMatrixType2>& Jout, const ArgumentPosition arg) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The joint velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(Jin.rows(), model.nv, "The input matrix does not have model.nv rows");
  VELKOR_CHECK_ARGUMENT_SIZE(Jout.rows(), model.nv, "The output matrix does not have model.nv rows");
  // The number of columns is free as long as both matrices agree on it; only the rows are tied to
  // the model.
  VELKOR_CHECK_ARGUMENT_SIZE(Jout.cols(), Jin.cols(), "Jin and Jout do not have the same number of columns");
  internal::checkArgumentPosition(arg);
  JacobianMatrixType2& res = internal::liegroup::out(Jout);
  internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int iv) VELKOR_INLINE_ATTRIBUTE {
    typedef typename std::decay<decltype(g)>::type G;
    // Nothing clears Jout beforehand: a group overwrites its full rows, and the rows of all groups
    // together are expected to make up the nv rows.
    g.dIntegrateTransport(q.template segment<G::NQ>(iq, g.nq()), v.template segment<G::NV>(iv, g.nv()),
                          Jin.template middleRows<G::NV>(iv, g.nv()), res.template middleRows<G::NV>(iv, g.nv()), arg);
  });
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType, typename JacobianMatrixType>
void dIntegrateTransport(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                         const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v,
                         const Eigen::MatrixBase<JacobianMatrixType>& J, const ArgumentPosition arg) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The joint velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(J.rows(), model.nv, "The input matrix does not have model.nv rows");
  internal::checkArgumentPosition(arg);
  JacobianMatrixType& res = internal::liegroup::out(J);
  internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int iv) VELKOR_INLINE_ATTRIBUTE {
    typedef typename std::decay<decltype(g)>::type G;
    // Each block is transported column by column through a fixed-size temporary, so in place is safe.
    auto rows = res.template middleRows<G::NV>(iv, g.nv());
    // The same rows are passed as input and output. Joints cannot disturb each other, since a
    // group reads and writes only its own rows and never those an earlier joint has already
    // replaced.
    g.dIntegrateTransport(q.template segment<G::NQ>(iq, g.nq()), v.template segment<G::NV>(iv, g.nv()), rows, rows,
                          arg);
  });
}

// Built like dIntegrate but without a choice of operator: the matrix is always overwritten. On a
// free coordinate, where the difference is q1 - q0, the block is -1 for ARG0 and 1 for ARG1.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2, typename JacobianMatrixType>
void dDifference(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                 const Eigen::MatrixBase<ConfigVectorIn1>& q0, const Eigen::MatrixBase<ConfigVectorIn2>& q1,
                 const Eigen::MatrixBase<JacobianMatrixType>& J, const ArgumentPosition arg) {
  VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), model.nq, "The first configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), model.nq, "The second configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(J.rows(), model.nv, "The output Jacobian is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(J.cols(), model.nv, "The output Jacobian is not of right size");
  internal::checkArgumentPosition(arg);
  JacobianMatrixType& res = internal::liegroup::out(J);
  // Clears the entries between joints, which no group writes; it has to come before the walk, or
  // it would erase the blocks.
  internal::setZeroStorage(res);
  internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int iv) VELKOR_INLINE_ATTRIBUTE {
    typedef typename std::decay<decltype(g)>::type G;
    g.dDifference(q0.template segment<G::NQ>(iq, g.nq()), q1.template segment<G::NQ>(iq, g.nq()),
                  res.template block<G::NV, G::NV>(iv, iv, g.nv(), g.nv()), arg);
  });
}

// Makes two walks, the first to test the bounds and the second to draw. A refusal can only come
// from bounds in the first, so qout is also left as it was in that case.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2, typename ReturnType>
void randomConfiguration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                         const Eigen::MatrixBase<ConfigVectorIn1>& lower_bound,
                         const Eigen::MatrixBase<ConfigVectorIn2>& upper_bound,
                         const Eigen::MatrixBase<ReturnType>& qout) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorIn1, ConfigVectorIn2>) {
    return randomConfiguration(model, internal::vectorView(lower_bound), internal::vectorView(upper_bound), qout);
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(lower_bound.size(), model.nq, "The lower bound vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(upper_bound.size(), model.nq, "The upper bound vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(qout.size(), model.nq, "The output argument is not of right size");
    // Every bound is tested before the first draw, so that a refused call leaves the generator as it was.
    internal::forEachConfigurationGroup(model, [&](std::size_t i, const auto& g, int iq, int) {
      typedef typename std::decay<decltype(g)>::type G;
      // A non-negative result is the offset of the offending coordinate inside the group, and a
      // negative one means that the group can be sampled.
      const int k = g.firstUnboundedCoordinate(lower_bound.template segment<G::NQ>(iq, g.nq()),
                                               upper_bound.template segment<G::NQ>(iq, g.nq()));
      if (k >= 0) {
        std::ostringstream ss;
        // The message gives the offset both within the group and within the whole vector: a group
        // at iq = 7 with k = 2 is reported as rank 2 and configuration index 9. The joint's index
        // stands in for its name when model.names is shorter than model.joints.
        ss << "non bounded limit. Cannot uniformly sample joint at rank " << k << " (joint "
           << (i < model.names.size() ? model.names[i] : std::to_string(i)) << ", configuration index " << iq + k
           << ": bounds " << lower_bound[iq + k] << " and " << upper_bound[iq + k] << ")";
        throw std::invalid_argument(ss.str());
      }
    });
    ReturnType& res = internal::liegroup::out(qout);
    internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int) VELKOR_INLINE_ATTRIBUTE {
      typedef typename std::decay<decltype(g)>::type G;
      // Draws happen in joint order from the generator used by the groups, so the sequence of
      // random numbers consumed depends on the order and kinds of the joints.
      g.randomConfiguration(lower_bound.template segment<G::NQ>(iq, g.nq()),
                            upper_bound.template segment<G::NQ>(iq, g.nq()), res.template segment<G::NQ>(iq, g.nq()));
    });
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs randomConfiguration(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ConfigVectorIn1>& lower_bound,
    const Eigen::MatrixBase<ConfigVectorIn2>& upper_bound) {
  // Starts from zero, so a coordinate that no group writes would read as 0 rather than as an
  // indeterminate value.
  typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs res =
      ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs::Zero(model.nq);
  randomConfiguration(model, lower_bound, upper_bound, res);
  return res;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs randomConfiguration(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model) {
  // The limits pass through the same tests as bounds given by a caller: a free coordinate whose
  // limit in the model is infinite makes this overload throw.
  return randomConfiguration(model, model.lowerPositionLimit, model.upperPositionLimit);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ReturnType>
void neutral(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, const Eigen::MatrixBase<ReturnType>& qout) {
  VELKOR_CHECK_ARGUMENT_SIZE(qout.size(), model.nq, "The output argument is not of right size");
  ReturnType& res = internal::liegroup::out(qout);
  // Gives every coordinate a defined value before the groups set their own, including a coordinate
  // that no group owns.
  res.setZero();
  internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int) VELKOR_INLINE_ATTRIBUTE {
    typedef typename std::decay<decltype(g)>::type G;
    // Zero alone would not be a valid rotation, so the group has to put its identity here; a (cos,
    // sin) pair, for instance, becomes (1, 0).
    g.neutral(res.template segment<G::NQ>(iq, g.nq()));
  });
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs neutral(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model) {
  typename ModelTpl<Scalar, Options, JointCollectionTpl>::VectorXs res(model.nq);
  neutral(model, res);
  return res;
}

// Takes q by non-const reference, unlike the outputs of the other operations, so it needs no const
// removal, but a temporary block or segment cannot be passed directly.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void normalize(const ModelTpl<Scalar, Options, JointCollectionTpl>& model, Eigen::MatrixBase<ConfigVectorType>& q) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int) VELKOR_INLINE_ATTRIBUTE {
    typedef typename std::decay<decltype(g)>::type G;
    // A (cos, sin) pair of (3, 4) has norm 5 and becomes (0.6, 0.8). Blocks are rescaled one at a
    // time, so a badly scaled joint has no effect on the others.
    g.normalize(q.template segment<G::NQ>(iq, g.nq()));
  });
}

// Compares group by group and builds no difference vector. A model without joints yields true.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorIn1,
          typename ConfigVectorIn2>
bool isSameConfiguration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                         const Eigen::MatrixBase<ConfigVectorIn1>& q1, const Eigen::MatrixBase<ConfigVectorIn2>& q2,
                         const Scalar& prec) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorIn1, ConfigVectorIn2>) {
    return isSameConfiguration(model, internal::vectorView(q1), internal::vectorView(q2), prec);
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), model.nq, "The first configuration vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(q2.size(), model.nq, "The second configuration vector is not of right size");
    // Written as prec >= 0 so that a NaN precision fails the test as well as a negative one; a
    // precision of 0 is accepted.
    VELKOR_CHECK_INPUT_ARGUMENT(prec >= 0);
    bool same = true;
    internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int) VELKOR_INLINE_ATTRIBUTE {
      typedef typename std::decay<decltype(g)>::type G;
      // The walk has no early exit, so after the first mismatch the remaining groups are visited
      // but not compared. The test also keeps a later matching joint from turning the result back
      // to true.
      if (same)
        same =
            g.isSameConfiguration(q1.template segment<G::NQ>(iq, g.nq()), q2.template segment<G::NQ>(iq, g.nq()), prec);
    });
    return same;
  }
}

// Reads q without changing it and applies the tolerance to each block separately, so deviations do
// not add up across joints. A zero block, which normalize leaves alone, has norm 0 and is reported
// as not normalised for any prec below 1.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
bool isNormalized(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                  const Eigen::MatrixBase<ConfigVectorType>& q, const Scalar& prec) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType>) {
    return isNormalized(model, internal::vectorView(q), prec);
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
    VELKOR_CHECK_INPUT_ARGUMENT(prec >= 0);
    bool normalized = true;
    internal::forEachConfigurationGroup(model, [&](std::size_t, const auto& g, int iq, int) VELKOR_INLINE_ATTRIBUTE {
      typedef typename std::decay<decltype(g)>::type G;
      // Once one block fails, the result stays false: later groups are skipped and cannot
      // overwrite it. With the pair (3, 4) the norm 5 is 4 away from 1, so the default precision
      // rejects it.
      if (normalized) normalized = g.isNormalized(q.template segment<G::NQ>(iq, g.nq()), prec);
    });
    return normalized;
  }
}

}  // namespace velkor
