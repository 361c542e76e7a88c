/*
 * Routes SIGINT and SIGTERM through a signalfd that one watcher thread reads. The constructor
 * blocks the signals that are not already ignored, opens the signal and wake descriptors and then
 * starts the watcher. The first signal sets requested_ and signal_, and a second one exits at
 * once. The destructor writes to the eventfd to wake the watcher, joins it and restores the old
 * mask.
 */
#include "lab/stop_signals.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace gep::lab {

namespace {

constexpr std::array kStopSignals = {SIGINT, SIGTERM};

bool Ignored(int signal) {
  struct sigaction action {};
  return ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

StopSignals::StopSignals() {
  sigemptyset(&watched_);
  for (const int signal : kStopSignals) {
    // An ignored signal stays out of the set, so it is neither blocked nor read and keeps being
    // ignored.
    if (!Ignored(signal)) sigaddset(&watched_, signal);
  }
  ::pthread_sigmask(SIG_BLOCK, &watched_, &previousMask_);
  signalDescriptor_ = ::signalfd(-1, &watched_, SFD_CLOEXEC);
  wakeDescriptor_ = ::eventfd(0, EFD_CLOEXEC);
  // Without the descriptors the signals keep their usual effect.
  if (signalDescriptor_ < 0 || wakeDescriptor_ < 0) {
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    return;
  }
  watcher_ = std::thread([this] { Watch(); });
}

StopSignals::~StopSignals() {
  if (watcher_.joinable()) {
    const std::uint64_t one = 1;
    // Any nonzero count makes the eventfd readable, and Watch takes that as the order to return.
    [[maybe_unused]] const ssize_t written = ::write(wakeDescriptor_, &one, sizeof one);
    watcher_.join();
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  if (signalDescriptor_ >= 0) ::close(signalDescriptor_);
  if (wakeDescriptor_ >= 0) ::close(wakeDescriptor_);
}

void StopSignals::Watch() {
  std::array<pollfd, 2> descriptors{{{signalDescriptor_, POLLIN, 0}, {wakeDescriptor_, POLLIN, 0}}};
  for (;;) {
    if (::poll(descriptors.data(), descriptors.size(), -1) < 0) continue;
    // The wake descriptor is checked before any signal is read, so a pending signal cannot keep
    // the watcher from ending.
    if ((descriptors[1].revents & POLLIN) != 0) return;
    signalfd_siginfo received{};
    // A read that does not fill a whole siginfo is skipped.
    if (::read(signalDescriptor_, &received, sizeof received) != sizeof received) continue;
    const auto number = static_cast<int>(received.ssi_signo);
    // The first signal asks, and the batch ends after the generation in hand;
    // a second one is someone who will not wait, as with any program.
    if (requested_.load()) ::_exit(SignalStatus(number));
    // signal_ is stored before requested_, so a reader that sees the request also sees its signal.
    signal_ = number;
    requested_ = true;
  }
}

// SIGINT, 2, gives 130; SIGTERM, 15, gives 143.
int SignalStatus(int signal) { return 128 + signal; }

const char* SignalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

}  // namespace gep::lab
