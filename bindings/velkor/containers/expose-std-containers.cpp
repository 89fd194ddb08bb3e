// The vector classes of the standard containers that models hand out (indices, index vectors, names,
// flags, scalars) with their binary buffers, and the map of named reference configurations.
#include "bindings/velkor/containers/nested-vector-access.hpp"

#include <boost/python.hpp>
#include <cstddef>
#include <string>
#include <vector>

#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/serialization/container-buffers.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_std_containers {

/// Binds the class registered for Vector under `alias` in the current scope.
template <typename Vector>
void bindAlias(const char* alias) {
  const bp::converter::registration* reg = bp::converter::registry::query(bp::type_id<Vector>());
  bp::scope().attr(alias) =
      bp::object(bp::handle<>(bp::borrowed(reinterpret_cast<PyObject*>(reg->get_class_object()))));
}

}  // namespace expose_std_containers

void exposeStdContainers() {
  using namespace expose_std_containers;
  typedef std::vector<std::size_t> StdVecIndex;
  typedef std::vector<StdVecIndex> StdVecIndexVector;

  exposeStdVector<StdVecIndex>("StdVec_Index");
  defBufferSerialization<StdVecIndex>();
  exposeStdVector<StdVecIndexVector>("StdVec_IndexVector", "");
  defBufferSerialization<StdVecIndexVector>();
  exposeStdVector<std::vector<std::string>>("StdVec_StdString");
  exposeStdVector<std::vector<bool>>("StdVec_Bool");
  exposeStdVector<std::vector<double>>("StdVec_Scalar");
  // The second name denotes the class that holds std::vector<double>, whoever registered it.
  bindAlias<std::vector<double>>("StdVec_Double");
  defBufferSerialization<std::vector<std::string>>();
  defBufferSerialization<std::vector<bool>>();
  defBufferSerialization<std::vector<double>>();
  exposeStdMapStringVectorXd();
}

void exposeDataContainers() {
  typedef std::vector<std::vector<int>> StdVecIntVector;
  exposeStdVector<StdVecIntVector>("StdVec_StdVec_Int", "");
  exposeStdVector<std::vector<int>>("StdVec_int");
}

}  // namespace python
}  // namespace velkor
