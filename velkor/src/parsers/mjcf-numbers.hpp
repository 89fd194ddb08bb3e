#pragma once
// The number attributes of an MJCF element as the reader takes them, shared by the files of the reader.

#include <string>
#include <vector>

#include <Eigen/Core>

#include "velkor/parsers/mjcf/graph.hpp"

namespace velkor {
namespace mjcf {
namespace details {

/// The whitespace-separated numbers of `text` appended to `values`; false at the first that is not finite.
bool finiteNumbers(const std::string& text, std::vector<double>& values);

/// The numbers of attribute `key`, exactly `count` of them (finite), or `fallback` when absent; refused in
/// MuJoCo's words naming `where` otherwise.
Eigen::VectorXd numbers(const MjcfGraph& graph, const Attributes& a, const std::string& key, int count,
                        const Eigen::VectorXd& fallback, const std::string& where);

/// The integer attribute `key` as MuJoCo 2.2 reads one (the integer its text starts with), or `fallback`.
int leadingInteger(const MjcfGraph& graph, const Attributes& a, const std::string& key, int fallback,
                   const std::string& where);

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
