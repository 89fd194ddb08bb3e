#pragma once
// Joint data in archives. Every simple kind writes ten fields: "joint_q", "joint_v", "S", "M", "v", "c",
// "U", "Dinv", "UDinv", "StU"; its subspace, transform and motion types write only what they store (the
// axis of the aligned kinds is part of the type). The composite writes its ten fields, "joints", "iMlast",
// "pjMi", then "S" to "StU" a second time (the second copy is the one kept on loading). The mimic writes
// "jdata", "m_q_transform", "m_v_transform", "joint_q", "joint_v" and its scaled subspace ("scaling", then
// "constraint"). The generic joint data writes "base_variant": "which", then "value", always tracked.
//
// Loading reads a kind into a temporary and puts it into the variant once complete; a kind number outside
// the 24 kinds and nesting deeper than kMaxJointNesting are refused.

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/tracking.hpp>

#include "skald/eigen.hpp"
#include "skald/vector.hpp"
#include "velkor/multibody/joint/joint-generic.hpp"
#include "velkor/multibody/joint/joints.hpp"
#include "velkor/serialization/joints.hpp"
#include "velkor/serialization/motion.hpp"
#include "velkor/serialization/se3.hpp"

namespace velkor {
/// The variant of the 24 joint data kinds that a joint data of the default collection holds.
typedef JointCollectionDefaultTpl<double, 0>::JointDataVariant JointDataVariant;

namespace serialization {
namespace internal {
template <>
struct IsJointVariant<JointDataVariant> : std::true_type {};
}  // namespace internal

}  // namespace serialization
}  // namespace velkor

namespace skald {
/// A stored joint data: the variant's object identifier, the kind number, and at least the fields of the
/// smallest kind (a prismatic joint's: its q, v, displacement, velocity, U, Dinv, UDinv and StU).
template <typename S, int O, template <typename, int> class JC>
struct ArchivedSize<velkor::JointDataTpl<S, O, JC>> {
  static constexpr std::uint64_t bytes = 4 + sizeof(int) + 18 * sizeof(S), tokens = 20;
};
}  // namespace skald

namespace boost {
namespace serialization {

#define VELKOR_JD_AXIS template <class Archive, typename S, int O, int axis>
#define VELKOR_JD template <class Archive, typename S, int O>
#define VELKOR_JD_FIELDS0(HEAD, TYPE)                                                          \
  HEAD void serialize(Archive&, TYPE&, const unsigned int version) {                          \
    skald::checkClassVersion<Archive>(version, "velkor::" #TYPE);                              \
  }
#define VELKOR_JD_FIELDS1(HEAD, TYPE, T1, M1)                                                  \
  HEAD void serialize(Archive& ar, TYPE& x, const unsigned int version) {                     \
    skald::checkClassVersion<Archive>(version, "velkor::" #TYPE);                              \
    ar& make_nvp(T1, x.M1);                                                                    \
  }
#define VELKOR_JD_FIELDS2(HEAD, TYPE, T1, M1, T2, M2)                                          \
  HEAD void serialize(Archive& ar, TYPE& x, const unsigned int version) {                     \
    skald::checkClassVersion<Archive>(version, "velkor::" #TYPE);                              \
    ar& make_nvp(T1, x.M1);                                                                    \
    ar& make_nvp(T2, x.M2);                                                                    \
  }
#define VELKOR_JD_FIELDS3(HEAD, TYPE, T1, M1, T2, M2, T3, M3)                                  \
  HEAD void serialize(Archive& ar, TYPE& x, const unsigned int version) {                     \
    skald::checkClassVersion<Archive>(version, "velkor::" #TYPE);                              \
    ar& make_nvp(T1, x.M1);                                                                    \
    ar& make_nvp(T2, x.M2);                                                                    \
    ar& make_nvp(T3, x.M3);                                                                    \
  }
#define VELKOR_A <S, O, axis>
#define VELKOR_B <S, O>

// --- transforms, motions and subspaces of the simple kinds ---------------------------------------------
VELKOR_JD_FIELDS2(VELKOR_JD_AXIS, velkor::TransformRevoluteTpl VELKOR_A, "sin", m_sin, "cos", m_cos)
VELKOR_JD_FIELDS1(VELKOR_JD_AXIS, velkor::TransformPrismaticTpl VELKOR_A, "displacement", m_displacement)
VELKOR_JD_FIELDS3(VELKOR_JD_AXIS, velkor::TransformHelicalTpl VELKOR_A, "sin", m_sin, "cos", m_cos, "displacement",
                  m_displacement)
VELKOR_JD_FIELDS1(VELKOR_JD, velkor::TransformTranslationTpl VELKOR_B, "translation", m_translation)
VELKOR_JD_FIELDS1(VELKOR_JD_AXIS, velkor::MotionRevoluteTpl VELKOR_A, "w", m_w)
VELKOR_JD_FIELDS1(VELKOR_JD_AXIS, velkor::MotionPrismaticTpl VELKOR_A, "v", m_v)
VELKOR_JD_FIELDS2(VELKOR_JD_AXIS, velkor::MotionHelicalTpl VELKOR_A, "w", m_w, "v", m_v)
VELKOR_JD_FIELDS2(VELKOR_JD, velkor::MotionRevoluteUnalignedTpl VELKOR_B, "axis", m_axis, "w", m_w)
VELKOR_JD_FIELDS2(VELKOR_JD, velkor::MotionPrismaticUnalignedTpl VELKOR_B, "axis", m_axis, "v", m_v)
VELKOR_JD_FIELDS3(VELKOR_JD, velkor::MotionHelicalUnalignedTpl VELKOR_B, "axis", m_axis, "w", m_w, "v", m_v)
VELKOR_JD_FIELDS1(VELKOR_JD, velkor::MotionPlanarTpl VELKOR_B, "data", m_data)
VELKOR_JD_FIELDS1(VELKOR_JD, velkor::MotionSphericalTpl VELKOR_B, "angular", m_angular)
VELKOR_JD_FIELDS1(VELKOR_JD, velkor::MotionTranslationTpl VELKOR_B, "linear", m_linear)
VELKOR_JD_FIELDS0(VELKOR_JD, velkor::MotionZeroTpl VELKOR_B)
VELKOR_JD_FIELDS0(VELKOR_JD_AXIS, velkor::JointMotionSubspaceRevoluteTpl VELKOR_A)
VELKOR_JD_FIELDS0(VELKOR_JD_AXIS, velkor::JointMotionSubspacePrismaticTpl VELKOR_A)
VELKOR_JD_FIELDS1(VELKOR_JD_AXIS, velkor::JointMotionSubspaceHelicalTpl VELKOR_A, "h", m_pitch)
VELKOR_JD_FIELDS0(VELKOR_JD, velkor::JointMotionSubspaceIdentityTpl VELKOR_B)
VELKOR_JD_FIELDS0(VELKOR_JD, velkor::JointMotionSubspacePlanarTpl VELKOR_B)
VELKOR_JD_FIELDS0(VELKOR_JD, velkor::JointMotionSubspaceSphericalTpl VELKOR_B)
VELKOR_JD_FIELDS0(VELKOR_JD, velkor::JointMotionSubspaceTranslationTpl VELKOR_B)
VELKOR_JD_FIELDS1(VELKOR_JD, velkor::JointMotionSubspaceRevoluteUnalignedTpl VELKOR_B, "axis", m_axis)
VELKOR_JD_FIELDS1(VELKOR_JD, velkor::JointMotionSubspacePrismaticUnalignedTpl VELKOR_B, "axis", m_axis)
VELKOR_JD_FIELDS2(VELKOR_JD, velkor::JointMotionSubspaceHelicalUnalignedTpl VELKOR_B, "axis", m_axis, "h", m_pitch)
VELKOR_JD_FIELDS1(VELKOR_JD, velkor::JointMotionSubspaceSphericalZYXTpl VELKOR_B, "angularSubspace", m_S)
VELKOR_JD_FIELDS1(VELKOR_JD, velkor::JointMotionSubspaceUniversalTpl VELKOR_B, "angularSubspace", m_S)

template <class Archive, int Dim, typename S, int O, int MaxDim>
void serialize(Archive& ar, velkor::JointMotionSubspaceTpl<Dim, S, O, MaxDim>& x, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::JointMotionSubspaceTpl");
  ar& make_nvp("matrix", x.m_S);
}
template <class Archive, typename S, int O, int MaxDim>
void serialize(Archive& ar, velkor::ScaledJointMotionSubspaceTpl<S, O, MaxDim>& x, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::ScaledJointMotionSubspaceTpl");
  ar& make_nvp("scaling", x.m_scaling);
  ar& make_nvp("constraint", x.m_constraint);
}

// --- the simple kinds: the ten common fields -------------------------------------------------------------
#define VELKOR_JD_COMMON(HEAD, TYPE)                                                           \
  HEAD void serialize(Archive& ar, TYPE& x, const unsigned int version) {                     \
    skald::checkClassVersion<Archive>(version, "velkor::" #TYPE);                             \
    velkor::serialization::internal::serializeJointDataFields(ar, x);                         \
  }

}  // namespace serialization
}  // namespace boost

namespace velkor {
namespace serialization {
namespace internal {
template <class Archive, typename JD>
void serializeJointDataFields(Archive& ar, JD& x, bool with_q = true) {
  using boost::serialization::make_nvp;
  if (with_q) {
    ar& make_nvp("joint_q", x.joint_q);
    ar& make_nvp("joint_v", x.joint_v);
  }
  ar& make_nvp("S", x.S);
  ar& make_nvp("M", x.M);
  ar& make_nvp("v", x.v);
  ar& make_nvp("c", x.c);
  ar& make_nvp("U", x.U);
  ar& make_nvp("Dinv", x.Dinv);
  ar& make_nvp("UDinv", x.UDinv);
  ar& make_nvp("StU", x.StU);
}
}  // namespace internal
}  // namespace serialization
}  // namespace velkor

namespace boost {
namespace serialization {

VELKOR_JD_COMMON(VELKOR_JD_AXIS, velkor::JointDataRevoluteTpl VELKOR_A)
VELKOR_JD_COMMON(VELKOR_JD_AXIS, velkor::JointDataPrismaticTpl VELKOR_A)
VELKOR_JD_COMMON(VELKOR_JD_AXIS, velkor::JointDataRevoluteUnboundedTpl VELKOR_A)
VELKOR_JD_COMMON(VELKOR_JD_AXIS, velkor::JointDataHelicalTpl VELKOR_A)
VELKOR_JD_COMMON(VELKOR_JD, velkor::JointDataFreeFlyerTpl VELKOR_B)
VELKOR_JD_COMMON(VELKOR_JD, velkor::JointDataPlanarTpl VELKOR_B)
VELKOR_JD_COMMON(VELKOR_JD, velkor::JointDataSphericalTpl VELKOR_B)
VELKOR_JD_COMMON(VELKOR_JD, velkor::JointDataSphericalZYXTpl VELKOR_B)
VELKOR_JD_COMMON(VELKOR_JD, velkor::JointDataTranslationTpl VELKOR_B)
VELKOR_JD_COMMON(VELKOR_JD, velkor::JointDataRevoluteUnalignedTpl VELKOR_B)
VELKOR_JD_COMMON(VELKOR_JD, velkor::JointDataPrismaticUnalignedTpl VELKOR_B)
VELKOR_JD_COMMON(VELKOR_JD, velkor::JointDataRevoluteUnboundedUnalignedTpl VELKOR_B)
VELKOR_JD_COMMON(VELKOR_JD, velkor::JointDataHelicalUnalignedTpl VELKOR_B)
VELKOR_JD_COMMON(VELKOR_JD, velkor::JointDataUniversalTpl VELKOR_B)

#undef VELKOR_JD_COMMON
#undef VELKOR_B
#undef VELKOR_A
#undef VELKOR_JD_FIELDS3
#undef VELKOR_JD_FIELDS2
#undef VELKOR_JD_FIELDS1
#undef VELKOR_JD_FIELDS0
#undef VELKOR_JD
#undef VELKOR_JD_AXIS

// --- composite and mimic -----------------------------------------------------------------------------------

template <class Archive, typename S, int O, template <typename, int> class JC>
void serialize(Archive& ar, velkor::JointDataCompositeTpl<S, O, JC>& x, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::JointDataCompositeTpl");
  velkor::serialization::internal::serializeJointDataFields(ar, x);
  ar& make_nvp("joints", x.joints);
  ar& make_nvp("iMlast", x.iMlast);
  ar& make_nvp("pjMi", x.pjMi);
  velkor::serialization::internal::serializeJointDataFields(ar, x, false);
  if (Archive::is_loading::value && (x.iMlast.size() != x.joints.size() || x.pjMi.size() != x.joints.size()))
    throw std::invalid_argument("The archive holds a composite joint data whose placements disagree with its children");
}

template <class Archive, typename S, int O, template <typename, int> class JC>
void serialize(Archive& ar, velkor::JointDataMimicTpl<S, O, JC>& x, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::JointDataMimicTpl");
  ar& make_nvp("jdata", x.jdata);
  ar& make_nvp("m_q_transform", x.m_q_transform);
  ar& make_nvp("m_v_transform", x.m_v_transform);
  ar& make_nvp("joint_q", x.joint_q);
  ar& make_nvp("joint_v", x.joint_v);
  ar& make_nvp("S", x.S);
}

// --- the generic joint data and its variant ----------------------------------------------------------------

template <class Archive, typename S, int O, template <typename, int> class JC>
void serialize(Archive& ar, velkor::JointDataTpl<S, O, JC>& x, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::JointDataTpl");
  velkor::serialization::internal::JointNestingGuard nesting;
  if constexpr (Archive::is_loading::value)
    velkor::serialization::internal::loadTrackedJointVariant(ar, x.toVariant());
  else
    ar& make_nvp("base_variant", x.toVariant());
}

/// The joint-data variant is tracked always: an object identifier precedes every one.
template <>
struct tracking_level<velkor::JointDataVariant> {
  typedef mpl::integral_c_tag tag;
  typedef mpl::int_<track_always> type;
  BOOST_STATIC_CONSTANT(int, value = tracking_level::type::value);
};

}  // namespace serialization
}  // namespace boost
