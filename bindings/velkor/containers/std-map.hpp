#pragma once
// StdMap_String_VectorXd: the Python mapping over std::map<std::string, Eigen::VectorXd> (named
// reference configurations). Arrays read from it are NumPy views of the stored vectors while the
// shared-memory switch is on; a view keeps the map's Python object alive, and before a stored vector is
// freed or reallocated (removal, assignment of another length) its views are detached: they keep the
// values they showed and no longer reach the map.

#include <Eigen/Core>
#include <map>
#include <string>

namespace velkor {
namespace python {

typedef std::map<std::string, Eigen::VectorXd> StdMapStringVectorXd;

/// Detaches every view of the vectors of `map`. An owner that replaces or frees a map it hands out by
/// reference (a model's reference configurations) calls it first.
void detachStdMapViews(StdMapStringVectorXd& map);

}  // namespace python
}  // namespace velkor
