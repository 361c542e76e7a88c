#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "genome/parameters.hpp"
#include "report/reader.hpp"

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

// What the first batch of an initial population drew, in draw order: batch
// 0 makes as many genes as the population has chromosomes, one after the
// other, written in place over the population's first codes (genes 0 to 2 of
// chromosomes 0 to 9 in the program's own experiment). All its roots are
// drawn first, then the rest of every head.
struct FirstBatch {
  std::vector<int> roots;  // one code per gene of the batch that the listing shows
  std::vector<int> heads;  // head positions 1 to h - 1 of each of those genes, gene after gene
  // The roots drawn after those, of genes that a listing cut short does not show.
  int unshownRoots = 0;
};

// The first batch that a run's first listing shows, coded by the symbol set of
// `experiment`; empty when a root is not a function or a head symbol is not of
// the set (no initial population of the experiment), or when the listing
// shows no row. A listing cut short shows the batch's first genes only.
std::optional<FirstBatch> FirstBatchOfListing(const report::GenerationListing& listing,
                                              const experiment::Experiment& experiment);

// True when an initial population drawn from a generator in `state` starts
// with this batch. Most wrong states fail within the first few root draws.
bool DrawsFirstBatch(std::uint32_t state, const FirstBatch& batch,
                     const genome::RunParameters& params);

// The generator state after one whole initial population is drawn from `state`.
std::uint32_t StateAfterPopulation(std::uint32_t state, const genome::RunParameters& params);

// The report that the program writes for `seed` in `experiment`, header to last line.
std::string ReplayReport(std::uint32_t seed,
                         const experiment::Experiment& experiment = experiment::Experiment{});

// True when the replay of `seed` writes exactly the run's text; a run that
// stopped early (kUnfinished) need only be its beginning.
bool ReproducesRun(std::uint32_t seed, const report::ReportRun& run,
                   const experiment::Experiment& experiment = experiment::Experiment{});

struct FoundSeed {
  std::uint32_t seed = 0;
  int recreations = 0;  // times generation 0 scored nothing and was made again
};

// For each run of `experiment`, the seed nearest the window's centre (the earlier of two at
// the same distance) that reproduces the whole run. Candidates whose first
// draws cannot make the run's first listing are rejected without a replay; a
// slower pass, for the runs the first one missed, allows for up to
// kMaxRecreations re-created generations 0.
// `searched`, when given, is told after each run's first pass how many runs
// have had theirs.
std::vector<std::optional<FoundSeed>> FindSeeds(
    std::span<const report::ReportRun> runs, const SeedWindow& window,
    const experiment::Experiment& experiment = experiment::Experiment{},
    const std::function<void(std::size_t)>& searched = {});

}  // namespace gep::study
