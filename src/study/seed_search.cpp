#include "study/seed_search.hpp"

#include <algorithm>
#include <cassert>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "experiment/resolve.hpp"
#include "genome/buffer.hpp"
#include "genome/initial_population.hpp"
#include "genome/symbol_set.hpp"
#include "random/generator.hpp"
#include "run/start.hpp"

namespace gep::study {

namespace {

// The generator's step, inlined: skipping a population takes over a thousand
// steps, and the search skips one for every candidate of the slower pass.
constexpr std::uint32_t kMultiplier = 214013U;
constexpr std::uint32_t kIncrement = 2531011U;

// Advances `state` past `count` draws from `lo` to `hi`, each taking steps
// until a raw value's trailing digits (the value modulo `kModulus`) fall in
// range, as DrawInRange does up to 32768. Counting without a branch on the
// digits keeps the loop short.
template <std::uint32_t kModulus>
std::uint32_t SkipDrawsModulo(std::uint32_t state, int count, std::uint32_t lo, std::uint32_t hi) {
  const std::uint32_t span = hi - lo;
  int accepted = 0;
  while (accepted < count) {
    state = state * kMultiplier + kIncrement;
    const std::uint32_t digits = ((state >> 16) & 0x7FFFU) % kModulus;
    accepted += digits - lo <= span ? 1 : 0;
  }
  return state;
}

// Symbol codes stay far below 32768, where a draw keeps trailing digits.
std::uint32_t SkipDraws(std::uint32_t state, int count, int lo, int hi) {
  assert(1 <= lo && lo <= hi && hi <= 9999);
  const auto low = static_cast<std::uint32_t>(lo);
  const auto high = static_cast<std::uint32_t>(hi);
  if (hi <= 9) return SkipDrawsModulo<10>(state, count, low, high);
  if (hi <= 99) return SkipDrawsModulo<100>(state, count, low, high);
  if (hi <= 999) return SkipDrawsModulo<1000>(state, count, low, high);
  return SkipDrawsModulo<10000>(state, count, low, high);
}

// Calls `test` for each candidate from the centre outwards, the earlier seed
// first at each distance, until it returns true; returns that candidate.
template <typename Test>
std::optional<std::uint32_t> SearchOutwards(const SeedWindow& window, Test test) {
  const std::uint32_t first = window.first();
  const std::uint32_t last = window.last();
  const std::uint32_t centre = window.centre;
  for (std::uint64_t distance = 0;; ++distance) {
    const bool below = distance <= centre - first;
    const bool above = distance <= last - centre;
    if (!below && !above) return std::nullopt;
    const auto offset = static_cast<std::uint32_t>(distance);
    if (below && test(centre - offset)) return centre - offset;
    if (above && distance > 0 && test(centre + offset)) return centre + offset;
  }
}

}  // namespace

std::optional<FirstBatch> FirstBatchOfListing(const report::GenerationListing& listing,
                                              const experiment::Experiment& experiment) {
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  const genome::SymbolSet symbolSet = experiment::MakeSymbolSet(experiment);
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  const auto genes = static_cast<std::size_t>(params.geneCount);
  const auto batchGenes = static_cast<std::size_t>(params.populationSize);
  // Codes are 1 to n in the order of the set's symbols; 0 for any other symbol.
  const auto code = [&symbolSet](char symbol) {
    const std::size_t entry = symbolSet.symbols.find(symbol);
    return entry == std::string::npos ? 0 : static_cast<int>(entry) + 1;
  };
  const std::size_t shownGenes = std::min(listing.chromosomes.size() * genes, batchGenes);
  if (shownGenes == 0) return std::nullopt;
  FirstBatch batch;
  batch.unshownRoots = static_cast<int>(batchGenes - shownGenes);
  batch.roots.reserve(shownGenes);
  batch.heads.reserve(shownGenes * static_cast<std::size_t>(params.headLength - 1));
  for (std::size_t gene = 0; gene < shownGenes; ++gene) {
    const std::string& symbols = listing.chromosomes[gene / genes].symbols;
    if (symbols.size() != static_cast<std::size_t>(params.chromosomeLength)) return std::nullopt;
    const std::string_view head = std::string_view(symbols).substr(
        (gene % genes) * geneLength, static_cast<std::size_t>(params.headLength));
    const int root = code(head.front());
    if (root == 0 || root > params.functionCount) return std::nullopt;
    batch.roots.push_back(root);
    for (const char symbol : head.substr(1)) {
      const int headCode = code(symbol);
      if (headCode == 0) return std::nullopt;
      batch.heads.push_back(headCode);
    }
  }
  return batch;
}

bool DrawsFirstBatch(std::uint32_t state, const FirstBatch& batch,
                     const genome::RunParameters& params) {
  random::GeneratorState generator(state);
  random::RandomSource rng(generator);
  int previous = 0;
  for (const int root : batch.roots) {
    previous = rng.DrawInRange(1, params.functionCount, previous);
    if (previous != root) return false;
  }
  // Only a state that drew every root gets here: the heads single it out
  // where the roots cannot, as with a single function.
  random::GeneratorState afterRoots(
      SkipDraws(generator.value(), batch.unshownRoots, 1, params.functionCount));
  random::RandomSource headRng(afterRoots);
  for (const int code : batch.heads) {
    previous = headRng.DrawInRange(1, params.symbolCount(), previous);
    if (previous != code) return false;
  }
  return true;
}

std::uint32_t StateAfterPopulation(std::uint32_t state, const genome::RunParameters& params) {
  const int firstTerminal = params.functionCount + 1;
  for (int batch = 0; batch < params.geneCount; ++batch) {
    state = SkipDraws(state, params.populationSize, 1, params.functionCount);
    state =
        SkipDraws(state, params.populationSize * (params.headLength - 1), 1, params.symbolCount());
    // With one terminal the tails are filled without a draw.
    if (params.terminalCount >= 2) {
      state = SkipDraws(state, params.populationSize * params.tailLength, firstTerminal,
                        params.symbolCount());
    }
  }
  return state;
}

std::string ReplayReport(std::uint32_t seed, const experiment::Experiment& experiment) {
  std::ostringstream report;
  run::Replay(seed, experiment, report);
  return std::move(report).str();
}

bool ReproducesRun(std::uint32_t seed, const report::ReportRun& run,
                   const experiment::Experiment& experiment) {
  const std::string replay = ReplayReport(seed, experiment);
  if (run.ending == report::ReportEnding::kUnfinished) return replay.starts_with(run.text);
  return replay == run.text;
}

std::vector<std::optional<FoundSeed>> FindSeeds(std::span<const report::ReportRun> runs,
                                                const SeedWindow& window,
                                                const experiment::Experiment& experiment,
                                                const std::function<void(std::size_t)>& searched) {
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  std::vector<std::optional<FoundSeed>> found(runs.size());
  std::vector<std::pair<std::size_t, FirstBatch>> unmatched;
  for (std::size_t index = 0; index < runs.size(); ++index) {
    const report::ReportRun& run = runs[index];
    const report::GenerationListing* first = report::FirstListing(run);
    std::optional<FirstBatch> batch;
    if (first != nullptr) batch = FirstBatchOfListing(*first, experiment);
    if (batch) {
      const auto seed = SearchOutwards(window, [&](std::uint32_t candidate) {
        return DrawsFirstBatch(candidate, *batch, params) &&
               ReproducesRun(candidate, run, experiment);
      });
      if (seed) {
        found[index] = FoundSeed{*seed, 0};
      } else {
        unmatched.emplace_back(index, std::move(*batch));
      }
    }
    if (searched) searched(index + 1);
  }
  // One sweep serves every run the first pass missed: skipping a population
  // costs far more than comparing roots.
  for (int recreations = 1; recreations <= kMaxRecreations && !unmatched.empty(); ++recreations) {
    SearchOutwards(window, [&](std::uint32_t candidate) {
      std::uint32_t state = candidate;
      for (int count = 0; count < recreations; ++count) state = StateAfterPopulation(state, params);
      std::erase_if(unmatched, [&](const auto& entry) {
        const auto& [index, batch] = entry;
        if (!DrawsFirstBatch(state, batch, params) ||
            !ReproducesRun(candidate, runs[index], experiment)) {
          return false;
        }
        found[index] = FoundSeed{candidate, recreations};
        return true;
      });
      return unmatched.empty();
    });
  }
  return found;
}

}  // namespace gep::study
