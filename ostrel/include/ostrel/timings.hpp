#pragma once
// A start/stop timer that reports wall-clock, user and system time in microseconds.

#include <sys/resource.h>

#include <chrono>

#include "ostrel/collision-data.hpp"

namespace ostrel {

/// Measures the interval from `start` to `stop` (or to now while it runs). A timer that never ran reports
/// zero times.
class Timer {
 public:
  explicit Timer(const bool start_now = true) {
    if (start_now) start();
  }

  void start() {
    running_ = true;
    begin_ = now();
  }
  void stop() {
    if (!running_) return;
    end_ = now();
    running_ = false;
  }
  bool is_stopped() const { return !running_; }

  /// The times of the last start-to-stop interval, or since the start while the timer runs.
  CPUTimes elapsed() const {
    const Sample end = running_ ? now() : end_;
    CPUTimes res;
    res.wall = std::chrono::duration<double, std::micro>(end.wall - begin_.wall).count();
    res.user = end.user - begin_.user;
    res.system = end.system - begin_.system;
    return res;
  }

 private:
  struct Sample {
    std::chrono::steady_clock::time_point wall{};
    double user = 0;    ///< microseconds
    double system = 0;  ///< microseconds
  };
  static double micro(const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); }
  static Sample now() {
    Sample s;
    s.wall = std::chrono::steady_clock::now();
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
      s.user = micro(usage.ru_utime);
      s.system = micro(usage.ru_stime);
    }
    return s;
  }

  Sample begin_;
  Sample end_;
  bool running_ = false;
};

}  // namespace ostrel
