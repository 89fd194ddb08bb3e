/*
 * Names the joint templates without defining them, so that headers can refer to each other's kinds
 * in any order. It also fixes the default template arguments: a default may be given only once, so
 * the later definitions must not repeat them. A source that includes nothing more can use these
 * types through pointers and references, but cannot create one or read its members.
 */
#pragma once
// Forward declarations of the joint kinds, their collection and the generic joint model and data.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "velkor/spatial/fwd.hpp"

namespace velkor {

/// Index of a joint in its model (or of a child inside a composite joint); unset = all bits set.
typedef std::uint64_t JointIndex;

namespace internal {
/// The value of an index that was never assigned.
constexpr JointIndex kUnsetJointIndex = std::numeric_limits<JointIndex>::max();
}  // namespace internal

// Declared ahead of the composite, mimic and generic templates because their default arguments
// name it.
template <typename Scalar, int Options = 0>
struct JointCollectionDefaultTpl;

// The axis is a compile-time argument, so axis 0 and axis 1 give two unrelated types, each needing
// its own place in a collection. With `axis` last and without a default, `Options` cannot have one
// either.
template <typename Scalar, int Options, int axis>
struct JointModelRevoluteTpl;
template <typename Scalar, int Options, int axis>
struct JointDataRevoluteTpl;
template <typename Scalar, int Options, int axis>
struct JointModelRevoluteUnboundedTpl;
template <typename Scalar, int Options, int axis>
struct JointDataRevoluteUnboundedTpl;
template <typename Scalar, int Options, int axis>
struct JointModelPrismaticTpl;
template <typename Scalar, int Options, int axis>
struct JointDataPrismaticTpl;
template <typename Scalar, int Options, int axis>
struct JointModelHelicalTpl;
template <typename Scalar, int Options, int axis>
struct JointDataHelicalTpl;
// From here on the kinds take no axis argument. For the unaligned ones this means that joints with
// different axis directions share one type.
template <typename Scalar, int Options = 0>
struct JointModelFreeFlyerTpl;
template <typename Scalar, int Options = 0>
struct JointDataFreeFlyerTpl;
template <typename Scalar, int Options = 0>
struct JointModelPlanarTpl;
template <typename Scalar, int Options = 0>
struct JointDataPlanarTpl;
template <typename Scalar, int Options = 0>
struct JointModelRevoluteUnalignedTpl;
template <typename Scalar, int Options = 0>
struct JointDataRevoluteUnalignedTpl;
template <typename Scalar, int Options = 0>
struct JointModelSphericalTpl;
template <typename Scalar, int Options = 0>
struct JointDataSphericalTpl;
template <typename Scalar, int Options = 0>
struct JointModelSphericalZYXTpl;
template <typename Scalar, int Options = 0>
struct JointDataSphericalZYXTpl;
template <typename Scalar, int Options = 0>
struct JointModelPrismaticUnalignedTpl;
template <typename Scalar, int Options = 0>
struct JointDataPrismaticUnalignedTpl;
template <typename Scalar, int Options = 0>
struct JointModelTranslationTpl;
template <typename Scalar, int Options = 0>
struct JointDataTranslationTpl;
template <typename Scalar, int Options = 0>
struct JointModelRevoluteUnboundedUnalignedTpl;
template <typename Scalar, int Options = 0>
struct JointDataRevoluteUnboundedUnalignedTpl;
template <typename Scalar, int Options = 0>
struct JointModelHelicalUnalignedTpl;
template <typename Scalar, int Options = 0>
struct JointDataHelicalUnalignedTpl;
template <typename Scalar, int Options = 0>
struct JointModelUniversalTpl;
template <typename Scalar, int Options = 0>
struct JointDataUniversalTpl;

// The collection is passed as a template rather than a type, so that code can instantiate it with
// the joint's own scalar and options, as `JC<S, O>`. A composite holds generic joints and a
// generic joint can hold a composite; these declarations let that cycle be written.
template <typename Scalar, int Options = 0, template <typename, int> class JointCollectionTpl = JointCollectionDefaultTpl>
struct JointModelCompositeTpl;
template <typename Scalar, int Options = 0, template <typename, int> class JointCollectionTpl = JointCollectionDefaultTpl>
struct JointDataCompositeTpl;
template <typename Scalar, int Options = 0, template <typename, int> class JointCollectionTpl = JointCollectionDefaultTpl>
struct JointModelMimicTpl;
template <typename Scalar, int Options = 0, template <typename, int> class JointCollectionTpl = JointCollectionDefaultTpl>
struct JointDataMimicTpl;
// The generic model and data must be used with the same three arguments: calc compares their kind
// numbers, which match only when both variants come from one collection.
template <typename Scalar, int Options = 0, template <typename, int> class JointCollectionTpl = JointCollectionDefaultTpl>
struct JointModelTpl;
template <typename Scalar, int Options = 0, template <typename, int> class JointCollectionTpl = JointCollectionDefaultTpl>
struct JointDataTpl;

// With the defaults filled in, this is `JointModelTpl<double, 0, JointCollectionDefaultTpl>`, the
// type whose explicit instantiation joint-basic-visitors.hpp declares. Other options or another
// collection give a different type, which that instantiation does not cover.
typedef JointModelTpl<double> JointModel;
typedef JointDataTpl<double> JointData;
typedef JointModelCompositeTpl<double> JointModelComposite;
typedef JointDataCompositeTpl<double> JointDataComposite;
typedef JointModelMimicTpl<double> JointModelMimic;
typedef JointDataMimicTpl<double> JointDataMimic;

}  // namespace velkor
