#pragma once
// urdfdom's parse with its console_bridge errors raised as one std::invalid_argument naming `source`.

#include <string>

#include <urdf_model/model.h>

namespace velkor {
namespace urdf {
namespace details {

::urdf::ModelInterfaceSharedPtr parseWithErrors(const std::string& xml, const std::string& source);

}  // namespace details
}  // namespace urdf
}  // namespace velkor
