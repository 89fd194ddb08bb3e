/*
 * Runs each operation of a product of groups by visiting the components in order and handing each
 * one the slices of the arguments that belong to it. The public methods first check the argument
 * position and sizes where they apply, so a rejected call leaves the outputs untouched. Jacobians
 * are filled one diagonal block at a time, and products with a Jacobian touch only the matching
 * rows or columns of the input. The sizes, name and neutral element are caches built by append,
 * which the constructors and the product operators rely on to keep them in step with the component
 * list.
 */
#pragma once
// Definitions of the operations of CartesianProductOperationVariantTpl (cartesian-product-variant.hpp).

#include <limits>
#include <stdexcept>
#include <utility>

#include "velkor/macros.hpp"
#include "velkor/multibody/liegroup/cartesian-product-variant.hpp"

namespace velkor {
namespace internal {
namespace liegroup {

/// Calls op(group, iq, iv) for every component, iq and iv the starts of its configuration and tangent slices.
template <typename Components, typename Op>
inline void forEachComponent(const Components& components, Op&& op) {
  // The two offsets advance separately because a group may store more numbers than it has degrees
  // of freedom. For components of sizes (nq, nv) = (7, 6) and (4, 3), op receives (0, 0) and then
  // (7, 6).
  int iq = 0, iv = 0;
  for (const auto& component : components) {
    // The visitor recovers the concrete group type, so op must compile for every kind the variant
    // can hold.
    boost::apply_visitor([&](const auto& g) { op(g, iq, iv); }, component);
    iq += groupNq(component);
    iv += groupNv(component);
  }
}

// The message is a parameter because the callers do not word it identically.
inline void checkArgumentPosition(const ArgumentPosition arg, const char* message) {
  if (arg != ARG0 && arg != ARG1) throw std::invalid_argument(message);
}

/// Jout (=, +=, -=) Jk Jin (left) or Jin Jk, the product formed in full before it is combined, so that Jout
/// may share storage with Jin.
template <typename MK, typename JI, typename JO>
inline void applyBlock(const MK& Jk, const JI& Jin, const JO& Jout, const bool left, const AssignmentOperatorType mode) {
  typedef typename MK::Scalar Scalar;
  if (left) {
    // Naming the result type forces the evaluation of the product. Had it stayed a lazy
    // expression, writing Jout could change entries of Jin that are still to be read.
    const Eigen::Matrix<Scalar, MK::RowsAtCompileTime, Eigen::Dynamic> P = Jk * Jin;
    assign(Jout, P, mode);
  } else {
    const Eigen::Matrix<Scalar, Eigen::Dynamic, MK::ColsAtCompileTime> P = Jin * Jk;
    assign(Jout, P, mode);
  }
}

/// The Jacobian product of one component: `sign` * Jin for the groups with trivial Jacobians, else the
/// component's fixed-size block Jk (written by `formBlock`) applied to Jin.
template <typename G, typename JI, typename JO, typename FormBlock>
inline void applyGroupJacobian(const G&, const JI& Jin, const JO& Jout, const bool left, const bool negate,
                               const AssignmentOperatorType mode, FormBlock&& formBlock) {
  typedef typename G::Scalar Scalar;
  // Decided at compile time, so a group with trivial Jacobians never instantiates the fixed-size
  // block below and may have a size known only at run time. Its Jacobian is plus or minus the
  // identity, which makes the side of the multiplication irrelevant.
  if constexpr (hasTrivialJacobians<G>::value) {
    // With ARG0 of a difference and Jin = 3, ASSIGN stores -3 and SUBTRACT adds 3 to Jout: the
    // sign belongs to the Jacobian and the mode is applied on top of it.
    if (negate)
      assign(Jout, -Jin, mode);
    else
      assign(Jout, Jin, mode);
  } else {
    // Left uninitialised, so formBlock must write every entry. The negate flag is not used on this
    // path, since the group's own kernel already gives the signed Jacobian.
    Eigen::Matrix<Scalar, G::NV, G::NV> Jk;
    formBlock(Jk);
    applyBlock(Jk, Jin, Jout, left, mode);
  }
}

}  // namespace liegroup
}  // namespace internal

#define VELKOR_LIEGROUP_TPL template <typename _Scalar, int _Options, template <typename, int> class LieGroupCollectionTpl>
// Uses the parameter names introduced by the template header macro above, so the two must be used
// together.
#define VELKOR_LIEGROUP_PRODUCT CartesianProductOperationVariantTpl<_Scalar, _Options, LieGroupCollectionTpl>

VELKOR_LIEGROUP_TPL
VELKOR_LIEGROUP_PRODUCT::CartesianProductOperationVariantTpl() : m_nq(0), m_nv(0) {}

// The sizes must be zero before the body runs, because append reads them as the current totals.
VELKOR_LIEGROUP_TPL
VELKOR_LIEGROUP_PRODUCT::CartesianProductOperationVariantTpl(const LieGroupGeneric& component) : m_nq(0), m_nv(0) {
  append(component);
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::append(const LieGroupGeneric& component) {
  const int nqc = groupNq(component), nvc = groupNv(component);
  // Compares against the room left instead of adding first, as a signed sum past the limit would
  // be undefined. With m_nq three below the maximum, a component of nq = 4 is refused since 4 > 3.
  if (nqc > std::numeric_limits<int>::max() - m_nq || nvc > std::numeric_limits<int>::max() - m_nv)
    throw std::length_error("The product of Lie groups would have more coordinates than an int can count.");
  // Everything that may throw happens before the product changes.
  VectorXs neutral(m_nq + nqc);
  // The old neutral element keeps its place at the front, matching the rule that existing
  // components never move when another is appended.
  neutral.head(m_nq) = m_neutral;
  groupNeutral(component, neutral.tail(nqc));
  std::string name = m_name;
  if (!m_components.empty()) name += " x ";
  name += groupName(component);
  // With the capacity secured here, the later push_back calls need no allocation.
  m_components.reserve(m_components.size() + 1);
  m_componentNqs.reserve(m_componentNqs.size() + 1);
  m_componentNvs.reserve(m_componentNvs.size() + 1);

  // Pushed first because copying the component is the one step below that could still throw; if it
  // does, no member has changed yet. The integer pushes, additions and swaps after it cannot fail,
  // so the lists and totals stay consistent.
  m_components.push_back(component);
  m_componentNqs.push_back(nqc);
  m_componentNvs.push_back(nvc);
  m_nq += nqc;
  m_nv += nvc;
  m_name.swap(name);
  m_neutral.swap(neutral);
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::integrate(const ConstVectorRef& q, const ConstVectorRef& v, const VectorRef& qout) const {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), m_nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), m_nv, "The tangent vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(qout.size(), m_nq, "The output argument is not of right size");
  // Outputs are taken by const reference so that callers can pass temporary blocks or segments,
  // the usual Eigen idiom; the cast restores write access.
  VectorRef& res = const_cast<VectorRef&>(qout);
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int iv) {
    typedef typename std::decay<decltype(g)>::type G;
    // The template argument gives Eigen a fixed size when the group has one, while g.nq() supplies
    // the length when G::NQ is dynamic. Configurations are cut at iq and tangent vectors at iv;
    // mixing the two would read a neighbour's entries as soon as nq and nv differ.
    g.integrate(q.template segment<G::NQ>(iq, g.nq()), v.template segment<G::NV>(iv, g.nv()),
                res.template segment<G::NQ>(iq, g.nq()));
  });
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::dIntegrate(const ConstVectorRef& q, const ConstVectorRef& v, const MatrixRef& J,
                                         const ArgumentPosition arg, const AssignmentOperatorType mode) const {
  internal::liegroup::checkArgumentPosition(arg, "arg must be either ARG0 or ARG1");
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), m_nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), m_nv, "The tangent vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(J.rows(), m_nv, "The output Jacobian does not have nv rows");
  VELKOR_CHECK_ARGUMENT_SIZE(J.cols(), m_nv, "The output Jacobian does not have nv columns");
  MatrixRef& res = const_cast<MatrixRef&>(J);
  // The kernels below see only diagonal blocks, so the zeros between components have to come from
  // here. For ADD and SUBTRACT this must not happen, as it would erase the values being
  // accumulated.
  if (mode == ASSIGN) res.setZero();
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int iv) {
    typedef typename std::decay<decltype(g)>::type G;
    // Row and column both start at iv, because the input and the output of this Jacobian are
    // tangent vectors.
    g.dIntegrate(q.template segment<G::NQ>(iq, g.nq()), v.template segment<G::NV>(iv, g.nv()),
                 res.template block<G::NV, G::NV>(iv, iv, g.nv(), g.nv()), arg, mode);
  });
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::dIntegrate_dq(const ConstVectorRef& q, const ConstVectorRef& v, const MatrixRef& J,
                                            const AssignmentOperatorType mode) const {
  dIntegrate(q, v, J, ARG0, mode);
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::dIntegrate_dv(const ConstVectorRef& q, const ConstVectorRef& v, const MatrixRef& J,
                                            const AssignmentOperatorType mode) const {
  dIntegrate(q, v, J, ARG1, mode);
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::applyIntegrationJacobian(const ConstVectorRef& q, const ConstVectorRef& v,
                                                       const ConstMatrixRef& Jin, const MatrixRef& Jout,
                                                       const bool jacobianOnTheLeft, const ArgumentPosition arg,
                                                       const AssignmentOperatorType mode) const {
  internal::liegroup::checkArgumentPosition(arg, "arg should be either ARG0 or ARG1");
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), m_nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), m_nv, "The tangent vector is not of right size");
  // Only the dimension that meets the Jacobian is tied to nv; the other one is free. With nv = 9,
  // Jin may be 9 x 2 on the left or 2 x 9 on the right. The unbraced branches require the checking
  // macro to expand to a single statement.
  if (jacobianOnTheLeft)
    VELKOR_CHECK_ARGUMENT_SIZE(Jin.rows(), m_nv, "The input matrix does not have nv rows");
  else
    VELKOR_CHECK_ARGUMENT_SIZE(Jin.cols(), m_nv, "The input matrix does not have nv columns");
  VELKOR_CHECK_ARGUMENT_SIZE(Jout.rows(), Jin.rows(), "Jin and Jout do not have the same number of rows");
  VELKOR_CHECK_ARGUMENT_SIZE(Jout.cols(), Jin.cols(), "Jin and Jout do not have the same number of columns");
  MatrixRef& res = const_cast<MatrixRef&>(Jout);
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int iv) {
    typedef typename std::decay<decltype(g)>::type G;
    const auto qk = q.template segment<G::NQ>(iq, g.nq());
    const auto vk = v.template segment<G::NV>(iv, g.nv());
    // Forms the block with ASSIGN whatever the caller's mode, since Jk starts uninitialised. The
    // caller's mode is applied once, when the finished product is combined with Jout.
    const auto formBlock = [&](auto& Jk) { g.dIntegrate(qk, vk, Jk, arg, ASSIGN); };
    // On the left, rows iv to iv + nv - 1 of the result depend on the same rows of Jin alone; on
    // the right the same holds for columns. No component therefore reads what another has written.
    // The negate flag is false because a trivial integration Jacobian is plus the identity for
    // either argument.
    if (jacobianOnTheLeft)
      internal::liegroup::applyGroupJacobian(g, Jin.template middleRows<G::NV>(iv, g.nv()),
                                             res.template middleRows<G::NV>(iv, g.nv()), true, false, mode, formBlock);
    else
      internal::liegroup::applyGroupJacobian(g, Jin.template middleCols<G::NV>(iv, g.nv()),
                                             res.template middleCols<G::NV>(iv, g.nv()), false, false, mode, formBlock);
  });
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::dIntegrateTransport(const ConstVectorRef& q, const ConstVectorRef& v,
                                                  const ConstMatrixRef& Jin, const MatrixRef& Jout,
                                                  const ArgumentPosition arg) const {
  internal::liegroup::checkArgumentPosition(arg, "arg must be either ARG0 or ARG1");
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), m_nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), m_nv, "The tangent vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(Jin.rows(), m_nv, "The input matrix does not have nv rows");
  VELKOR_CHECK_ARGUMENT_SIZE(Jout.rows(), m_nv, "The output matrix does not have nv rows");
  VELKOR_CHECK_ARGUMENT_SIZE(Jout.cols(), Jin.cols(), "Jin and Jout do not have the same number of columns");
  MatrixRef& res = const_cast<MatrixRef&>(Jout);
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int iv) {
    typedef typename std::decay<decltype(g)>::type G;
    // Hands the rows to the group's own transport kernel instead of going through
    // applyGroupJacobian. There is no mode argument here, so a caller that wants to accumulate
    // must do so from a separate result.
    g.dIntegrateTransport(q.template segment<G::NQ>(iq, g.nq()), v.template segment<G::NV>(iv, g.nv()),
                          Jin.template middleRows<G::NV>(iv, g.nv()), res.template middleRows<G::NV>(iv, g.nv()),
                          arg);
  });
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::difference(const ConstVectorRef& q0, const ConstVectorRef& q1, const VectorRef& d) const {
  VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), m_nq, "The first configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), m_nq, "The second configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(d.size(), m_nv, "The output argument is not of right size");
  VectorRef& res = const_cast<VectorRef&>(d);
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int iv) {
    typedef typename std::decay<decltype(g)>::type G;
    // Both inputs are configurations, cut at iq, while the result is a tangent vector and is cut
    // at iv.
    g.difference(q0.template segment<G::NQ>(iq, g.nq()), q1.template segment<G::NQ>(iq, g.nq()),
                 res.template segment<G::NV>(iv, g.nv()));
  });
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::dDifference(const ConstVectorRef& q0, const ConstVectorRef& q1, const MatrixRef& J,
                                          const ArgumentPosition arg) const {
  internal::liegroup::checkArgumentPosition(arg, "arg must be either ARG0 or ARG1");
  VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), m_nq, "The first configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), m_nq, "The second configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(J.rows(), m_nv, "The output Jacobian does not have nv rows");
  VELKOR_CHECK_ARGUMENT_SIZE(J.cols(), m_nv, "The output Jacobian does not have nv columns");
  MatrixRef& res = const_cast<MatrixRef&>(J);
  // Unconditional, as this overload has no mode: it always replaces J, including the blocks that
  // couple different components.
  res.setZero();
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int iv) {
    typedef typename std::decay<decltype(g)>::type G;
    g.dDifference(q0.template segment<G::NQ>(iq, g.nq()), q1.template segment<G::NQ>(iq, g.nq()),
                  res.template block<G::NV, G::NV>(iv, iv, g.nv(), g.nv()), arg);
  });
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::dDifference(const ConstVectorRef& q0, const ConstVectorRef& q1,
                                          const ConstMatrixRef& Jin, const MatrixRef& Jout,
                                          const bool jacobianOnTheLeft, const ArgumentPosition arg,
                                          const AssignmentOperatorType mode) const {
  internal::liegroup::checkArgumentPosition(arg, "arg must be either ARG0 or ARG1");
  VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), m_nq, "The first configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), m_nq, "The second configuration vector is not of right size");
  if (jacobianOnTheLeft)
    VELKOR_CHECK_ARGUMENT_SIZE(Jin.rows(), m_nv, "The input matrix does not have nv rows");
  else
    VELKOR_CHECK_ARGUMENT_SIZE(Jin.cols(), m_nv, "The input matrix does not have nv columns");
  VELKOR_CHECK_ARGUMENT_SIZE(Jout.rows(), Jin.rows(), "Jin and Jout do not have the same number of rows");
  VELKOR_CHECK_ARGUMENT_SIZE(Jout.cols(), Jin.cols(), "Jin and Jout do not have the same number of columns");
  MatrixRef& res = const_cast<MatrixRef&>(Jout);
  // For a group with trivial Jacobians the difference is q1 - q0, whose derivative is minus the
  // identity for q0 and plus the identity for q1.
  const bool negate = arg == ARG0;
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int iv) {
    typedef typename std::decay<decltype(g)>::type G;
    const auto q0k = q0.template segment<G::NQ>(iq, g.nq());
    const auto q1k = q1.template segment<G::NQ>(iq, g.nq());
    // Called only for groups without trivial Jacobians; for the others q0 and q1 do not influence
    // the result beyond the size checks.
    const auto formBlock = [&](auto& Jk) { g.dDifference(q0k, q1k, Jk, arg); };
    if (jacobianOnTheLeft)
      internal::liegroup::applyGroupJacobian(g, Jin.template middleRows<G::NV>(iv, g.nv()),
                                             res.template middleRows<G::NV>(iv, g.nv()), true, negate, mode, formBlock);
    else
      internal::liegroup::applyGroupJacobian(g, Jin.template middleCols<G::NV>(iv, g.nv()),
                                             res.template middleCols<G::NV>(iv, g.nv()), false, negate, mode,
                                             formBlock);
  });
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::interpolate(const ConstVectorRef& q0, const ConstVectorRef& q1, const Scalar& u,
                                          const VectorRef& qout) const {
  VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), m_nq, "The first configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), m_nq, "The second configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(qout.size(), m_nq, "The output argument is not of right size");
  VectorRef& res = const_cast<VectorRef&>(qout);
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int) {
    typedef typename std::decay<decltype(g)>::type G;
    // The same u goes to every component, each following its own path between its two slices. The
    // tangent offset is left unnamed because no tangent vector is involved.
    g.interpolate(q0.template segment<G::NQ>(iq, g.nq()), q1.template segment<G::NQ>(iq, g.nq()), u,
                  res.template segment<G::NQ>(iq, g.nq()));
  });
}

VELKOR_LIEGROUP_TPL
typename VELKOR_LIEGROUP_PRODUCT::Scalar VELKOR_LIEGROUP_PRODUCT::squaredDistance(const ConstVectorRef& q0,
                                                                                  const ConstVectorRef& q1) const {
  VELKOR_CHECK_ARGUMENT_SIZE(q0.size(), m_nq, "The first configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(q1.size(), m_nq, "The second configuration vector is not of right size");
  // An empty product visits nothing and returns zero.
  Scalar sum(0);
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int) {
    typedef typename std::decay<decltype(g)>::type G;
    sum += g.squaredDistance(q0.template segment<G::NQ>(iq, g.nq()), q1.template segment<G::NQ>(iq, g.nq()));
  });
  return sum;
}

VELKOR_LIEGROUP_TPL
typename VELKOR_LIEGROUP_PRODUCT::Scalar VELKOR_LIEGROUP_PRODUCT::distance(const ConstVectorRef& q0,
                                                                           const ConstVectorRef& q1) const {
  using std::sqrt;
  // Takes the root once, after summing: components at distances 3 and 4 give sqrt(9 + 16) = 5, not
  // 7. The unqualified call lets another scalar type supply its own sqrt. The size checks are
  // those of squaredDistance.
  return sqrt(squaredDistance(q0, q1));
}

VELKOR_LIEGROUP_TPL
void VELKOR_LIEGROUP_PRODUCT::normalize(const VectorRef& q) const {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), m_nq, "The configuration vector is not of right size");
  VectorRef& res = const_cast<VectorRef&>(q);
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int) {
    typedef typename std::decay<decltype(g)>::type G;
    // Works in place, one slice at a time, so each component is rescaled independently of the
    // others.
    g.normalize(res.template segment<G::NQ>(iq, g.nq()));
  });
}

VELKOR_LIEGROUP_TPL
typename VELKOR_LIEGROUP_PRODUCT::VectorXs VELKOR_LIEGROUP_PRODUCT::random() const {
  // Allocated without initial values; the slices of the components cover all m_nq entries without
  // gaps, so each kernel must fill its slice completely.
  VectorXs res(m_nq);
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int) {
    typedef typename std::decay<decltype(g)>::type G;
    g.random(res.template segment<G::NQ>(iq, g.nq()));
  });
  return res;
}

VELKOR_LIEGROUP_TPL
typename VELKOR_LIEGROUP_PRODUCT::VectorXs VELKOR_LIEGROUP_PRODUCT::randomConfiguration(const ConstVectorRef& lower,
                                                                                        const ConstVectorRef& upper) const {
  VELKOR_CHECK_ARGUMENT_SIZE(lower.size(), m_nq, "The lower bound vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(upper.size(), m_nq, "The upper bound vector is not of right size");
  VectorXs res(m_nq);
  internal::liegroup::forEachComponent(m_components, [&](const auto& g, int iq, int) {
    typedef typename std::decay<decltype(g)>::type G;
    // The group sees only its own slices, which is why a rank in its error message is local:
    // coordinate 1 of a component that starts at iq = 7 is reported as 1, not 8. An exception here
    // discards the partly filled result.
    g.randomConfiguration(lower.template segment<G::NQ>(iq, g.nq()), upper.template segment<G::NQ>(iq, g.nq()),
                          res.template segment<G::NQ>(iq, g.nq()));
  });
  return res;
}

VELKOR_LIEGROUP_TPL
VELKOR_LIEGROUP_PRODUCT VELKOR_LIEGROUP_PRODUCT::operator*(const CartesianProductOperationVariantTpl& other) const {
  // Works on a copy, so neither operand changes and both may be the same object.
  CartesianProductOperationVariantTpl res(*this);
  res *= other;
  return res;
}

VELKOR_LIEGROUP_TPL
VELKOR_LIEGROUP_PRODUCT& VELKOR_LIEGROUP_PRODUCT::operator*=(const CartesianProductOperationVariantTpl& other) {
  // Built aside and swapped in: `a *= a` reads a as it was, and a failure leaves the product unchanged.
  CartesianProductOperationVariantTpl res(*this);
  // Repeated append calls rebuild the sizes, name and neutral element along with the list, and
  // apply the overflow check at each step.
  for (const LieGroupGeneric& component : other.m_components) res.append(component);
  std::swap(*this, res);
  return *this;
}

VELKOR_LIEGROUP_TPL
bool VELKOR_LIEGROUP_PRODUCT::operator==(const CartesianProductOperationVariantTpl& other) const {
  // Must come first: the loop indexes both lists with the same i.
  if (m_components.size() != other.m_components.size()) return false;
  for (std::size_t i = 0; i < m_components.size(); ++i)
    if (!isSameGroup(m_components[i], other.m_components[i])) return false;
  return true;
}

#undef VELKOR_LIEGROUP_PRODUCT
#undef VELKOR_LIEGROUP_TPL

}  // namespace velkor
