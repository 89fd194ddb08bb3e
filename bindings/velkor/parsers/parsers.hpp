#pragma once
// Registration functions of the description-file readers, called by exposeParsers in this order.

namespace velkor {
namespace python {

void exposeSdfModel();
void exposeLogLevel();
void exposeUrdfModel();
void exposeSrdf();
void exposeMjcfModel();

}  // namespace python
}  // namespace velkor
