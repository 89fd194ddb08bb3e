#pragma once
// Path arguments: a pathlib.Path or a str, or a list of them.

#include <boost/python.hpp>
#include <string>
#include <vector>

namespace velkor {
namespace python {

/// The text of a pathlib.Path (its str()) or of a str; anything else raises ValueError
/// "<str(obj)> is neither a Path nor a str.".
std::string pathToString(const boost::python::object& obj);

/// The texts of a list of paths, in list order; anything but a list raises ValueError "<str(obj)> is not a list.".
std::vector<std::string> pathListToStrings(const boost::python::object& obj);

}  // namespace python
}  // namespace velkor
