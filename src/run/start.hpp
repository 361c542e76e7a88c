#pragma once

#include <cstdint>
#include <string>

#include "driver/run.hpp"

namespace gep::lab {

// The times gep-lab makes a generation 0 that scored nothing anew before it
// gives the run up. The program's own experiment never needs one re-creation
// in 200,000 seeds; an experiment in which no chromosome can score (every
// function refusing every case, say) would otherwise loop for ever.
inline constexpr int kRecreationLimit = 1000;

// Why a run ended with RunEnding::kNothingScores.
std::string NothingScoresMessage(std::uint32_t seed);

// Runs the search for `seed` in `experiment` (nullptr: the program's own)
// with no report and no console lines, giving up after kRecreationLimit
// re-creations of generation 0. Throws genome::OutOfMemory when a
// buffer cannot be created.
driver::RunSummary RunSilently(std::uint32_t seed, const genome::Experiment* experiment = nullptr);

}  // namespace gep::lab
