#pragma once
// Dense Eigen matrices in archives: "rows" when the row count is dynamic, "cols" when the column count is
// dynamic (Eigen's 64-bit index type), then "data", the coefficients in storage order as one array
// (one raw block in binary archives). Stored dimensions are checked before the matrix is sized. In text
// archives the coefficients of double matrices are written and read by the C++ library's conversions when
// the archive's stream is known (text-numbers.hpp), the same text either way.

#include <Eigen/Core>
#include <boost/serialization/array_wrapper.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <cstdint>

#include "skald/archive-traits.hpp"
#include "skald/class-version.hpp"
#include "skald/load-budget.hpp"
#include "skald/text-numbers.hpp"

namespace boost {
namespace serialization {

template <class Archive, typename Scalar, int Rows, int Cols, int Options, int MaxRows, int MaxCols>
void save(Archive& ar, const Eigen::Matrix<Scalar, Rows, Cols, Options, MaxRows, MaxCols>& m, const unsigned int) {
  Eigen::DenseIndex rows(m.rows()), cols(m.cols());
  if (Rows == Eigen::Dynamic) ar& BOOST_SERIALIZATION_NVP(rows);
  if (Cols == Eigen::Dynamic) ar& BOOST_SERIALIZATION_NVP(cols);
  skald::serializeArray(ar, "data", m.data(), static_cast<std::size_t>(m.size()));
}

template <class Archive, typename Scalar, int Rows, int Cols, int Options, int MaxRows, int MaxCols>
void load(Archive& ar, Eigen::Matrix<Scalar, Rows, Cols, Options, MaxRows, MaxCols>& m, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "Eigen::Matrix");
  Eigen::DenseIndex rows = Rows, cols = Cols;
  if (Rows == Eigen::Dynamic) ar >> BOOST_SERIALIZATION_NVP(rows);
  if (Cols == Eigen::Dynamic) ar >> BOOST_SERIALIZATION_NVP(cols);
  if (Rows == Eigen::Dynamic || Cols == Eigen::Dynamic) {
    skald::checkArchiveDimensions(rows, cols, skald::minItemBytes<Archive>(sizeof(Scalar)));
    if ((MaxRows != Eigen::Dynamic && rows > MaxRows) || (MaxCols != Eigen::Dynamic && cols > MaxCols))
      throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
    m.resize(rows, cols);
  }
  skald::serializeArray(ar, "data", m.data(), static_cast<std::size_t>(m.size()));
}

template <class Archive, typename Scalar, int Rows, int Cols, int Options, int MaxRows, int MaxCols>
void serialize(Archive& ar, Eigen::Matrix<Scalar, Rows, Cols, Options, MaxRows, MaxCols>& m, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "Eigen::Matrix");
  split_free(ar, m, version);
}

}  // namespace serialization
}  // namespace boost
