// One POSIX thread per call: the standard thread cannot be given a stack size.
#include "large-stack.hpp"

#include <exception>
#include <stdexcept>

#include <pthread.h>

namespace velkor {
namespace parsers {

namespace {

// Lives on the caller's stack, which is sound because runWithStack joins the thread before
// returning.
struct Job {
  const std::function<void()>* call;
  std::exception_ptr error;
};

void* runJob(void* data) {
  Job& job = *static_cast<Job*>(data);
  try {
    (*job.call)();
  } catch (...) {
    // An exception leaving a thread's start function would end the program, so it is carried back
    // to the caller.
    job.error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void runWithStack(std::size_t bytes, const std::function<void()>& call, const std::string& what) {
  Job job{&call, nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_t thread;
  // A refused stack size and a failed thread creation are reported alike.
  const bool sized = pthread_attr_setstacksize(&attributes, bytes) == 0;
  const bool started = sized && pthread_create(&thread, &attributes, &runJob, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started)
    throw std::invalid_argument(what + ": too large to be read (" + std::to_string(bytes >> 20) +
                                " MB of stack needed)");
  // The error may be read only after the join, when the thread has finished writing it.
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace parsers
}  // namespace velkor
