#pragma once
// The <robot> element of an SRDF document and its attributes, shared by the SRDF readers.

#include <istream>
#include <string>

#include <boost/property_tree/ptree.hpp>

namespace velkor {
namespace srdf {
namespace details {

/// The document's <robot>; XML and path errors raise std::runtime_error naming `source`.
boost::property_tree::ptree readRobot(std::istream& stream, const std::string& source);
/// The attribute `name` of `element`; a missing one raises std::runtime_error naming `source` and `where`.
std::string attribute(const boost::property_tree::ptree& element, const std::string& name,
                      const std::string& source, const std::string& where);

}  // namespace details
}  // namespace srdf
}  // namespace velkor
