/*
 * Builds, for one scalar type and one options value, a tagged union of joint models and a matching
 * one of joint data, and answers two compile-time questions about a kind. The model and data lists
 * run in parallel, so a model and its data share the same position, and that position is the link
 * between the two variants. The traits look only at the static type: they default to false and are
 * switched on by partial specialisations, so a kind that is not listed is refused without an
 * error. Nothing here runs or holds state.
 */
#pragma once
// The closed set of joint kinds, in the fixed order that the kind number (and every archive) refers to.

#include <boost/mpl/vector/vector30.hpp>
#include <boost/variant.hpp>

#include "velkor/multibody/joint/joint-free-flyer.hpp"
#include "velkor/multibody/joint/joint-helical-unaligned.hpp"
#include "velkor/multibody/joint/joint-helical.hpp"
#include "velkor/multibody/joint/joint-planar.hpp"
#include "velkor/multibody/joint/joint-prismatic-unaligned.hpp"
#include "velkor/multibody/joint/joint-prismatic.hpp"
#include "velkor/multibody/joint/joint-revolute-unaligned.hpp"
#include "velkor/multibody/joint/joint-revolute-unbounded-unaligned.hpp"
#include "velkor/multibody/joint/joint-revolute-unbounded.hpp"
#include "velkor/multibody/joint/joint-revolute.hpp"
#include "velkor/multibody/joint/joint-spherical-ZYX.hpp"
#include "velkor/multibody/joint/joint-spherical.hpp"
#include "velkor/multibody/joint/joint-translation.hpp"
#include "velkor/multibody/joint/joint-universal.hpp"

namespace velkor {

/// The 24 joint kinds as two variants (models and data) in kind order: 0-2 RX, RY, RZ; 3 FreeFlyer; 4 Planar;
/// 5 RevoluteUnaligned; 6 Spherical; 7 SphericalZYX; 8-10 PX, PY, PZ; 11 PrismaticUnaligned; 12 Translation;
/// 13-15 RUBX, RUBY, RUBZ; 16 RevoluteUnboundedUnaligned; 17-19 HX, HY, HZ; 20 HelicalUnaligned; 21 Universal;
/// 22 Composite; 23 Mimic. The simple kinds are stored inline; the two recursive kinds in a heap box.
template <typename _Scalar, int _Options>
struct JointCollectionDefaultTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };

  // The trailing 0, 1 or 2 is part of the type, so the X, Y and Z forms of a kind are three
  // unrelated types and each takes its own place in the variant. The unaligned kinds have no such
  // argument and take one place each.
  typedef JointModelRevoluteTpl<Scalar, Options, 0> JointModelRX;
  typedef JointModelRevoluteTpl<Scalar, Options, 1> JointModelRY;
  typedef JointModelRevoluteTpl<Scalar, Options, 2> JointModelRZ;
  typedef JointModelFreeFlyerTpl<Scalar, Options> JointModelFreeFlyer;
  typedef JointModelPlanarTpl<Scalar, Options> JointModelPlanar;
  typedef JointModelRevoluteUnalignedTpl<Scalar, Options> JointModelRevoluteUnaligned;
  typedef JointModelSphericalTpl<Scalar, Options> JointModelSpherical;
  typedef JointModelSphericalZYXTpl<Scalar, Options> JointModelSphericalZYX;
  typedef JointModelPrismaticTpl<Scalar, Options, 0> JointModelPX;
  typedef JointModelPrismaticTpl<Scalar, Options, 1> JointModelPY;
  typedef JointModelPrismaticTpl<Scalar, Options, 2> JointModelPZ;
  typedef JointModelPrismaticUnalignedTpl<Scalar, Options> JointModelPrismaticUnaligned;
  typedef JointModelTranslationTpl<Scalar, Options> JointModelTranslation;
  typedef JointModelRevoluteUnboundedTpl<Scalar, Options, 0> JointModelRUBX;
  typedef JointModelRevoluteUnboundedTpl<Scalar, Options, 1> JointModelRUBY;
  typedef JointModelRevoluteUnboundedTpl<Scalar, Options, 2> JointModelRUBZ;
  typedef JointModelRevoluteUnboundedUnalignedTpl<Scalar, Options> JointModelRevoluteUnboundedUnaligned;
  typedef JointModelHelicalTpl<Scalar, Options, 0> JointModelHX;
  typedef JointModelHelicalTpl<Scalar, Options, 1> JointModelHY;
  typedef JointModelHelicalTpl<Scalar, Options, 2> JointModelHZ;
  typedef JointModelHelicalUnalignedTpl<Scalar, Options> JointModelHelicalUnaligned;
  typedef JointModelUniversalTpl<Scalar, Options> JointModelUniversal;
  // The collection passes its own template to the composite and mimic kinds, which makes the types
  // recursive. Naming them in a typedef does not instantiate them, so declarations are enough at
  // this point; their full definitions are needed where a variant is constructed, copied or
  // destroyed.
  typedef JointModelCompositeTpl<Scalar, Options, velkor::JointCollectionDefaultTpl> JointModelComposite;
  typedef JointModelMimicTpl<Scalar, Options, velkor::JointCollectionDefaultTpl> JointModelMimic;

  // Each data type takes the same template arguments as its model above; a differing axis would
  // still compile here but would pair a model with the data of another axis.
  typedef JointDataRevoluteTpl<Scalar, Options, 0> JointDataRX;
  typedef JointDataRevoluteTpl<Scalar, Options, 1> JointDataRY;
  typedef JointDataRevoluteTpl<Scalar, Options, 2> JointDataRZ;
  typedef JointDataFreeFlyerTpl<Scalar, Options> JointDataFreeFlyer;
  typedef JointDataPlanarTpl<Scalar, Options> JointDataPlanar;
  typedef JointDataRevoluteUnalignedTpl<Scalar, Options> JointDataRevoluteUnaligned;
  typedef JointDataSphericalTpl<Scalar, Options> JointDataSpherical;
  typedef JointDataSphericalZYXTpl<Scalar, Options> JointDataSphericalZYX;
  typedef JointDataPrismaticTpl<Scalar, Options, 0> JointDataPX;
  typedef JointDataPrismaticTpl<Scalar, Options, 1> JointDataPY;
  typedef JointDataPrismaticTpl<Scalar, Options, 2> JointDataPZ;
  typedef JointDataPrismaticUnalignedTpl<Scalar, Options> JointDataPrismaticUnaligned;
  typedef JointDataTranslationTpl<Scalar, Options> JointDataTranslation;
  typedef JointDataRevoluteUnboundedTpl<Scalar, Options, 0> JointDataRUBX;
  typedef JointDataRevoluteUnboundedTpl<Scalar, Options, 1> JointDataRUBY;
  typedef JointDataRevoluteUnboundedTpl<Scalar, Options, 2> JointDataRUBZ;
  typedef JointDataRevoluteUnboundedUnalignedTpl<Scalar, Options> JointDataRevoluteUnboundedUnaligned;
  typedef JointDataHelicalTpl<Scalar, Options, 0> JointDataHX;
  typedef JointDataHelicalTpl<Scalar, Options, 1> JointDataHY;
  typedef JointDataHelicalTpl<Scalar, Options, 2> JointDataHZ;
  typedef JointDataHelicalUnalignedTpl<Scalar, Options> JointDataHelicalUnaligned;
  typedef JointDataUniversalTpl<Scalar, Options> JointDataUniversal;
  typedef JointDataCompositeTpl<Scalar, Options, velkor::JointCollectionDefaultTpl> JointDataComposite;
  typedef JointDataMimicTpl<Scalar, Options, velkor::JointCollectionDefaultTpl> JointDataMimic;

  // More than the 20 types that a variadic boost::variant accepts, hence the explicit sequence.
  typedef boost::mpl::vector24<
      JointModelRX, JointModelRY, JointModelRZ, JointModelFreeFlyer, JointModelPlanar, JointModelRevoluteUnaligned,
      JointModelSpherical, JointModelSphericalZYX, JointModelPX, JointModelPY, JointModelPZ,
      JointModelPrismaticUnaligned, JointModelTranslation, JointModelRUBX, JointModelRUBY, JointModelRUBZ,
      JointModelRevoluteUnboundedUnaligned, JointModelHX, JointModelHY, JointModelHZ, JointModelHelicalUnaligned,
      JointModelUniversal, boost::recursive_wrapper<JointModelComposite>, boost::recursive_wrapper<JointModelMimic>>
      JointModelTypes;
  // `which()` on this variant returns the zero-based place in the list: 9 for JointModelPY, 22 for
  // JointModelComposite. A default-constructed variant holds the first type, JointModelRX.
  // `recursive_wrapper` is transparent to visitors and to `boost::get`, which see
  // JointModelComposite itself.
  typedef typename boost::make_variant_over<JointModelTypes>::type JointModelVariant;

  // Must keep the order of JointModelTypes entry by entry: Spherical is 6 in both lists. Inserting
  // a kind in the middle shifts every later number (a new entry before PX would turn PX from 8
  // into 9), so a new kind belongs at the end of both lists, with `vector24` changed to the new
  // length.
  typedef boost::mpl::vector24<
      JointDataRX, JointDataRY, JointDataRZ, JointDataFreeFlyer, JointDataPlanar, JointDataRevoluteUnaligned,
      JointDataSpherical, JointDataSphericalZYX, JointDataPX, JointDataPY, JointDataPZ, JointDataPrismaticUnaligned,
      JointDataTranslation, JointDataRUBX, JointDataRUBY, JointDataRUBZ, JointDataRevoluteUnboundedUnaligned,
      JointDataHX, JointDataHY, JointDataHZ, JointDataHelicalUnaligned, JointDataUniversal,
      boost::recursive_wrapper<JointDataComposite>, boost::recursive_wrapper<JointDataMimic>>
      JointDataTypes;
  // The inline storage is at least as large as the largest simple data type, whichever kind is
  // held. Copying a variant that holds a composite or a mimic allocates a new box and copies its
  // content, so two variants do not share one.
  typedef typename boost::make_variant_over<JointDataTypes>::type JointDataVariant;
};

/// The kinds that a mimic joint may wrap: one degree of freedom about or along one axis.
template <typename T>
struct is_mimicable : std::false_type {};
// Leaving the axis as a parameter lets one specialisation cover X, Y and Z. The match is on the
// exact type: `const JointModelRX` or a reference to it falls back to false, so qualifiers must be
// stripped first.
template <typename S, int O, int a>
struct is_mimicable<JointModelRevoluteTpl<S, O, a>> : std::true_type {};
template <typename S, int O, int a>
struct is_mimicable<JointModelPrismaticTpl<S, O, a>> : std::true_type {};
// Accepted although its configuration has two entries, because the criterion is the single degree
// of freedom and not the configuration size.
template <typename S, int O, int a>
struct is_mimicable<JointModelRevoluteUnboundedTpl<S, O, a>> : std::true_type {};
// A helical joint both turns and slides, but the pitch ties the two together, so one velocity
// still describes it.
template <typename S, int O, int a>
struct is_mimicable<JointModelHelicalTpl<S, O, a>> : std::true_type {};
template <typename S, int O>
struct is_mimicable<JointModelRevoluteUnalignedTpl<S, O>> : std::true_type {};
template <typename S, int O>
struct is_mimicable<JointModelPrismaticUnalignedTpl<S, O>> : std::true_type {};
template <typename S, int O>
struct is_mimicable<JointModelRevoluteUnboundedUnalignedTpl<S, O>> : std::true_type {};
template <typename S, int O>
struct is_mimicable<JointModelHelicalUnalignedTpl<S, O>> : std::true_type {};
// The data types repeat the eight model entries so that the trait gives the same answer for a
// model and its data; change both groups together. By kind number the result is true for 0-2, 5,
// 8-11 and 13-20, and false for 3, 4, 6, 7, 12 and 21-23, so a mimic is not itself mimicable.
template <typename S, int O, int a>
struct is_mimicable<JointDataRevoluteTpl<S, O, a>> : std::true_type {};
template <typename S, int O, int a>
struct is_mimicable<JointDataPrismaticTpl<S, O, a>> : std::true_type {};
template <typename S, int O, int a>
struct is_mimicable<JointDataRevoluteUnboundedTpl<S, O, a>> : std::true_type {};
template <typename S, int O, int a>
struct is_mimicable<JointDataHelicalTpl<S, O, a>> : std::true_type {};
template <typename S, int O>
struct is_mimicable<JointDataRevoluteUnalignedTpl<S, O>> : std::true_type {};
template <typename S, int O>
struct is_mimicable<JointDataPrismaticUnalignedTpl<S, O>> : std::true_type {};
template <typename S, int O>
struct is_mimicable<JointDataRevoluteUnboundedUnalignedTpl<S, O>> : std::true_type {};
template <typename S, int O>
struct is_mimicable<JointDataHelicalUnalignedTpl<S, O>> : std::true_type {};

/// Kinds whose configuration is the pair (cos, sin) of one angle.
template <typename T>
struct is_unbounded_revolute : std::false_type {};
// Only model types are listed, so ask with the model: the trait is false for JointDataRUBX. For
// these kinds the zero angle is (1, 0) and a quarter turn is (0, 1); an all-zero pair is no angle.
template <typename S, int O, int a>
struct is_unbounded_revolute<JointModelRevoluteUnboundedTpl<S, O, a>> : std::true_type {};
template <typename S, int O>
struct is_unbounded_revolute<JointModelRevoluteUnboundedUnalignedTpl<S, O>> : std::true_type {};

}  // namespace velkor
