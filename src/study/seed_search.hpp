#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "genome/parameters.hpp"
#include "study/report_file.hpp"

namespace gep::study {

// Seeds are the program's clock reading: unsigned 32-bit.
inline constexpr std::uint32_t kLastSeed = 0xFFFFFFFFU;

// Re-creations of generation 0 that the slower pass follows. Generation 0
// scores nothing very rarely (no seed from 1 to 200,000 does), twice in a row
// rarer still, and each one followed costs a population's draws per candidate.
inline constexpr int kMaxRecreations = 1;

// The candidate seeds: centre - window to centre + window, clipped to 0 and 2^32 - 1.
struct SeedWindow {
  std::uint32_t centre = 0;
  std::uint32_t window = 0;

  std::uint32_t first() const { return centre >= window ? centre - window : 0; }
  std::uint32_t last() const { return kLastSeed - centre >= window ? centre + window : kLastSeed; }
};

// The root codes of the first batch of an initial population, in the order
// they are drawn: batch 0 makes genes 0 to 2 of chromosomes 0 to 9, gene
// after gene. Empty when a root is not a function (no initial population).
using FirstBatchRoots = std::array<int, genome::kPopulationSize>;
std::optional<FirstBatchRoots> RootsOfFirstListing(const GenerationListing& listing);

// True when an initial population drawn from a generator in `state` starts
// with these roots. Most wrong states fail within the first few draws.
bool DrawsRoots(std::uint32_t state, const FirstBatchRoots& roots);

// The generator state after one whole initial population is drawn from `state`.
std::uint32_t StateAfterPopulation(std::uint32_t state);

// The report that the program writes for `seed`, header to last line.
std::string ReplayReport(std::uint32_t seed);

// True when the replay of `seed` writes exactly the run's text; a run that
// stopped early (kUnfinished) need only be its beginning.
bool ReproducesRun(std::uint32_t seed, const ReportRun& run);

struct FoundSeed {
  std::uint32_t seed = 0;
  int recreations = 0;  // times generation 0 scored nothing and was made again
};

// For each run, the seed nearest the window's centre (the earlier of two at
// the same distance) that reproduces the whole run. Candidates whose first
// draws cannot make the run's first listing are rejected without a replay; a
// slower pass, for the runs the first one missed, allows for up to
// kMaxRecreations re-created generations 0.
std::vector<std::optional<FoundSeed>> FindSeeds(std::span<const ReportRun> runs,
                                                const SeedWindow& window);

// FindSeeds for one run.
std::optional<FoundSeed> FindSeed(const ReportRun& run, const SeedWindow& window);

}  // namespace gep::study
