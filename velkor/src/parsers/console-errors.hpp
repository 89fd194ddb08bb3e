#pragma once
// urdfdom reports its errors through console_bridge, which prints them on the standard error stream; the
// readers collect them while they read (urdfdom runs inside SDFormat too, on a file that is not SDF) and
// raise them in their exception instead.

#include <string>

#include <console_bridge/console.h>

namespace velkor {
namespace parsers {

/// Collects the error lines console_bridge receives while it is installed; restores the previous handler.
class ConsoleErrors : public console_bridge::OutputHandler {
 public:
  ConsoleErrors() { console_bridge::useOutputHandler(this); }
  ~ConsoleErrors() override { console_bridge::restorePreviousOutputHandler(); }
  ConsoleErrors(const ConsoleErrors&) = delete;
  ConsoleErrors& operator=(const ConsoleErrors&) = delete;
  void log(const std::string& text, console_bridge::LogLevel level, const char*, int) override {
    if (level >= console_bridge::CONSOLE_BRIDGE_LOG_ERROR) errors_ += (errors_.empty() ? "" : "\n") + text;
  }
  const std::string& errors() const { return errors_; }

 private:
  std::string errors_;
};

}  // namespace parsers
}  // namespace velkor
