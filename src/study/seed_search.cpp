#include "study/seed_search.hpp"

#include <sstream>
#include <utility>
#include <vector>

#include "driver/report.hpp"
#include "driver/run.hpp"
#include "genome/buffer.hpp"
#include "genome/initial_population.hpp"
#include "genome/symbol_set.hpp"
#include "random/generator.hpp"

namespace gep::study {

namespace {

constexpr auto kGeneLength = static_cast<std::size_t>(genome::kGeneLength);
constexpr auto kGeneCount = static_cast<std::size_t>(genome::kGeneCount);

// The replay needs no second handle on a report file.
class NoReopener final : public genome::ReportReopener {
 public:
  void Open() override {}
  void Close() override {}
};

// The generator's step, inlined: skipping a population takes over a thousand
// steps, and the search skips one for every candidate of the slower pass.
constexpr std::uint32_t kMultiplier = 214013U;
constexpr std::uint32_t kIncrement = 2531011U;

// Advances `state` past `count` draws from 1 to `hi` (at most 9): each draw
// takes steps until the last decimal digit of a raw value falls in range.
// Counting without a branch on the digit keeps the loop short.
std::uint32_t SkipDraws(std::uint32_t state, int count, int hi) {
  const auto span = static_cast<std::uint32_t>(hi);
  int accepted = 0;
  while (accepted < count) {
    state = state * kMultiplier + kIncrement;
    const std::uint32_t digit = ((state >> 16) & 0x7FFFU) % 10U;
    accepted += digit - 1U < span ? 1 : 0;
  }
  return state;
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

namespace {

// What the program's own experiment draws its first population with: the
// symbols "*+-/a" are coded 1 to 5 in this order.
struct PopulationDraws {
  std::string_view symbols = "*+-/a";
  int populationSize = genome::kPopulationSize;
  int geneCount = genome::kGeneCount;
  int headLength = genome::kHeadLength;
  int functionCount = 4;
  int terminalCount = 1;
};
constexpr PopulationDraws kDraws{};

}  // namespace

std::optional<FirstBatchRoots> RootsOfFirstListing(const GenerationListing& listing) {
  FirstBatchRoots roots{};
  for (std::size_t gene = 0; gene < roots.size(); ++gene) {
    const std::string& symbols = listing.chromosomes[gene / kGeneCount].symbols;
    const char root = symbols[(gene % kGeneCount) * kGeneLength];
    const std::size_t entry = kDraws.symbols.find(root);
    if (entry == std::string_view::npos) return std::nullopt;
    const auto code = static_cast<int>(entry) + 1;
    if (code > kDraws.functionCount) return std::nullopt;
    roots[gene] = code;
  }
  return roots;
}

bool DrawsRoots(std::uint32_t state, const FirstBatchRoots& roots) {
  random::GeneratorState generator(state);
  random::RandomSource rng(generator);
  int previous = 0;
  for (const int root : roots) {
    previous = rng.DrawInRange(1, kDraws.functionCount, previous);
    if (previous != root) return false;
  }
  return true;
}

std::uint32_t StateAfterPopulation(std::uint32_t state) {
  constexpr PopulationDraws params = kDraws;
  // With one terminal the tails are filled without a draw.
  static_assert(params.terminalCount == 1);
  for (int batch = 0; batch < params.geneCount; ++batch) {
    state = SkipDraws(state, params.populationSize, params.functionCount);
    state = SkipDraws(state, params.populationSize * (params.headLength - 1),
                      params.functionCount + params.terminalCount);
  }
  return state;
}

std::string ReplayReport(std::uint32_t seed) {
  std::ostringstream report;
  std::ostream console(nullptr);
  driver::ReportWriter writer(report, console, "replay");
  NoReopener reopener;
  genome::HeapAllocation heap;
  driver::RunToCompletion(seed, driver::RunContext{console, writer, reopener, heap});
  return std::move(report).str();
}

bool ReproducesRun(std::uint32_t seed, const ReportRun& run) {
  const std::string replay = ReplayReport(seed);
  if (run.ending == ReportEnding::kUnfinished) return replay.starts_with(run.text);
  return replay == run.text;
}

std::vector<std::optional<FoundSeed>> FindSeeds(std::span<const ReportRun> runs,
                                                const SeedWindow& window) {
  std::vector<std::optional<FoundSeed>> found(runs.size());
  std::vector<std::pair<std::size_t, FirstBatchRoots>> unmatched;
  for (std::size_t index = 0; index < runs.size(); ++index) {
    const ReportRun& run = runs[index];
    if (run.listings.empty()) continue;
    const std::optional<FirstBatchRoots> roots = RootsOfFirstListing(run.listings.front());
    if (!roots) continue;
    const auto seed = SearchOutwards(window, [&](std::uint32_t candidate) {
      return DrawsRoots(candidate, *roots) && ReproducesRun(candidate, run);
    });
    if (seed) {
      found[index] = FoundSeed{*seed, 0};
    } else {
      unmatched.emplace_back(index, *roots);
    }
  }
  // One sweep serves every run the first pass missed: skipping a population
  // costs far more than comparing roots.
  for (int recreations = 1; recreations <= kMaxRecreations && !unmatched.empty(); ++recreations) {
    SearchOutwards(window, [&](std::uint32_t candidate) {
      std::uint32_t state = candidate;
      for (int count = 0; count < recreations; ++count) state = StateAfterPopulation(state);
      std::erase_if(unmatched, [&](const auto& entry) {
        const auto& [index, roots] = entry;
        if (!DrawsRoots(state, roots) || !ReproducesRun(candidate, runs[index])) return false;
        found[index] = FoundSeed{candidate, recreations};
        return true;
      });
      return unmatched.empty();
    });
  }
  return found;
}

std::optional<FoundSeed> FindSeed(const ReportRun& run, const SeedWindow& window) {
  return FindSeeds(std::span<const ReportRun>(&run, 1), window).front();
}

}  // namespace gep::study
