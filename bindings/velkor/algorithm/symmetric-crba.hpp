#pragma once
// crba as the module returns it, shared by the registered function and its fast path: the arguments checked
// first and the new array made (a refused call leaves data.M as it was), then the library's whole matrix
// (internal::crbaWholeMatrix) written into data.M and the array in one pass. The caller has checked that `data`
// fits `model`.
#include <Python.h>

#include <Eigen/Core>

#include "velkor/fwd.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {
namespace python {

/// The new C-ordered nv x nv array (a new reference) holding the matrix that data.M holds after the call.
PyObject* symmetricCrba(const Model& model, Data& data, const Eigen::Ref<const Eigen::VectorXd>& q,
                        Convention convention);

}  // namespace python
}  // namespace velkor
