#pragma once
// std::vector in archives: the archive library's own layout, byte for byte (count, item version for
// vectors of objects, elements), with the stored count checked against what the archive has left before
// the vector is sized; the numbers of a vector of doubles or integers in text and XML archives written and
// read directly (text-numbers.hpp). Include this header, not the archive library's vector header alone, wherever a
// std::vector is serialized: these overloads are more specialized and take precedence.

#include <Eigen/Core>
#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/vector.hpp>
#include <vector>

#include "skald/archive-traits.hpp"
#include "skald/class-version.hpp"
#include "skald/load-budget.hpp"
#include "skald/string.hpp"
#include "skald/text-numbers.hpp"

namespace skald {
namespace internal {

template <typename Archive, typename U>
struct UseArrayOptimization
    : boost::serialization::use_array_optimization<Archive>::template apply<typename std::remove_const<U>::type>::type {};

template <typename Archive, typename Vector>
void saveVector(Archive& ar, const Vector& v, std::true_type /*raw block*/) {
  typedef typename Vector::value_type U;
  const boost::serialization::collection_size_type count(v.size());
  ar << BOOST_SERIALIZATION_NVP(count);
  if (!v.empty()) ar << boost::serialization::make_array<const U, boost::serialization::collection_size_type>(v.data(), count);
}

/// Whether the items of a vector of U in `Archive` are numbers that a text or XML archive writes and reads
/// directly (text-numbers.hpp).
template <typename Archive, typename U>
struct DirectTextItems
    : std::integral_constant<bool, DirectText<U>::value &&
                                       (std::is_base_of<boost::archive::text_iarchive, Archive>::value ||
                                        std::is_same<boost::archive::text_oarchive, Archive>::value ||
                                        std::is_base_of<boost::archive::xml_iarchive, Archive>::value ||
                                        std::is_same<boost::archive::xml_oarchive, Archive>::value)> {};

template <typename Archive, typename Vector>
void saveVector(Archive& ar, const Vector& v, std::false_type /*objects*/) {
  typedef typename Vector::value_type U;
  if constexpr (DirectTextItems<Archive, U>::value) {
    // The archive library's layout of a collection: the count, the item version, the items.
    const boost::serialization::collection_size_type count(v.size());
    ar << BOOST_SERIALIZATION_NVP(count);
    const boost::serialization::item_version_type item_version(boost::serialization::version<U>::value);
    ar << BOOST_SERIALIZATION_NVP(item_version);
    serializeArray(ar, nullptr, v.data(), v.size());
  } else {
    boost::serialization::stl::save_collection<Archive, Vector>(ar, v);
  }
}

template <typename Archive, typename Vector>
void loadVector(Archive& ar, Vector& v, std::true_type /*raw block*/) {
  typedef typename Vector::value_type U;
  boost::serialization::collection_size_type count;
  ar >> BOOST_SERIALIZATION_NVP(count);
  checkArchiveCount(count, minItemBytes<Archive>(sizeof(U)));
  v.resize(count);
  unsigned int item_version = 0;
  if (BOOST_SERIALIZATION_VECTOR_VERSIONED(ar.get_library_version())) ar >> BOOST_SERIALIZATION_NVP(item_version);
  if (!v.empty()) ar >> boost::serialization::make_array<U, boost::serialization::collection_size_type>(v.data(), count);
}

template <typename Archive, typename Vector>
void loadVector(Archive& ar, Vector& v, std::false_type /*objects*/) {
  const boost::serialization::library_version_type library_version(ar.get_library_version());
  boost::serialization::item_version_type item_version(0);
  boost::serialization::collection_size_type count;
  ar >> BOOST_SERIALIZATION_NVP(count);
  if (boost::serialization::library_version_type(3) < library_version) ar >> BOOST_SERIALIZATION_NVP(item_version);
  // The elements are constructed before they are read: the count is bounded by the least room one takes.
  checkArchiveCount(count, minArchivedSize<Archive, typename Vector::value_type>());
  if constexpr (DirectTextItems<Archive, typename Vector::value_type>::value) {
    v.resize(count);
    serializeArray(ar, nullptr, v.data(), v.size());
  } else {
    v.reserve(count);
    boost::serialization::stl::collection_load_impl(ar, v, count, item_version);
  }
}

template <typename Archive, typename Vector>
void serializeVector(Archive& ar, Vector& v) {
  typedef typename Vector::value_type U;
  typedef std::integral_constant<bool, UseArrayOptimization<Archive, U>::value> RawBlock;
  if constexpr (Archive::is_saving::value)
    saveVector(ar, const_cast<const Vector&>(v), RawBlock());
  else
    loadVector(ar, v, RawBlock());
}

}  // namespace internal
}  // namespace skald

namespace boost {
namespace serialization {

template <class Archive, class U>
inline void serialize(Archive& ar, std::vector<U, std::allocator<U>>& v, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "std::vector");
  skald::internal::serializeVector(ar, v);
}

template <class Archive, class U>
inline void serialize(Archive& ar, std::vector<U, Eigen::aligned_allocator<U>>& v, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "std::vector");
  skald::internal::serializeVector(ar, v);
}

/// std::vector<bool>: the count, then one bool per element (no item version).
template <class Archive>
inline void serialize(Archive& ar, std::vector<bool, std::allocator<bool>>& v, const unsigned int) {
  if constexpr (Archive::is_saving::value) {
    collection_size_type count(v.size());
    ar << BOOST_SERIALIZATION_NVP(count);
    for (std::size_t i = 0; i < v.size(); ++i) {
      bool tb = v[i];
      ar << boost::serialization::make_nvp("item", tb);
    }
  } else {
    collection_size_type count;
    ar >> BOOST_SERIALIZATION_NVP(count);
    skald::checkArchiveCount(count, 1);
    v.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Exactly the byte 1 is true; any other byte of a crafted archive is false.
      unsigned char b;
      ar >> boost::serialization::make_nvp("item", b);
      v[i] = (b == 1);
    }
  }
}

}  // namespace serialization
}  // namespace boost
