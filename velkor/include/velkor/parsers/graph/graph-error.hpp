#pragma once
// The error of a refused graph operation: four lines naming the source, the function, the line and the reason.

#include <stdexcept>
#include <string>

namespace velkor {
namespace graph {

[[noreturn]] void throwGraphError(const char* file, const char* function, int line, const std::string& message);

}  // namespace graph
}  // namespace velkor

#define VELKOR_GRAPH_THROW(file, message) \
  ::velkor::graph::throwGraphError(file, __PRETTY_FUNCTION__, __LINE__, message)
#define VELKOR_GRAPH_CHECK(cond, message) \
  if (!(cond)) VELKOR_GRAPH_THROW("velkor/parsers/graph/model-graph", message)
