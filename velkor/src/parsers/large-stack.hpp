#pragma once
// Runs a read on a thread whose stack is as large as the read needs, whatever the caller's thread has: the
// XML libraries recurse once per nested element, and urdfdom releases a robot it failed to read link by link
// through each link's children, one stack frame per link of the longest chain. The reads call no Python.

#include <cstddef>
#include <functional>
#include <string>

namespace velkor {
namespace parsers {

/// Runs `call` to completion on a new thread with a stack of `bytes`, the caller waiting; an exception of
/// `call` is rethrown here. When no such thread can be made (the address space is exhausted), throws
/// std::invalid_argument "<what>: too large to be read (<n> MB of stack needed)".
void runWithStack(std::size_t bytes, const std::function<void()>& call, const std::string& what);

}  // namespace parsers
}  // namespace velkor
