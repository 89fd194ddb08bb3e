#pragma once
// Archive layouts of the query records. Every type is a plain class object (version 0, class information
// with its first object, never saved through a pointer, hence never tracked).
//  support-function guess: "data" with two "item" int32, like a fixed 3-vector.
//  point pair:       "elems": "count" (always 2) then two 3-vector "item"s.
//  QueryRequest:     "gjk_initial_guess", "enable_cached_gjk_guess", "cached_gjk_guess",
//                    "cached_support_func_guess", "gjk_max_iterations", "gjk_tolerance", "gjk_variant",
//                    "gjk_convergence_criterion", "gjk_convergence_criterion_type", "epa_max_iterations",
//                    "epa_tolerance", "collision_distance_threshold", "enable_timings".
//  CollisionRequest: "base", "num_max_contacts", "enable_contact", "enable_distance_lower_bound",
//                    "security_margin", "break_distance", "distance_upper_bound".
//  DistanceRequest:  "base", "enable_nearest_points", "enable_signed_distance", "rel_err", "abs_err".
//  QueryResult:      "cached_gjk_guess", "cached_support_func_guess" (the timings are not stored).
//  Contact:          "b1", "b2", "normal", "nearest_points", "pos", "penetration_depth".
//  CollisionResult:  "base", "contacts" (count, item_version, items), "distance_lower_bound",
//                    "nearest_points", "normal".
//  DistanceResult:   "base", "min_distance", "nearest_points", "normal", "b1", "b2".
// Enumerations are stored as their int32 values and a load refuses a value that names no enumerator;
// flags are stored as bools and a load accepts only 0 and 1; a contact count is checked against what the
// archive still holds. The geometries a contact or distance result names are not stored: they are null
// after a load.

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/collision-data.hpp"
#include "ostrel/serialization/archive.hpp"
#include "ostrel/serialization/class-version.hpp"
#include "skald/archive-traits.hpp"
#include "skald/eigen.hpp"
#include "skald/load-budget.hpp"

namespace ostrel {
namespace serialization {
namespace internal {

template <class Archive, typename Enum>
void saveEnum(Archive& ar, const char* name, Enum value) {
  const std::int32_t stored = static_cast<std::int32_t>(value);
  ar << boost::serialization::make_nvp(name, stored);
}

template <class Archive, typename Enum>
void loadEnum(Archive& ar, const char* name, Enum& value) {
  std::int32_t stored = 0;
  ar >> boost::serialization::make_nvp(name, stored);
  if (!isValidEnumValue(static_cast<Enum>(stored)))
    throw std::invalid_argument(std::string("The archive's ") + name + " is " + std::to_string(stored) +
                                ", which names no value of its enumeration.");
  value = static_cast<Enum>(stored);
}

template <class Archive>
void saveBool(Archive& ar, const char* name, bool value) {
  ar << boost::serialization::make_nvp(name, value);
}

/// A bool read as its byte: any other value than 0 and 1 is refused.
template <class Archive>
void loadBool(Archive& ar, const char* name, bool& value) {
  unsigned char stored = 0;
  ar >> boost::serialization::make_nvp(name, stored);
  if (stored > 1)
    throw std::invalid_argument(std::string("The archive's flag ") + name + " is neither 0 nor 1.");
  value = stored == 1;
}

/// Least bytes of one contact in a binary archive after the first (no class information): two int32,
/// three 3-vectors, the pair's count and two points, one double.
constexpr std::uint64_t kContactBinaryBytes = 4 + 4 + 24 + 8 + 48 + 24 + 8;

}  // namespace internal
}  // namespace serialization
}  // namespace ostrel

namespace boost {
namespace serialization {

// The point pair, with the archive library's layout of a fixed array ("elems" holding "count" and the
// items). A stored count other than 2 is refused: this system never writes another.
template <class Archive>
void save(Archive& ar, const ostrel::PointPair& pair, const unsigned int) {
  const ostrel::Vec3s points[2] = {pair[0], pair[1]};
  ar << make_nvp("elems", points);
}

template <class Archive>
void load(Archive& ar, ostrel::PointPair& pair, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::PointPair>(version);
  ostrel::Vec3s points[2] = {ostrel::Vec3s::Zero(), ostrel::Vec3s::Zero()};
  // The archive library's own array load refuses a count above 2 (array size too short).
  ar >> make_nvp("elems", points);
  pair[0] = points[0];
  pair[1] = points[1];
}

template <class Archive>
void serialize(Archive& ar, ostrel::PointPair& pair, const unsigned int version) {
  split_free(ar, pair, version);
}

template <class Archive>
void save(Archive& ar, const ostrel::QueryRequest& request, const unsigned int) {
  using namespace ostrel::serialization::internal;
  saveEnum(ar, "gjk_initial_guess", request.gjk_initial_guess);
  saveBool(ar, "enable_cached_gjk_guess", request.enable_cached_gjk_guess);
  ar << make_nvp("cached_gjk_guess", request.cached_gjk_guess);
  ar << make_nvp("cached_support_func_guess", request.cached_support_func_guess);
  const std::uint64_t gjk_max_iterations = request.gjk_max_iterations;
  ar << BOOST_SERIALIZATION_NVP(gjk_max_iterations);
  ar << make_nvp("gjk_tolerance", request.gjk_tolerance);
  saveEnum(ar, "gjk_variant", request.gjk_variant);
  saveEnum(ar, "gjk_convergence_criterion", request.gjk_convergence_criterion);
  saveEnum(ar, "gjk_convergence_criterion_type", request.gjk_convergence_criterion_type);
  const std::uint64_t epa_max_iterations = request.epa_max_iterations;
  ar << BOOST_SERIALIZATION_NVP(epa_max_iterations);
  ar << make_nvp("epa_tolerance", request.epa_tolerance);
  ar << make_nvp("collision_distance_threshold", request.collision_distance_threshold);
  saveBool(ar, "enable_timings", request.enable_timings);
}

template <class Archive>
void load(Archive& ar, ostrel::QueryRequest& request, const unsigned int version) {
  using namespace ostrel::serialization::internal;
  ostrel::serialization::checkClassVersion<Archive, ostrel::QueryRequest>(version);
  loadEnum(ar, "gjk_initial_guess", request.gjk_initial_guess);
  loadBool(ar, "enable_cached_gjk_guess", request.enable_cached_gjk_guess);
  ar >> make_nvp("cached_gjk_guess", request.cached_gjk_guess);
  ar >> make_nvp("cached_support_func_guess", request.cached_support_func_guess);
  std::uint64_t gjk_max_iterations = 0;
  ar >> BOOST_SERIALIZATION_NVP(gjk_max_iterations);
  request.gjk_max_iterations = gjk_max_iterations;
  ar >> make_nvp("gjk_tolerance", request.gjk_tolerance);
  loadEnum(ar, "gjk_variant", request.gjk_variant);
  loadEnum(ar, "gjk_convergence_criterion", request.gjk_convergence_criterion);
  loadEnum(ar, "gjk_convergence_criterion_type", request.gjk_convergence_criterion_type);
  std::uint64_t epa_max_iterations = 0;
  ar >> BOOST_SERIALIZATION_NVP(epa_max_iterations);
  request.epa_max_iterations = epa_max_iterations;
  ar >> make_nvp("epa_tolerance", request.epa_tolerance);
  ar >> make_nvp("collision_distance_threshold", request.collision_distance_threshold);
  loadBool(ar, "enable_timings", request.enable_timings);
}

template <class Archive>
void serialize(Archive& ar, ostrel::QueryRequest& request, const unsigned int version) {
  split_free(ar, request, version);
}

template <class Archive>
void save(Archive& ar, const ostrel::CollisionRequest& request, const unsigned int) {
  using namespace ostrel::serialization::internal;
  ar << make_nvp("base", base_object<ostrel::QueryRequest>(request));
  const std::uint64_t num_max_contacts = request.num_max_contacts;
  ar << BOOST_SERIALIZATION_NVP(num_max_contacts);
  saveBool(ar, "enable_contact", request.enable_contact);
  saveBool(ar, "enable_distance_lower_bound", request.enable_distance_lower_bound);
  ar << make_nvp("security_margin", request.security_margin);
  ar << make_nvp("break_distance", request.break_distance);
  ar << make_nvp("distance_upper_bound", request.distance_upper_bound);
}

template <class Archive>
void load(Archive& ar, ostrel::CollisionRequest& request, const unsigned int version) {
  using namespace ostrel::serialization::internal;
  ostrel::serialization::checkClassVersion<Archive, ostrel::CollisionRequest>(version);
  ar >> make_nvp("base", base_object<ostrel::QueryRequest>(request));
  std::uint64_t num_max_contacts = 0;
  ar >> BOOST_SERIALIZATION_NVP(num_max_contacts);
  request.num_max_contacts = num_max_contacts;
  loadBool(ar, "enable_contact", request.enable_contact);
  loadBool(ar, "enable_distance_lower_bound", request.enable_distance_lower_bound);
  ar >> make_nvp("security_margin", request.security_margin);
  ar >> make_nvp("break_distance", request.break_distance);
  ar >> make_nvp("distance_upper_bound", request.distance_upper_bound);
}

template <class Archive>
void serialize(Archive& ar, ostrel::CollisionRequest& request, const unsigned int version) {
  split_free(ar, request, version);
}

template <class Archive>
void save(Archive& ar, const ostrel::DistanceRequest& request, const unsigned int) {
  using namespace ostrel::serialization::internal;
  ar << make_nvp("base", base_object<ostrel::QueryRequest>(request));
  saveBool(ar, "enable_nearest_points", request.enable_nearest_points);
  saveBool(ar, "enable_signed_distance", request.enable_signed_distance);
  ar << make_nvp("rel_err", request.rel_err);
  ar << make_nvp("abs_err", request.abs_err);
}

template <class Archive>
void load(Archive& ar, ostrel::DistanceRequest& request, const unsigned int version) {
  using namespace ostrel::serialization::internal;
  ostrel::serialization::checkClassVersion<Archive, ostrel::DistanceRequest>(version);
  ar >> make_nvp("base", base_object<ostrel::QueryRequest>(request));
  loadBool(ar, "enable_nearest_points", request.enable_nearest_points);
  loadBool(ar, "enable_signed_distance", request.enable_signed_distance);
  ar >> make_nvp("rel_err", request.rel_err);
  ar >> make_nvp("abs_err", request.abs_err);
}

template <class Archive>
void serialize(Archive& ar, ostrel::DistanceRequest& request, const unsigned int version) {
  split_free(ar, request, version);
}

/// The query result: one body for both directions (the timings are not stored).
template <class Archive>
void serialize(Archive& ar, ostrel::QueryResult& result, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::QueryResult>(version);
  ar& make_nvp("cached_gjk_guess", result.cached_gjk_guess);
  ar& make_nvp("cached_support_func_guess", result.cached_support_func_guess);
}

template <class Archive>
void save(Archive& ar, const ostrel::Contact& contact, const unsigned int) {
  ar << make_nvp("b1", contact.b1);
  ar << make_nvp("b2", contact.b2);
  ar << make_nvp("normal", contact.normal);
  ar << make_nvp("nearest_points", contact.nearest_points);
  ar << make_nvp("pos", contact.pos);
  ar << make_nvp("penetration_depth", contact.penetration_depth);
}

template <class Archive>
void load(Archive& ar, ostrel::Contact& contact, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Contact>(version);
  ar >> make_nvp("b1", contact.b1);
  ar >> make_nvp("b2", contact.b2);
  ar >> make_nvp("normal", contact.normal);
  ar >> make_nvp("nearest_points", contact.nearest_points);
  ar >> make_nvp("pos", contact.pos);
  ar >> make_nvp("penetration_depth", contact.penetration_depth);
  contact.o1 = nullptr;
  contact.o2 = nullptr;
}

template <class Archive>
void serialize(Archive& ar, ostrel::Contact& contact, const unsigned int version) {
  split_free(ar, contact, version);
}

/// The contact list, in the archive library's layout of a vector of objects: "count", "item_version",
/// then one "item" per contact.
template <class Archive>
void save(Archive& ar, const std::vector<ostrel::Contact>& contacts, const unsigned int) {
  const collection_size_type count(contacts.size());
  ar << BOOST_SERIALIZATION_NVP(count);
  const item_version_type item_version(0);
  ar << BOOST_SERIALIZATION_NVP(item_version);
  for (const ostrel::Contact& contact : contacts) ar << make_nvp("item", contact);
}

template <class Archive>
void load(Archive& ar, std::vector<ostrel::Contact>& contacts, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, std::vector<ostrel::Contact>>(version);
  collection_size_type count;
  ar >> BOOST_SERIALIZATION_NVP(count);
  item_version_type item_version(0);
  ar >> BOOST_SERIALIZATION_NVP(item_version);
  skald::checkArchiveCount(
      count, skald::minItemBytes<Archive>(ostrel::serialization::internal::kContactBinaryBytes));
  contacts.clear();
  contacts.resize(count);
  for (ostrel::Contact& contact : contacts) ar >> make_nvp("item", contact);
}

template <class Archive>
void serialize(Archive& ar, std::vector<ostrel::Contact>& contacts, const unsigned int version) {
  split_free(ar, contacts, version);
}

template <class Archive>
void save(Archive& ar, const ostrel::CollisionResult& result, const unsigned int) {
  ar << make_nvp("base", base_object<ostrel::QueryResult>(result));
  ar << make_nvp("contacts", result.contacts);
  ar << make_nvp("distance_lower_bound", result.distance_lower_bound);
  ar << make_nvp("nearest_points", result.nearest_points);
  ar << make_nvp("normal", result.normal);
}

/// The contacts are read into a list of their own and handed to the result once all are read.
template <class Archive>
void load(Archive& ar, ostrel::CollisionResult& result, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::CollisionResult>(version);
  ar >> make_nvp("base", base_object<ostrel::QueryResult>(result));
  std::vector<ostrel::Contact> contacts;
  ar >> make_nvp("contacts", contacts);
  ostrel::internal::contactsWillMove(result.contacts);
  result.contacts.clear();
  for (const ostrel::Contact& contact : contacts) result.addContact(contact);
  ar >> make_nvp("distance_lower_bound", result.distance_lower_bound);
  ar >> make_nvp("nearest_points", result.nearest_points);
  ar >> make_nvp("normal", result.normal);
}

template <class Archive>
void serialize(Archive& ar, ostrel::CollisionResult& result, const unsigned int version) {
  split_free(ar, result, version);
}

template <class Archive>
void save(Archive& ar, const ostrel::DistanceResult& result, const unsigned int) {
  ar << make_nvp("base", base_object<ostrel::QueryResult>(result));
  ar << make_nvp("min_distance", result.min_distance);
  ar << make_nvp("nearest_points", result.nearest_points);
  ar << make_nvp("normal", result.normal);
  ar << make_nvp("b1", result.b1);
  ar << make_nvp("b2", result.b2);
}

template <class Archive>
void load(Archive& ar, ostrel::DistanceResult& result, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::DistanceResult>(version);
  ar >> make_nvp("base", base_object<ostrel::QueryResult>(result));
  ar >> make_nvp("min_distance", result.min_distance);
  ar >> make_nvp("nearest_points", result.nearest_points);
  ar >> make_nvp("normal", result.normal);
  ar >> make_nvp("b1", result.b1);
  ar >> make_nvp("b2", result.b2);
  result.o1 = nullptr;
  result.o2 = nullptr;
}

template <class Archive>
void serialize(Archive& ar, ostrel::DistanceResult& result, const unsigned int version) {
  split_free(ar, result, version);
}

}  // namespace serialization
}  // namespace boost

// Type records under their keys; no result or request is ever saved through a pointer.
BOOST_CLASS_EXPORT_KEY2(ostrel::CollisionRequest, "::ostrel::CollisionRequest")
BOOST_CLASS_EXPORT_KEY2(ostrel::CollisionResult, "::ostrel::CollisionResult")
BOOST_CLASS_EXPORT_KEY2(ostrel::DistanceRequest, "::ostrel::DistanceRequest")
BOOST_CLASS_EXPORT_KEY2(ostrel::DistanceResult, "::ostrel::DistanceResult")

OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::CollisionRequest)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::CollisionResult)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::DistanceRequest)
OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::DistanceResult)
