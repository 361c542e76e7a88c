/*
 * Checks whether an experiment's runs, or the scoring of one chromosome, fit in the memory this
 * process may use, and formats sizes and out-of-memory lines. AvailableMemory takes the smallest
 * of physical memory and the address-space and data limits, where any figure that cannot be read
 * counts as unbounded. CheckRunsFit and CheckScoringFits take an estimate from
 * run::EstimateRunMemory or run::EstimateScoringMemory and pass it to CheckFits, which returns no
 * verdict when the need fits and otherwise a refusal keyed to the estimate's key.
 */
#include "lab/memory.hpp"

#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>

#include "run/memory_estimate.hpp"

namespace gep::lab {

namespace {

// A failed getrlimit or an unlimited soft limit gives infinity, so that limit never wins the
// minimum in AvailableMemory; only the soft (current) limit is read, not the hard one.
double Limit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<double>::infinity();
  }
  return static_cast<double>(limit.rlim_cur);
}

// sysconf returns -1 when it cannot tell, so a count or page size of zero or less gives infinity
// rather than a machine with no memory.
double MachineMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<double>::infinity();
  return static_cast<double>(pages) * static_cast<double>(pageSize);
}

experiment::Verdict CheckFits(const run::MemoryEstimate& estimate, int runsAtOnce,
                              std::string_view what, double available) {
  // The estimate is for one run, so runs side by side multiply it: 2 GB each for 4 runs needs 8
  // GB.
  const double needed = estimate.bytes * runsAtOnce;
  if (needed <= available) return std::nullopt;
  std::string reason =
      fmt::format("{} of this experiment needs about {} of memory, {} of it for this key", what,
                  BytesText(estimate.bytes), BytesText(estimate.keyBytes));
  if (runsAtOnce > 1) {
    reason += fmt::format(", and {} runs at once about {}", runsAtOnce, BytesText(needed));
  }
  reason += fmt::format(": more than the {} this process may have", BytesText(available));
  return experiment::Refusal{std::nullopt, std::string(estimate.key), std::move(reason)};
}

}  // namespace

double AvailableMemory() {
  return std::min({MachineMemory(), Limit(RLIMIT_AS), Limit(RLIMIT_DATA)});
}

std::string BytesText(double bytes) {
  constexpr std::array<std::string_view, 6> kUnits = {"bytes", "KB", "MB", "GB", "TB", "PB"};
  std::size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < kUnits.size()) {
    bytes /= 1024;
    ++unit;
  }
  // Whole bytes print without decimals ("512 bytes"); other units keep one: 3,300,000,000 bytes is
  // divided three times to about 3.07 and prints "3.1 GB".
  return unit == 0 ? fmt::format("{:.0f} {}", bytes, kUnits[unit])
                   : fmt::format("{:.1f} {}", bytes, kUnits[unit]);
}

experiment::Verdict CheckRunsFit(const experiment::Experiment& experiment, int runsAtOnce,
                                 int threadsPerRun, double available) {
  return CheckFits(run::EstimateRunMemory(experiment, threadsPerRun), runsAtOnce, "a run",
                   available);
}

experiment::Verdict CheckScoringFits(const experiment::Experiment& experiment, double available) {
  // Chromosomes are scored one at a time here, so the count is 1 and the message has no "runs at
  // once" clause.
  return CheckFits(run::EstimateScoringMemory(experiment), 1, "scoring a chromosome", available);
}

int WriteOutOfMemory(std::string_view command, std::string_view asker, std::ostream& err) {
  err << "gep-lab " << command << ": out of memory: " << asker << '\n';
  err.flush();
  // Status 1 keeps memory failures apart from refusals, which return 2; the flush puts the line
  // out before the process ends.
  return 1;
}

}  // namespace gep::lab
