#pragma once
// The test of the pivots met while inverting a joint's projected inertia D = S^T Y S + armature in the
// articulated-body recursions. A body without mass and without armature leaves a zero (or, through its
// children, a NaN) pivot, and the passes would go on with inf and NaN. The hot passes only test each pivot's
// reciprocal and clear a flag, in a branch that valid models never take; once a pass is over and the flag is
// down, a cold search finds the first joint the pass refused (the pass runs from the leaves, so the highest
// index) and raises.

#include <limits>
#include <sstream>
#include <stdexcept>

#include <Eigen/Core>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// Whether p = 1 / d comes from a pivot d that is positive and finite, and not so small that its reciprocal
/// overflows: NaN fails both comparisons.
template <typename S>
VELKOR_ALWAYS_INLINE bool pivotInverseUsable(const S& p) {
  return bool(int(p > S(0)) & int(p < std::numeric_limits<S>::infinity()));
}
/// Clears ok unless pivotInverseUsable(p). On the sample robots this branch, never taken for a valid model, ran
/// faster than folding every test into the flag (a read, an and and a write of the flag per pivot).
template <typename S>
VELKOR_ALWAYS_INLINE void notePivotInverse(bool& ok, const S& p) {
  if (__builtin_expect(!(p > S(0) && p < std::numeric_limits<S>::infinity()), 0)) ok = false;
}

[[noreturn]] __attribute__((noinline, cold)) inline void throwJointInertiaNotPositive(long joint, int nv,
                                                                                      int coordinate, double pivot) {
  std::ostringstream ss;
  ss << "The articulated inertia of joint " << joint << " is not positive definite: ";
  if (nv == 1)
    ss << "its pivot is " << pivot << ".";
  else
    ss << "the pivot of its coordinate " << coordinate << " is " << pivot << ".";
  throw std::invalid_argument(ss.str());
}

/// The first pivot of D (Gauss-Jordan order, the arithmetic of the passes' elimination) whose reciprocal is
/// not usable: its coordinate, or -1 when there is none; `pivot` holds that pivot, else the smallest one.
template <typename MatrixX>
int firstUnusablePivot(MatrixX a, typename MatrixX::Scalar& pivot) {
  typedef typename MatrixX::Scalar S;
  const Eigen::Index n = a.rows();
  pivot = std::numeric_limits<S>::infinity();
  for (Eigen::Index k = 0; k < n; ++k) {
    const S d = a(k, k), p = S(1) / d;
    if (!pivotInverseUsable(p)) {
      pivot = d;
      return int(k);
    }
    if (d < pivot) pivot = d;
    a.row(k) *= p;
    for (Eigen::Index r = k + 1; r < n; ++r) a.row(r) -= a(r, k) * a.row(k);
  }
  return -1;
}

/// The cold search once a backward pass noted an unusable pivot: for each joint from the leaves, D = S^T U +
/// armature from the U = Y S the pass left (S the joint's subspace in its own frame for Local, its columns
/// of data.J otherwise), and the joint's D^-1. The first joint with an unusable pivot, or whose D^-1 has a
/// diagonal entry that is not positive and finite, is named in the std::invalid_argument raised.
template <bool Local, typename Model, typename Data>
struct JointInertiaPivotSearch {
  const Model& model;
  const Data& data;
  bool found = false;
  int nv = 1, coordinate = 0;
  double pivot = 0;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) {
    if constexpr (!IsMimicJoint<JM>::value) {
      typedef typename Data::Scalar S;
      typedef Eigen::Matrix<S, Eigen::Dynamic, Eigen::Dynamic> MatrixX;
      enum { NV = JointDataNV<JD>::value };
      const int iv = jmodel.idx_v();
      nv = jmodel.nv();
      MatrixX D;
      if constexpr (!Local)
        D = jointCols<NV>(data.J, iv, nv).transpose() * jdata.U;
      else if constexpr (NV == Eigen::Dynamic)
        D = jdata.S.matrix().transpose() * jdata.U;
      else
        D = jdata.S.transpose() * jdata.U;
      D.diagonal() += model.armature.segment(iv, nv);
      S d;
      const int k = firstUnusablePivot(D, d);
      if (k >= 0) {
        found = true, coordinate = k, pivot = double(d);
        return;
      }
      for (int c = 0; c < nv; ++c)
        if (!pivotInverseUsable(jdata.Dinv.coeff(c, c))) {
          found = true, coordinate = c, pivot = double(d);
          return;
        }
    }
  }
};

/// Raises for the joint whose projected inertia a backward pass could not invert (see JointInertiaPivotSearch).
template <bool Local, typename Model, typename Data>
[[noreturn]] __attribute__((noinline, cold)) void refuseJointInertia(const Model& model, Data& data) {
  JointInertiaPivotSearch<Local, Model, Data> search{model, data};
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i) {
    visitJointPass(model.joints[i], data.joints[i], search);
    if (search.found) throwJointInertiaNotPositive(long(i), search.nv, search.coordinate, search.pivot);
  }
  throw std::invalid_argument("The articulated inertia of a joint is not positive definite.");
}

/// Raises for a joint-space inertia matrix M whose factorisation failed, naming the first unusable pivot of
/// its rows (or, for none, the smallest).
template <typename MatrixX>
[[noreturn]] __attribute__((noinline, cold)) void refuseInertiaMatrix(const MatrixX& M) {
  typename MatrixX::Scalar pivot;
  const int row = firstUnusablePivot(M, pivot);
  std::ostringstream ss;
  ss << "The joint-space inertia matrix is not positive definite: ";
  if (row >= 0)
    ss << "the pivot of row " << row << " is " << pivot << ".";
  else
    ss << "its smallest pivot is " << pivot << ".";
  throw std::invalid_argument(ss.str());
}

}  // namespace internal
}  // namespace velkor
