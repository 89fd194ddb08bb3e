#pragma once
// Runs a call of an outside library on a thread whose stack is as large as the call needs. urdfdom releases
// a robot it failed to read link by link through each link's children: one stack frame per link of the
// longest chain, which for a long enough chain overflows any fixed stack.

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
