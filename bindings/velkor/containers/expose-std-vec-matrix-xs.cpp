// StdVec_MatrixXs: the vector class of dense dynamic double matrices.
#include "bindings/common/array-element-access.hpp"
#include "bindings/velkor/fwd.hpp"
#include "bindings/common/std-vector.hpp"

namespace velkor {
namespace python {

void exposeStdVecMatrixXs(const std::string& class_name, const std::string& doc) {
  typedef std::vector<Eigen::MatrixXd> Vector;
  exposeStdVector<Vector, true>(class_name, doc, ArrayElementAccessVisitor<Vector>());
}

}  // namespace python
}  // namespace velkor
