#pragma once
// Joint models in archives. Every kind writes its four index fields ("i_id", "i_q", "i_v", "i_vExtended"),
// then its parameters: "axis" (a 3-vector object) for the unaligned kinds, "m_pitch" for the helical kinds,
// "axis1" and "axis2" for the universal joint. The composite writes its sizes, its six per-child tables,
// "njoints", its children and their placements; the mimic writes the joint it wraps, "scaling", "offset" and
// its own index fields last. The generic joint model writes the held kind's index fields, then
// "base_variant": "which" (the kind number) and "value" (the kind as an object). The variant is always
// tracked (an object identifier precedes it), every other type is written with class information, version 0.
//
// Loading reads a kind into a temporary and puts it into the variant only once it is complete; a kind
// number outside the 24 kinds, composites whose tables disagree with their children, and joints nested more
// than kMaxJointNesting deep are refused before anything changes.

#include <boost/archive/archive_exception.hpp>
#include <boost/mpl/at.hpp>
#include <boost/mpl/size.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/tracking.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "skald/archive-traits.hpp"
#include "skald/class-version.hpp"
#include "skald/eigen.hpp"
#include "skald/vector.hpp"
#include "velkor/multibody/joint/joint-basic-visitors.hpp"
#include "velkor/multibody/joint/joint-generic.hpp"
#include "velkor/multibody/joint/joints.hpp"
#include "velkor/serialization/se3.hpp"

namespace velkor {
/// The variant of the 24 joint kinds that a joint model of the default collection holds.
typedef JointCollectionDefaultTpl<double, 0>::JointModelVariant JointModelVariant;

namespace serialization {

/// Deepest nesting of composite and mimic joints that an archive may hold.
constexpr int kMaxJointNesting = 64;

namespace internal {

/// Counts the joint models being loaded on this thread, one inside the other.
class JointNestingGuard {
 public:
  JointNestingGuard() {
    if (++depth() > kMaxJointNesting) {
      --depth();
      throw std::invalid_argument("The archive nests joint models more than " + std::to_string(kMaxJointNesting) +
                                  " deep");
    }
  }
  ~JointNestingGuard() { --depth(); }
  JointNestingGuard(const JointNestingGuard&) = delete;
  JointNestingGuard& operator=(const JointNestingGuard&) = delete;

 private:
  static int& depth() {
    static thread_local int value = 0;
    return value;
  }
};

/// Counts the joint variants whose content has been read on this thread. The archive library skips the
/// content of a tracked object stored as a reference to an earlier one, leaving it default-constructed;
/// a joint is never stored that way, so a load that reads no variant content is refused.
inline unsigned long& jointVariantsRead() {
  static thread_local unsigned long value = 0;
  return value;
}

/// Reads the tracked variant `variant` under "base_variant"; refuses a reference to an earlier object.
template <class Archive, typename Variant>
void loadTrackedJointVariant(Archive& ar, Variant& variant) {
  const unsigned long before = jointVariantsRead();
  ar >> boost::serialization::make_nvp("base_variant", variant);
  if (jointVariantsRead() == before)
    throw std::invalid_argument("The archive refers to an earlier joint instead of holding one");
}

template <class Archive, typename Derived>
void serializeJointIndexes(Archive& ar, JointModelBase<Derived>& joint) {
  ar& boost::serialization::make_nvp("i_id", joint.i_id);
  ar& boost::serialization::make_nvp("i_q", joint.i_q);
  ar& boost::serialization::make_nvp("i_v", joint.i_v);
  ar& boost::serialization::make_nvp("i_vExtended", joint.i_vExtended);
}

[[noreturn]] inline void refuseComposite(const char* what) {
  throw std::invalid_argument(std::string("The archive holds a composite joint whose ") + what);
}

/// The tables of a loaded composite must describe its children: one entry each, the children's sizes, and
/// segments that follow one another from the first child's (the composite's own, once it is placed).
template <typename S, int O, template <typename, int> class JC>
void checkLoadedComposite(const JointModelCompositeTpl<S, O, JC>& c) {
  const std::size_t n = c.joints.size();
  if (c.njoints < 0 || static_cast<std::size_t>(c.njoints) != n || c.jointPlacements.size() != n)
    refuseComposite("number of children disagrees with its tables");
  for (const auto* table : {&c.m_idx_q, &c.m_nqs, &c.m_idx_v, &c.m_nvs, &c.m_idx_vExtended, &c.m_nvExtendeds})
    if (table->size() != n) refuseComposite("number of children disagrees with its tables");
  const bool placed = c.i_q >= 0;
  long long q = n > 0 && !placed ? c.m_idx_q[0] : c.i_q;
  long long v = n > 0 && !placed ? c.m_idx_v[0] : c.i_v;
  long long e = n > 0 && !placed ? c.m_idx_vExtended[0] : c.i_vExtended;
  const long long q0 = q, v0 = v, e0 = e;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& child = c.joints[i];
    if (c.m_idx_q[i] != q || c.m_idx_v[i] != v || c.m_idx_vExtended[i] != e || c.m_nqs[i] != child.nq() ||
        c.m_nvs[i] != child.nv() || c.m_nvExtendeds[i] != child.nvExtended())
      refuseComposite("tables disagree with its children");
    q += child.nq();
    v += child.nv();
    e += child.nvExtended();
  }
  if (q - q0 != c.m_nq || v - v0 != c.m_nv || e - e0 != c.m_nvExtended)
    refuseComposite("sizes disagree with its children");
}

/// The parameters that follow the index fields: none for most kinds.
template <class Archive, typename Joint>
void serializeJointParameters(Archive&, Joint&) {}
template <class Archive, typename S, int O, int axis>
void serializeJointParameters(Archive& ar, JointModelHelicalTpl<S, O, axis>& joint) {
  ar& boost::serialization::make_nvp("m_pitch", joint.m_pitch);
}
template <class Archive, typename S, int O>
void serializeJointParameters(Archive& ar, JointModelRevoluteUnalignedTpl<S, O>& joint) {
  ar& boost::serialization::make_nvp("axis", joint.axis);
}
template <class Archive, typename S, int O>
void serializeJointParameters(Archive& ar, JointModelPrismaticUnalignedTpl<S, O>& joint) {
  ar& boost::serialization::make_nvp("axis", joint.axis);
}
template <class Archive, typename S, int O>
void serializeJointParameters(Archive& ar, JointModelRevoluteUnboundedUnalignedTpl<S, O>& joint) {
  ar& boost::serialization::make_nvp("axis", joint.axis);
}
template <class Archive, typename S, int O>
void serializeJointParameters(Archive& ar, JointModelHelicalUnalignedTpl<S, O>& joint) {
  ar& boost::serialization::make_nvp("axis", joint.axis);
  ar& boost::serialization::make_nvp("m_pitch", joint.m_pitch);
}
template <class Archive, typename S, int O>
void serializeJointParameters(Archive& ar, JointModelUniversalTpl<S, O>& joint) {
  ar& boost::serialization::make_nvp("axis1", joint.axis1);
  ar& boost::serialization::make_nvp("axis2", joint.axis2);
}

template <class Archive, typename Joint>
void serializeSimpleJoint(Archive& ar, Joint& joint, const unsigned int version, const char* type_name) {
  skald::checkClassVersion<Archive>(version, type_name);
  serializeJointIndexes(ar, joint);
  serializeJointParameters(ar, joint);
}

/// Loads "value" as kind `I` when `which` is `I`, else tries the next kind.
template <int I, int N>
struct JointKindLoader {
  template <class Archive, typename Variant>
  static void load(Archive& ar, Variant& variant, int which) {
    if (which != I) return JointKindLoader<I + 1, N>::load(ar, variant, which);
    typedef typename boost::mpl::at_c<typename Variant::types, I>::type Stored;
    typedef typename boost::unwrap_recursive<Stored>::type Kind;
    Kind temporary;
    ar >> boost::serialization::make_nvp("value", temporary);
    variant = std::move(temporary);
    ar.reset_object_address(&boost::get<Kind>(variant), &temporary);
  }
};
template <int N>
struct JointKindLoader<N, N> {
  template <class Archive, typename Variant>
  static void load(Archive&, Variant&, int) {}
};

/// The joint variants, stored as their kind number "which" and the held kind "value" (joint-data.hpp adds
/// the variant of joint datas).
template <typename Variant>
struct IsJointVariant : std::false_type {};
template <>
struct IsJointVariant<JointModelVariant> : std::true_type {};

/// A joint variant (of models or of data) as its kind index "which", then the held kind as "value".
template <class Archive, typename Variant>
void saveJointVariant(Archive& ar, const Variant& variant) {
  const int which = variant.which();
  ar << boost::serialization::make_nvp("which", which);
  boost::apply_visitor([&ar](const auto& held) { ar << boost::serialization::make_nvp("value", held); }, variant);
}

/// Reads what saveJointVariant wrote; a kind index outside the variant is refused before anything is read.
template <class Archive, typename Variant>
void loadJointVariant(Archive& ar, Variant& variant, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "boost::variant");
  constexpr int kinds = boost::mpl::size<typename Variant::types>::value;
  ++jointVariantsRead();
  int which;
  ar >> boost::serialization::make_nvp("which", which);
  if (which < 0 || which >= kinds)
    throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_version);
  JointKindLoader<0, kinds>::load(ar, variant, which);
}

}  // namespace internal

}  // namespace serialization
}  // namespace velkor

namespace skald {
/// A stored joint model: the wrapper's four index fields, the variant's object identifier, the kind
/// number and the held kind's own four index fields (every kind writes them, or a joint holding them).
template <typename S, int O, template <typename, int> class JC>
struct ArchivedSize<velkor::JointModelTpl<S, O, JC>> {
  static constexpr std::uint64_t bytes = 2 * (sizeof(velkor::JointIndex) + 3 * sizeof(int)) + 4 + sizeof(int), tokens = 10;
};
}  // namespace skald

namespace boost {
namespace serialization {

// --- the simple kinds ------------------------------------------------------------------------------------

#define VELKOR_SERIALIZE_JOINT_KIND(TEMPLATE_HEAD, TYPE)                                       \
  TEMPLATE_HEAD void serialize(Archive& ar, TYPE& joint, const unsigned int version) {        \
    velkor::serialization::internal::serializeSimpleJoint(ar, joint, version, "velkor::" #TYPE); \
  }
#define VELKOR_KIND_WITH_AXIS template <class Archive, typename S, int O, int axis>
#define VELKOR_KIND template <class Archive, typename S, int O>
#define VELKOR_AXIS_ARGS <S, O, axis>
#define VELKOR_ARGS <S, O>
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND_WITH_AXIS, velkor::JointModelRevoluteTpl VELKOR_AXIS_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND_WITH_AXIS, velkor::JointModelPrismaticTpl VELKOR_AXIS_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND_WITH_AXIS, velkor::JointModelRevoluteUnboundedTpl VELKOR_AXIS_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND_WITH_AXIS, velkor::JointModelHelicalTpl VELKOR_AXIS_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND, velkor::JointModelFreeFlyerTpl VELKOR_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND, velkor::JointModelPlanarTpl VELKOR_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND, velkor::JointModelSphericalTpl VELKOR_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND, velkor::JointModelSphericalZYXTpl VELKOR_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND, velkor::JointModelTranslationTpl VELKOR_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND, velkor::JointModelRevoluteUnalignedTpl VELKOR_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND, velkor::JointModelPrismaticUnalignedTpl VELKOR_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND, velkor::JointModelRevoluteUnboundedUnalignedTpl VELKOR_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND, velkor::JointModelHelicalUnalignedTpl VELKOR_ARGS)
VELKOR_SERIALIZE_JOINT_KIND(VELKOR_KIND, velkor::JointModelUniversalTpl VELKOR_ARGS)
#undef VELKOR_ARGS
#undef VELKOR_AXIS_ARGS
#undef VELKOR_KIND
#undef VELKOR_KIND_WITH_AXIS
#undef VELKOR_SERIALIZE_JOINT_KIND

// --- composite ---------------------------------------------------------------------------------------------

template <class Archive, typename S, int O, template <typename, int> class JC>
void serialize(Archive& ar, velkor::JointModelCompositeTpl<S, O, JC>& joint, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::JointModelCompositeTpl");
  velkor::serialization::internal::serializeJointIndexes(ar, joint);
  ar& make_nvp("m_nq", joint.m_nq);
  ar& make_nvp("m_nv", joint.m_nv);
  ar& make_nvp("m_nvExtended", joint.m_nvExtended);
  ar& make_nvp("m_idx_q", joint.m_idx_q);
  ar& make_nvp("m_nqs", joint.m_nqs);
  ar& make_nvp("m_idx_v", joint.m_idx_v);
  ar& make_nvp("m_nvs", joint.m_nvs);
  ar& make_nvp("m_idx_vExtended", joint.m_idx_vExtended);
  ar& make_nvp("m_nvExtendeds", joint.m_nvExtendeds);
  ar& make_nvp("njoints", joint.njoints);
  ar& make_nvp("joints", joint.joints);
  ar& make_nvp("jointPlacements", joint.jointPlacements);
  if (Archive::is_loading::value) velkor::serialization::internal::checkLoadedComposite(joint);
}

// --- mimic -------------------------------------------------------------------------------------------------

template <class Archive, typename S, int O, template <typename, int> class JC>
void save(Archive& ar, const velkor::JointModelMimicTpl<S, O, JC>& joint, const unsigned int) {
  ar << make_nvp("jmodel", joint.jmodel);
  ar << make_nvp("scaling", joint.m_scaling);
  ar << make_nvp("offset", joint.m_offset);
  ar << make_nvp("i_id", joint.i_id);
  ar << make_nvp("i_q", joint.i_q);
  ar << make_nvp("i_v", joint.i_v);
  ar << make_nvp("i_vExtended", joint.i_vExtended);
}

template <class Archive, typename S, int O, template <typename, int> class JC>
void load(Archive& ar, velkor::JointModelMimicTpl<S, O, JC>& joint, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::JointModelMimicTpl");
  ar >> make_nvp("jmodel", joint.jmodel);
  const bool mimicable = boost::apply_visitor(
      [](const auto& held) { return velkor::is_mimicable<typename std::decay<decltype(held)>::type>::value; },
      joint.jmodel.toVariant());
  if (!mimicable) throw std::invalid_argument("The archive holds a mimic joint of a kind that cannot be mimicked");
  ar >> make_nvp("scaling", joint.m_scaling);
  ar >> make_nvp("offset", joint.m_offset);
  velkor::JointIndex i_id;
  int i_q, i_v, i_vExtended;
  ar >> make_nvp("i_id", i_id);
  ar >> make_nvp("i_q", i_q);
  ar >> make_nvp("i_v", i_v);
  ar >> make_nvp("i_vExtended", i_vExtended);
  // The wrapped joint holds the kind and the parameters; its segment is the mimicked joint's, read from
  // the mimic's own indexes.
  velkor::setJointModelIndexes(joint.jmodel, joint.jmodel.id(), 0, 0, joint.jmodel.idx_vExtended());
  joint.i_q = i_q;
  joint.i_v = i_v;
  joint.setIndexes(i_id, i_q, i_v, i_vExtended);  // refuses a directing joint that does not come first
  joint.mimickingNq = joint.jmodel.nq();
  joint.mimickingNvExtended = joint.jmodel.nvExtended();
}

template <class Archive, typename S, int O, template <typename, int> class JC>
void serialize(Archive& ar, velkor::JointModelMimicTpl<S, O, JC>& joint, const unsigned int version) {
  split_free(ar, joint, version);
}

// --- the generic joint model and its variant ---------------------------------------------------------------

template <class Archive, typename S, int O, template <typename, int> class JC>
void save(Archive& ar, const velkor::JointModelTpl<S, O, JC>& joint, const unsigned int) {
  velkor::JointIndex i_id = joint.id();
  int i_q = joint.idx_q(), i_v = joint.idx_v(), i_vExtended = joint.idx_vExtended();
  ar << make_nvp("i_id", i_id);
  ar << make_nvp("i_q", i_q);
  ar << make_nvp("i_v", i_v);
  ar << make_nvp("i_vExtended", i_vExtended);
  ar << make_nvp("base_variant", joint.toVariant());
}

template <class Archive, typename S, int O, template <typename, int> class JC>
void load(Archive& ar, velkor::JointModelTpl<S, O, JC>& joint, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::JointModelTpl");
  velkor::serialization::internal::JointNestingGuard nesting;
  // The wrapper's index fields repeat those inside "value", which are the ones kept.
  velkor::JointIndex i_id;
  int i_q, i_v, i_vExtended;
  ar >> make_nvp("i_id", i_id);
  ar >> make_nvp("i_q", i_q);
  ar >> make_nvp("i_v", i_v);
  ar >> make_nvp("i_vExtended", i_vExtended);
  velkor::serialization::internal::loadTrackedJointVariant(ar, joint.toVariant());
}

template <class Archive, typename S, int O, template <typename, int> class JC>
void serialize(Archive& ar, velkor::JointModelTpl<S, O, JC>& joint, const unsigned int version) {
  split_free(ar, joint, version);
}

// The variant is a deduced parameter. An overload taking the variant type itself made every save, load and
// serialize call of a layout, whatever its argument, ask whether that argument converts to the variant, and
// the variant's converting constructor answers by testing each of its 24 kinds.
template <class Archive, typename T0, typename... TN>
typename std::enable_if<velkor::serialization::internal::IsJointVariant<boost::variant<T0, TN...>>::value>::type save(
    Archive& ar, const boost::variant<T0, TN...>& variant, const unsigned int) {
  velkor::serialization::internal::saveJointVariant(ar, variant);
}

template <class Archive, typename T0, typename... TN>
typename std::enable_if<velkor::serialization::internal::IsJointVariant<boost::variant<T0, TN...>>::value>::type load(
    Archive& ar, boost::variant<T0, TN...>& variant, const unsigned int version) {
  velkor::serialization::internal::loadJointVariant(ar, variant, version);
}

template <class Archive, typename T0, typename... TN>
typename std::enable_if<velkor::serialization::internal::IsJointVariant<boost::variant<T0, TN...>>::value>::type
serialize(Archive& ar, boost::variant<T0, TN...>& variant, const unsigned int version) {
  split_free(ar, variant, version);
}

/// The joint-model variant is tracked always: an object identifier precedes every one.
template <>
struct tracking_level<velkor::JointModelVariant> {
  typedef mpl::integral_c_tag tag;
  typedef mpl::int_<track_always> type;
  BOOST_STATIC_CONSTANT(int, value = tracking_level::type::value);
};

}  // namespace serialization
}  // namespace boost
