#pragma once
// NumPy type numbers of the native scalar types, and the element conversion of an array's dtype.

#include <cstdint>

#include "vexil/exception.hpp"
#include "vexil/numpy.hpp"

namespace vexil {

template <typename Scalar>
struct NumpyScalar;
template <>
struct NumpyScalar<bool> {
  static constexpr int type = NPY_BOOL;
};
template <>
struct NumpyScalar<int> {
  static constexpr int type = NPY_INT;
};
template <>
struct NumpyScalar<long> {
  static constexpr int type = NPY_LONG;
};
template <>
struct NumpyScalar<long long> {
  static constexpr int type = NPY_LONGLONG;
};
template <>
struct NumpyScalar<float> {
  static constexpr int type = NPY_FLOAT;
};
template <>
struct NumpyScalar<double> {
  static constexpr int type = NPY_DOUBLE;
};
template <>
struct NumpyScalar<long double> {
  static constexpr int type = NPY_LONGDOUBLE;
};

/// Whether arrays of this type number can be read into matrices of `Scalar`: the real types from
/// NPY_BOOL to NPY_DOUBLE always; a wider type only when it is the scalar's own type.
template <typename Scalar>
inline bool acceptsTypeNumber(int type_num) {
  return (type_num >= NPY_BOOL && type_num <= NPY_DOUBLE) || sameElementType(type_num, NumpyScalar<Scalar>::type);
}

/// Calls `f(Source{})` with the C type that the NumPy type number means on this platform.
template <typename F>
inline void dispatchTypeNumber(int type_num, F&& f) {
  switch (type_num) {
    case NPY_BOOL: return f(bool{});
    case NPY_BYTE: return f(static_cast<signed char>(0));
    case NPY_UBYTE: return f(static_cast<unsigned char>(0));
    case NPY_SHORT: return f(short{});
    case NPY_USHORT: return f(static_cast<unsigned short>(0));
    case NPY_INT: return f(int{});
    case NPY_UINT: return f(0u);
    case NPY_LONG: return f(0l);
    case NPY_ULONG: return f(0ul);
    case NPY_LONGLONG: return f(0ll);
    case NPY_ULONGLONG: return f(0ull);
    case NPY_FLOAT: return f(0.f);
    case NPY_DOUBLE: return f(0.);
    case NPY_LONGDOUBLE: return f(static_cast<long double>(0));
    default: throw Exception("You asked for a conversion which is not implemented.");
  }
}

}  // namespace vexil
