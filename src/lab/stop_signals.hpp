#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

namespace gep::lab {

// Turns SIGINT and SIGTERM into a request to stop while it lives: both are
// blocked in the thread that makes it (and so in every thread started after)
// and a watcher thread takes them. A second signal ends the process at once,
// with the signal's exit status. A signal that was ignored when it began
// stays ignored (a background job of a shell ignores SIGINT).
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Set once a signal asked to stop; what a run polls between generations.
  const std::atomic<bool>& requested() const { return requested_; }
  // The signal that asked, 0 for none.
  int signal() const { return signal_.load(); }

 private:
  void Watch();

  sigset_t watched_{};
  sigset_t previousMask_{};
  int signalDescriptor_ = -1;
  int wakeDescriptor_ = -1;  // written when the watcher is to end
  std::atomic<bool> requested_ = false;
  std::atomic<int> signal_ = 0;
  std::thread watcher_;
};

// The exit status of a process that ends because of `signal`: 128 + its number.
int SignalStatus(int signal);

// "SIGINT" or "SIGTERM".
const char* SignalName(int signal);

}  // namespace gep::lab
