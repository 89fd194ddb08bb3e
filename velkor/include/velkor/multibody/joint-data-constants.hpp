#pragma once
// The constant parts of a joint data: what it takes from its joint model when created and what the joint's
// kinematics (calc) never writes, so that a value read from an archive would stay in every later call. They
// are the fixed rows of the placements of the planar joint (its rotation's third row and column, its height)
// and of the rotating kinds whose placement is a full SE3 (their translation), and a mimic joint's scaled
// subspace (its scaling and the subspace of the kind it wraps); a composite or a mimic joint's own data holds
// those of the joint data inside it. Everything else is state that the next calc or articulated-body pass
// writes anew.
//
// Two joint data of one shape (joint-data-shape.hpp) are compared on those parts: a loaded one with one that
// its model created, or with the one of a Data built for the model.

#include <string>

#include "velkor/multibody/joint/joint-generic.hpp"
#include "velkor/multibody/joint/joints.hpp"

namespace velkor {
namespace internal {

inline bool constantDiffers(std::string& what, const char* name) {
  what += name;
  return false;
}

/// The kinds whose calc writes every member: nothing constant to compare.
template <typename JD>
bool sameConstants(const JD&, const JD&, std::string&) {
  return true;
}

template <typename S, int O>
bool sameConstants(const JointDataPlanarTpl<S, O>& a, const JointDataPlanarTpl<S, O>& b, std::string& what) {
  // calc writes the rotation about z in the upper 2 x 2 block and the translation in the plane.
  if (a.M.rotation().row(2) != b.M.rotation().row(2) || a.M.rotation().col(2) != b.M.rotation().col(2))
    return constantDiffers(what, "M.rotation");
  return a.M.translation()[2] == b.M.translation()[2] || constantDiffers(what, "M.translation");
}

/// A rotating kind whose placement is a full SE3: calc writes its rotation only.
template <typename JD>
bool sameFixedTranslation(const JD& a, const JD& b, std::string& what) {
  return a.M.translation() == b.M.translation() || constantDiffers(what, "M.translation");
}
template <typename S, int O>
bool sameConstants(const JointDataSphericalTpl<S, O>& a, const JointDataSphericalTpl<S, O>& b, std::string& what) {
  return sameFixedTranslation(a, b, what);
}
template <typename S, int O>
bool sameConstants(const JointDataSphericalZYXTpl<S, O>& a, const JointDataSphericalZYXTpl<S, O>& b,
                   std::string& what) {
  return sameFixedTranslation(a, b, what);
}
template <typename S, int O>
bool sameConstants(const JointDataRevoluteUnalignedTpl<S, O>& a, const JointDataRevoluteUnalignedTpl<S, O>& b,
                   std::string& what) {
  return sameFixedTranslation(a, b, what);
}
template <typename S, int O>
bool sameConstants(const JointDataRevoluteUnboundedUnalignedTpl<S, O>& a,
                   const JointDataRevoluteUnboundedUnalignedTpl<S, O>& b, std::string& what) {
  return sameFixedTranslation(a, b, what);
}
template <typename S, int O>
bool sameConstants(const JointDataUniversalTpl<S, O>& a, const JointDataUniversalTpl<S, O>& b, std::string& what) {
  return sameFixedTranslation(a, b, what);
}

template <typename S, int O, template <typename, int> class JC>
bool sameJointDataConstants(const JointDataTpl<S, O, JC>& a, const JointDataTpl<S, O, JC>& b, std::string& what);

template <typename S, int O, template <typename, int> class JC>
bool sameConstants(const JointDataCompositeTpl<S, O, JC>& a, const JointDataCompositeTpl<S, O, JC>& b,
                   std::string& what) {
  for (std::size_t k = 0; k < a.joints.size(); ++k) {
    std::string inner;
    if (!sameJointDataConstants(a.joints[k], b.joints[k], inner))
      return constantDiffers(what, ("joints[" + std::to_string(k) + "]." + inner).c_str());
  }
  return true;
}

template <typename S, int O, template <typename, int> class JC>
bool sameConstants(const JointDataMimicTpl<S, O, JC>& a, const JointDataMimicTpl<S, O, JC>& b, std::string& what) {
  // calc evaluates the wrapped kind only; the mimic's subspace is the one its model scaled at creation.
  if (a.S.scaling() != b.S.scaling()) return constantDiffers(what, "S.scaling");
  const auto &sa = a.S.constraint().matrix(), &sb = b.S.constraint().matrix();
  if (sa.rows() != sb.rows() || sa.cols() != sb.cols() || sa != sb) return constantDiffers(what, "S.constraint");
  std::string inner;
  return sameJointDataConstants(a.jdata, b.jdata, inner) || constantDiffers(what, ("jdata." + inner).c_str());
}

/// Whether `a` and `b`, of one shape, hold the same constant parts; otherwise `what` names the first that
/// differs ("M.translation", "joints[1].M.translation" in a composite, "jdata.M.rotation" in a mimic).
template <typename S, int O, template <typename, int> class JC>
bool sameJointDataConstants(const JointDataTpl<S, O, JC>& a, const JointDataTpl<S, O, JC>& b, std::string& what) {
  return boost::apply_visitor(
      [&b, &what](const auto& x) {
        typedef std::decay_t<decltype(x)> JD;
        return sameConstants(x, boost::get<JD>(b.toVariant()), what);
      },
      a.toVariant());
}

}  // namespace internal
}  // namespace velkor
