#pragma once
// Archive layout of Transform3s: "R" (3×3, nine coefficients column by column), then "T" (three
// coefficients). Fixed-size matrices store their coefficients as one "data" array without a count (one
// raw block in binary archives). Loads store R as read: nothing is re-orthonormalised.

#include <boost/serialization/nvp.hpp>

#include "ostrel/math/transform.hpp"
#include "ostrel/serialization/archive.hpp"
#include "ostrel/serialization/class-version.hpp"
#include "skald/eigen.hpp"

namespace ostrel {

template <class Archive>
void Transform3s::serialize(Archive& ar, const unsigned int version) {
  serialization::checkClassVersion<Archive, Transform3s>(version);
  ar& boost::serialization::make_nvp("R", R);
  ar& boost::serialization::make_nvp("T", T);
}

}  // namespace ostrel

OSTREL_DECLARE_ARCHIVE_OPERATIONS(ostrel::Transform3s)
