/*
 * Stores a triangle's indices through separate save and load functions, because the values are
 * read with operator[] but put back together through set(). serialize only hands over to the one
 * that fits the archive's direction.
 */
#pragma once
// Archive layout of Triangle: "p0", "p1", "p2", its three vertex indices (8 bytes each in binary archives).

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>

#include "ostrel/math/triangle.hpp"
#include "ostrel/serialization/class-version.hpp"

namespace boost {
namespace serialization {

template <class Archive>
void save(Archive& ar, const ostrel::Triangle& triangle, const unsigned int) {
  // The macro below takes the archive names from these variables, so renaming one changes the
  // format of XML archives.
  const ostrel::Triangle::index_type p0 = triangle[0], p1 = triangle[1], p2 = triangle[2];
  ar << BOOST_SERIALIZATION_NVP(p0) << BOOST_SERIALIZATION_NVP(p1) << BOOST_SERIALIZATION_NVP(p2);
}

template <class Archive>
void load(Archive& ar, ostrel::Triangle& triangle, const unsigned int version) {
  ostrel::serialization::checkClassVersion<Archive, ostrel::Triangle>(version);
  ostrel::Triangle::index_type p0, p1, p2;
  // Reading into locals first leaves the triangle untouched if any read throws.
  ar >> BOOST_SERIALIZATION_NVP(p0) >> BOOST_SERIALIZATION_NVP(p1) >> BOOST_SERIALIZATION_NVP(p2);
  triangle.set(p0, p1, p2);
}

template <class Archive>
void serialize(Archive& ar, ostrel::Triangle& triangle, const unsigned int version) {
  split_free(ar, triangle, version);
}

}  // namespace serialization
}  // namespace boost
