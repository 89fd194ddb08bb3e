#pragma once
// Registration of the NumPy conversions of one dense type: the value, its Eigen base classes and its two
// references, in both directions. Nothing is added when the type already converts to Python (another
// module or library registered it first).

#include <boost/python.hpp>

#include "vexil/eigen-from-python.hpp"
#include "vexil/eigen-to-python.hpp"

namespace vexil {

/// Whether the converter registry already holds a to-Python conversion of T.
template <typename T>
bool hasToPython() {
  const boost::python::converter::registration* reg =
      boost::python::converter::registry::query(boost::python::type_id<T>());
  return reg != nullptr && reg->m_to_python != nullptr;
}

template <typename T, typename Converter>
void insertToPython() {
  boost::python::to_python_converter<T, Converter, true>();
}

template <typename Target, typename MatType>
void pushBackMatrix() {
  boost::python::converter::registry::push_back(&isConvertibleToMatrix<MatType>, &constructMatrix<MatType>,
                                                 boost::python::type_id<Target>(), &getPyArrayTypeConst);
}

template <typename RefType>
void pushBackRef() {
  boost::python::converter::registry::push_back(&isConvertibleToRef<RefType>, &constructRef<RefType>,
                                                boost::python::type_id<RefType>(), &getPyArrayTypeConst);
}

/// Registers the references of MatType with the stride type Stride (to and from Python), unless the
/// modifiable reference already converts to Python.
template <typename MatType, typename Stride = typename DefaultRefStride<MatType>::type>
void registerRefConverters() {
  typedef Eigen::Ref<MatType, 0, Stride> RefType;
  typedef Eigen::Ref<const MatType, 0, Stride> ConstRefType;
  if (hasToPython<RefType>()) return;
  insertToPython<RefType, RefToNumpy<RefType, MatType, true>>();
  insertToPython<ConstRefType, RefToNumpy<ConstRefType, MatType, false>>();
  pushBackRef<RefType>();
  pushBackRef<ConstRefType>();
}

/// Registers the nine conversions of MatType: value, modifiable and constant reference to Python; value,
/// MatrixBase, EigenBase, PlainObjectBase, modifiable and constant reference from Python.
template <typename MatType, typename Stride = typename DefaultRefStride<MatType>::type>
void registerMatrixConverters() {
  typedef Eigen::Ref<MatType, 0, Stride> RefType;
  typedef Eigen::Ref<const MatType, 0, Stride> ConstRefType;
  if (hasToPython<MatType>()) return;
  insertToPython<MatType, MatrixToNumpy<MatType>>();
  insertToPython<RefType, RefToNumpy<RefType, MatType, true>>();
  insertToPython<ConstRefType, RefToNumpy<ConstRefType, MatType, false>>();
  pushBackMatrix<MatType, MatType>();
  pushBackMatrix<Eigen::MatrixBase<MatType>, MatType>();
  pushBackMatrix<Eigen::EigenBase<MatType>, MatType>();
  pushBackMatrix<Eigen::PlainObjectBase<MatType>, MatType>();
  pushBackRef<RefType>();
  pushBackRef<ConstRefType>();
}

/// Registers only the from-Python conversions of a value type (for types that are taken, never returned).
template <typename MatType>
void registerMatrixFromPython() {
  pushBackMatrix<MatType, MatType>();
  pushBackMatrix<Eigen::MatrixBase<MatType>, MatType>();
  pushBackMatrix<Eigen::EigenBase<MatType>, MatType>();
  pushBackMatrix<Eigen::PlainObjectBase<MatType>, MatType>();
}

}  // namespace vexil
