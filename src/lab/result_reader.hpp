#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "experiment/refusal.hpp"
#include "study/result.hpp"
#include "study/summary.hpp"

namespace gep::lab {

// The results of one or more result files, folded in file order. A seed met
// again is counted once, at its first appearance, and remembered as repeated.
struct FoldedResults {
  study::StudySummary summary;
  study::SeedCoverage coverage;
  study::SeedCoverage repeated;
  // The experiment of every result, and the file it was first met in.
  study::ResultExperiment experiment;
  std::optional<std::string> experimentFile;
};

// The longest result line read: 64 MiB holds the figures of some 1.5 million
// listed generations; a longer line is refused, not read. A line that does
// not begin as a result does, with '{', is read only to kMostOtherLineBytes,
// which is enough to tell why it is not one.
inline constexpr std::size_t kMostLineBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMostOtherLineBytes = std::size_t{64} << 10;

// Folds every line of every file. Refuses, naming the file, the first file
// that cannot be read, line that is not a result, or result of an experiment
// other than the first result's (both digests named).
experiment::Verdict FoldResultFiles(const std::vector<std::string>& files, FoldedResults& folded);

}  // namespace gep::lab
