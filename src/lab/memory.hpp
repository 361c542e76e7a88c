#pragma once

#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "experiment/experiment.hpp"
#include "experiment/refusal.hpp"
#include "genome/buffer.hpp"

namespace gep::lab {

// The bytes a process of this machine may hold: the least of its memory and
// the process's limits of address space and data.
double AvailableMemory();

// "512 KB", "3.1 GB": a size in units of 1024.
std::string BytesText(double bytes);

// Refuses an experiment whose `runsAtOnce` runs side by side, each on
// `threadsPerRun` threads, need more than `available` bytes, naming the key
// that asks for most of it and the estimate.
experiment::Verdict CheckRunsFit(const experiment::Experiment& experiment, int runsAtOnce,
                                 int threadsPerRun, double available = AvailableMemory());

// Refuses, as CheckRunsFit, an experiment one of whose chromosomes needs more
// than `available` bytes to be scored.
experiment::Verdict CheckScoringFits(const experiment::Experiment& experiment,
                                     double available = AvailableMemory());

// A failed allocation with what asked for it: a key, an option or a file.
class OutOfMemoryFor : public std::bad_alloc {
 public:
  explicit OutOfMemoryFor(std::string asker) : asker_(std::move(asker)) {}
  const std::string& asker() const { return asker_; }

 private:
  std::string asker_;
};

// Writes "gep-lab COMMAND: out of memory: ASKER" on `err`; returns 1, the
// status of memory that ran out.
int WriteOutOfMemory(std::string_view command, std::string_view asker, std::ostream& err);

// Runs `body`, which returns an exit status; memory that runs out inside it
// ends the command with status 1 and WriteOutOfMemory's line, naming what
// asked for it: the OutOfMemoryFor's asker, or `asker` for any other failed
// allocation, a run's named buffers included.
template <typename Body>
int GuardMemory(std::string_view command, std::string_view asker, std::ostream& err, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const OutOfMemoryFor& failure) {
    return WriteOutOfMemory(command, failure.asker(), err);
  } catch (const std::bad_alloc&) {
    return WriteOutOfMemory(command, asker, err);
  } catch (const genome::OutOfMemory&) {
    return WriteOutOfMemory(command, asker, err);
  }
}

// Runs `body` and returns its value; a failed allocation inside it is thrown
// on as an OutOfMemoryFor naming `asker`.
template <typename Body>
auto AskingFor(std::string_view asker, Body&& body) -> decltype(std::forward<Body>(body)()) {
  try {
    return std::forward<Body>(body)();
  } catch (const OutOfMemoryFor&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryFor(std::string(asker));
  } catch (const genome::OutOfMemory&) {
    throw OutOfMemoryFor(std::string(asker));
  }
}

}  // namespace gep::lab
