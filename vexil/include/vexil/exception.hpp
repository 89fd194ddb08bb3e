#pragma once
// Exceptions of the NumPy bridge. Both reach Python through Boost.Python's default translation of
// standard exceptions (RuntimeError) unless a module registers its own translator.

#include <exception>
#include <string>

#include "vexil/config.hpp"

namespace vexil {

/// A standard exception holding one message; derived classes may replace the message after construction.
class VEXIL_DLLAPI Exception : public std::exception {
 public:
  explicit Exception(std::string msg) : message(std::move(msg)) {}
  const char* what() const noexcept override { return message.c_str(); }
  const std::string& getMessage() const { return message; }

 protected:
  Exception() = default;
  std::string message;
};

/// Raised by indexed accessors: "Index 4 out of range 0..3.".
class VEXIL_DLLAPI ExceptionIndex : public Exception {
 public:
  ExceptionIndex(long index, long lower, long upper);
};

}  // namespace vexil
