// The class Data (the workspace that the algorithms fill for one Model) and the vector classes of its
// members, registered after Model.
#include <boost/python.hpp>
#include <memory>

#include "bindings/common/array-element-access.hpp"
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/multibody/data-before-load.hpp"
#include "bindings/velkor/multibody/expose-data.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/velkor/serialization/serializable.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/common/copyable.hpp"
#include "vexil/reinit.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/serialization/data-vectors.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_data {

void defDataMembers(DataClass& cl) {
  cl.def(bp::init<>(bp::arg("self"), "Default constructor."))
      .def(bp::init<const Model&>((bp::arg("self"), bp::arg("model")), "Constructs a data structure from a given model.")
               [model_checked<>(1)]);  // the workspace is laid out by the model's tables
  defDataReferenceProperties(cl);
  defDataArrayProperties(cl);
  cl.def(bp::self == bp::self).def(bp::self != bp::self);
  bp::register_ptr_to_python<std::shared_ptr<Data>>();
}

/// The vector classes of Data's members, their elements read as tracked views (element-views.hpp). The
/// vectors of 3-vectors, 6-row matrices, 6x6 matrices and integers save into and load from the binary
/// buffers.
void exposeDataVectors() {
  exposeDataContainers();  // StdVec_StdVec_Int, StdVec_int
  exposeStdVector<Data::Vector3Vector, true>("StdVec_Vector3", "", ArrayElementAccessVisitor<Data::Vector3Vector>());
  exposeStdVector<Data::Matrix6xVector, true>("StdVec_Matrix6x", "",
                                              ArrayElementAccessVisitor<Data::Matrix6xVector>());
  exposeStdVector<Data::Matrix6Vector, true>("StdVec_Matrix6", "", ArrayElementAccessVisitor<Data::Matrix6Vector>());
  defBufferSerialization<Data::Vector3Vector>();
  defBufferSerialization<Data::Matrix6xVector>();
  defBufferSerialization<Data::Matrix6Vector>();
  defBufferSerialization<std::vector<int>>();
}

}  // namespace expose_data

void exposeData() {
  using namespace expose_data;
  // Row-major members (Minv, the derivatives of tau and ddq, the energy regressors) are assigned from arrays.
  vexil::registerMatrixConverters<Data::RowMatrixXs>();
  vexil::registerMatrixConverters<Data::RowVectorXs>();
  vexil::keepOldValueOnReinit<Data>();  // Delassus expressions keep the address of its Cholesky decomposition
  DataClass cl("Data",
               "Articulated rigid body data related to a Model.\n"
               "It contains all the data that can be modified by the Velkor algorithms.",
               bp::no_init);
  defDataMembers(cl);
  cl.def(defCopyable<Data, true>()).def(SerializableMethods<Data>()).def(TextArchivePickle<Data, true>());
  exposeDataVectors();
}

}  // namespace python
}  // namespace velkor
