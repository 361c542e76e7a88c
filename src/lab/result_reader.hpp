#pragma once

#include <string>
#include <vector>

#include "study/summary.hpp"

namespace gep::lab {

// The results of one or more result files, folded in file order. A seed met
// again is counted once, at its first appearance, and remembered as repeated.
struct FoldedResults {
  study::StudySummary summary;
  study::SeedCoverage coverage;
  study::SeedCoverage repeated;
};

// Folds every line of every file. Returns false, with "FILE: reason" in
// `error`, at the first file that cannot be read or line that is not a result.
bool FoldResultFiles(const std::vector<std::string>& files, FoldedResults& folded,
                     std::string& error);

}  // namespace gep::lab
