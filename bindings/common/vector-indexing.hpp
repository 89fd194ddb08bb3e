#pragma once
// Index and slice rules shared by every vector class: an integer index (any object with __index__, NumPy
// integers included; negative counts from the end) or a slice without a step.

#include <boost/python.hpp>
#include <cstddef>
#include <utility>

namespace velkor {
namespace python {

/// A Python index of a vector of `size` elements as a position in [0, size): TypeError "Invalid index
/// type" for an object without __index__, IndexError "Index out of range" outside [-size, size).
std::size_t convertIndex(std::size_t size, PyObject* index);

/// A Python slice of a vector of `size` elements as (from, to), each clamped to [0, size); `from` may
/// exceed `to`. IndexError "slice step size not supported." for any explicit step.
std::pair<std::size_t, std::size_t> getSliceBounds(std::size_t size, PySliceObject* slice);

template <typename Vector>
std::size_t convertIndexVectorXb(const Vector& vector, PyObject* index) {
  return convertIndex(vector.size(), index);
}
template <typename Vector>
std::pair<std::size_t, std::size_t> getSliceBoundsVectorXb(const Vector& vector, PySliceObject* slice) {
  return getSliceBounds(vector.size(), slice);
}
template <typename Vector>
std::size_t convertIndexMatrixXs(const Vector& vector, PyObject* index) {
  return convertIndex(vector.size(), index);
}
template <typename Vector>
std::pair<std::size_t, std::size_t> getSliceBoundsMatrixXs(const Vector& vector, PySliceObject* slice) {
  return getSliceBounds(vector.size(), slice);
}

}  // namespace python
}  // namespace velkor
