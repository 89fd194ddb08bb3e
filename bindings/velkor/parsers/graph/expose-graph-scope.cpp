// The class "graph", a scope holding every class and function of the model graph, filled in a fixed order.
#include "bindings/velkor/parsers/graph/graph-bindings.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_graph_scope {
struct GraphNamespace {};
}  // namespace expose_graph_scope

void exposeGraphScope() {
  using namespace expose_graph_scope;
  bp::object graph_class = bp::class_<GraphNamespace>("graph", bp::init<>());
  // The previous scope comes back when the guard goes, also when a registration throws.
  const bp::scope guard(graph_class);
  exposeGraphFrames();
  exposeGraphJoints();
  exposeGraphJointLimits();
  exposeGraphEdges();
  exposeGraphGeometryPrimitives();
  exposeGraphGeometry();
  exposeGeometryBuilder();
  exposeModelGraph();
  exposeModelGraphFunctions();
  exposeBuildGeometryModel();
  exposeConfigurationConverter();
  // Classes are found by pickling through their qualified name: "graph.<name>".
  const bp::list names = bp::list(graph_class.attr("__dict__").attr("keys")());
  for (bp::ssize_t k = 0; k < bp::len(names); ++k) {
    bp::object item = graph_class.attr(names[k]);
    if (PyType_Check(item.ptr())) item.attr("__qualname__") = "graph." + bp::extract<std::string>(names[k])();
  }
}

}  // namespace python
}  // namespace velkor
