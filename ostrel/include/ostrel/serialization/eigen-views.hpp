#pragma once
// Array views in archives: the variable-length arrays of a polytope are written through Eigen::Map views
// over their storage, as "cols" (64-bit) then "data", the coefficients in storage order (one raw block in
// binary archives). The viewed array is sized by its owner before a load; a stored "cols" that differs
// from the owner's count is refused.

#include <Eigen/Core>
#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>

#include "ostrel/serialization/class-version.hpp"
#include "skald/text-numbers.hpp"

namespace boost {
namespace serialization {

template <class Archive, typename Scalar, int Rows, int Cols, int Options, int MaxRows, int MaxCols>
void save(Archive& ar, const Eigen::Map<Eigen::Matrix<Scalar, Rows, Cols, Options, MaxRows, MaxCols>, 0, Eigen::Stride<0, 0>>& m,
          const unsigned int) {
  const Eigen::DenseIndex cols = m.cols();
  ar << BOOST_SERIALIZATION_NVP(cols);
  skald::serializeArray(ar, "data", m.data(), static_cast<std::size_t>(m.size()));
}

template <class Archive, typename Scalar, int Rows, int Cols, int Options, int MaxRows, int MaxCols>
void load(Archive& ar, Eigen::Map<Eigen::Matrix<Scalar, Rows, Cols, Options, MaxRows, MaxCols>, 0, Eigen::Stride<0, 0>>& m,
          const unsigned int version) {
  ostrel::serialization::checkClassVersion<
      Archive, Eigen::Map<Eigen::Matrix<Scalar, Rows, Cols, Options, MaxRows, MaxCols>, 0, Eigen::Stride<0, 0>>>(version);
  Eigen::DenseIndex cols;
  ar >> BOOST_SERIALIZATION_NVP(cols);
  if (cols != m.cols()) throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
  skald::serializeArray(ar, "data", m.data(), static_cast<std::size_t>(m.size()));
}

template <class Archive, typename Scalar, int Rows, int Cols, int Options, int MaxRows, int MaxCols>
void serialize(Archive& ar, Eigen::Map<Eigen::Matrix<Scalar, Rows, Cols, Options, MaxRows, MaxCols>, 0, Eigen::Stride<0, 0>>& m,
               const unsigned int version) {
  split_free(ar, m, version);
}

}  // namespace serialization
}  // namespace boost
