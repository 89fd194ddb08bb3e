// StdVec_VectorXb: the vector class of dynamic boolean vectors.
#include "bindings/common/array-element-access.hpp"
#include "bindings/velkor/fwd.hpp"
#include "bindings/common/std-vector.hpp"

namespace velkor {
namespace python {

void exposeStdVecVectorXb(const std::string& class_name, const std::string& doc) {
  typedef std::vector<vexil::VectorXb> Vector;
  exposeStdVector<Vector, true>(class_name, doc, ArrayElementAccessVisitor<Vector>());
}

}  // namespace python
}  // namespace velkor
