// The readers' registration entry and the log level of the parsing libraries (console_bridge).
#include <boost/python.hpp>
#include <console_bridge/console.h>

#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/parsers/graph/graph-bindings.hpp"
#include "bindings/velkor/parsers/parsers.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_parsers {
/// Another module of the process may have registered the enum first: reuse its class.
bool linkRegisteredLogLevel() {
  const bp::converter::registration* reg = bp::converter::registry::query(bp::type_id<console_bridge::LogLevel>());
  if (!reg || !reg->m_to_python || !reg->m_class_object) return false;
  const bp::object cls(bp::handle<>(bp::borrowed(reinterpret_cast<PyObject*>(reg->m_class_object))));
  bp::scope().attr(cls.attr("__name__")) = cls;
  return true;
}
}  // namespace expose_parsers

void exposeLogLevel() {
  using namespace expose_parsers;
  console_bridge::setLogLevel(console_bridge::CONSOLE_BRIDGE_LOG_ERROR);
  if (linkRegisteredLogLevel()) return;
  bp::enum_<console_bridge::LogLevel>("LogLevel")
      .value("CONSOLE_BRIDGE_LOG_DEBUG", console_bridge::CONSOLE_BRIDGE_LOG_DEBUG)
      .value("CONSOLE_BRIDGE_LOG_INFO", console_bridge::CONSOLE_BRIDGE_LOG_INFO)
      .value("CONSOLE_BRIDGE_LOG_WARN", console_bridge::CONSOLE_BRIDGE_LOG_WARN)
      .value("CONSOLE_BRIDGE_LOG_ERROR", console_bridge::CONSOLE_BRIDGE_LOG_ERROR)
      .value("CONSOLE_BRIDGE_LOG_NONE", console_bridge::CONSOLE_BRIDGE_LOG_NONE);
}

void exposeParsers() {
  exposeSdfModel();
  exposeSdfGeometry();
  exposeLogLevel();
  exposeUrdfModel();
  exposeUrdfGeometry();
  exposeSrdf();
  exposeMjcfModel();
  exposeMjcfGeometry();
  exposeGraphScope();
}

}  // namespace python
}  // namespace velkor
