/*
 * Turns a StudySummary, folded result by result in StudySummary::Add, into the study's report
 * text, and keeps count of the seeds met. FormatSummary appends its sections in a fixed order:
 * outcomes with intervals, generation of solution with a histogram, the P(g) and I(g) table with
 * the effort, and test scores when there are any. Every section reads only the summary's counts.
 * SeedCoverage keeps disjoint, non-touching seed ranges in a map keyed by first seed, merging each
 * new seed into its neighbours so that Ranges and Gaps read them off directly. QuartilesOf expects
 * its values already sorted.
 */
#include "study/summary.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "study/success.hpp"

namespace gep::study {

namespace {

// Bins of at least 5 generations, and at most 10 or so bins for long runs.
// In 64 bits: a limit near 2^31 - 1 would overflow.
std::int64_t HistogramBinWidth(std::int64_t generations) {
  // For 50 generations (50 + 9) / 10 = 5, so bins are 5 wide; for 200 generations they are 20
  // wide, which makes 10 bins.
  return std::max<std::int64_t>(5, (generations + 9) / 10);
}
constexpr std::uint64_t kHistogramBarWidth = 40;
// A test R^2 from here up counts as a fit of the held-out data.
constexpr double kTestR2Mark = 0.999;

double Percent(std::uint64_t part, std::uint64_t whole) {
  // Callers pass a whole above 0: FormatSummary stops at zero runs, and test scores are read only
  // when there are some.
  return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// The generation of the solved run at `position` (from 0) in generation order.
int SolvedGenerationAt(const StudySummary& summary, std::uint64_t position) {
  // Walks the running total of solved runs. With counts {2, 0, 3}, position 2 is not below 2 at
  // generations 0 and 1, but is below 5 at generation 2.
  std::uint64_t seen = 0;
  for (std::size_t g = 0; g < summary.solvedAtGeneration.size(); ++g) {
    seen += summary.solvedAtGeneration[g];
    if (position < seen) return static_cast<int>(g);
  }
  assert(false && "position beyond the solved runs");
  return 0;
}

void AppendOutcomes(std::string& text, const StudySummary& summary) {
  auto out = std::back_inserter(text);
  fmt::format_to(out, "Runs: {} (seeds {} to {})\n", summary.runs, summary.firstSeed,
                 summary.lastSeed);
  // Both intervals are written side by side, the exact one first.
  const Interval exact = ClopperPearsonInterval(summary.solved, summary.runs);
  const Interval wilson = WilsonInterval(summary.solved, summary.runs);
  fmt::format_to(out, "Solved: {} ({:.2f}%)\n", summary.solved,
                 Percent(summary.solved, summary.runs));
  fmt::format_to(out,
                 "  95% confidence interval: {:.2f}% to {:.2f}% (Clopper-Pearson), "
                 "{:.2f}% to {:.2f}% (Wilson)\n",
                 100.0 * exact.lower, 100.0 * exact.upper, 100.0 * wilson.lower,
                 100.0 * wilson.upper);
  // A count of runs, not a generation number.
  fmt::format_to(out, "Unsolved after the last generation: {}\n", summary.lastGeneration);
  fmt::format_to(out, "Died out: {}\n", summary.extinct);
  fmt::format_to(out, "Re-creations of generation 0: {} (in {} runs)\n", summary.recreations,
                 summary.runsWithRecreations);
}

void AppendHistogram(std::string& text, const StudySummary& summary) {
  const std::int64_t generations = summary.generations;
  const std::int64_t binWidth = HistogramBinWidth(generations);
  // Ceil(generations / binWidth) bins. Add keeps every solved generation below `generations`, so
  // each index g / binWidth falls inside.
  std::vector<std::uint64_t> bins(
      static_cast<std::size_t>((generations + binWidth - 1) / binWidth));
  for (std::size_t g = 0; g < summary.solvedAtGeneration.size(); ++g) {
    bins[g / static_cast<std::size_t>(binWidth)] += summary.solvedAtGeneration[g];
  }
  // This runs only when some run was solved, so largest is above 0 and the division below is
  // defined.
  const std::uint64_t largest = *std::ranges::max_element(bins);
  auto out = std::back_inserter(text);
  fmt::format_to(out, "  generations      runs\n");
  for (std::size_t bin = 0; bin < bins.size(); ++bin) {
    const std::int64_t first = static_cast<std::int64_t>(bin) * binWidth;
    // The last bin is clipped. With 53 generations the width is 6 and there are 9 bins; the last
    // runs from 48 to 52.
    const std::int64_t last = std::min(first + binWidth, generations) - 1;
    // Rounded up, so that a bin with any run shows at least one mark.
    const std::uint64_t marks = (bins[bin] * kHistogramBarWidth + largest - 1) / largest;
    fmt::format_to(out, "  {:>4} to {:<4}{:>8} {}\n", first, last, bins[bin],
                   std::string(marks, '#'));
  }
}

void AppendSolutionGenerations(std::string& text, const StudySummary& summary) {
  if (summary.solved == 0) {
    text += "Generation of solution: no run was solved\n";
    return;
  }
  std::uint64_t generationSum = 0;
  for (std::size_t g = 0; g < summary.solvedAtGeneration.size(); ++g) {
    // Each solved run adds its own generation, so the sum over all of them divided by solved is
    // the mean.
    generationSum += g * summary.solvedAtGeneration[g];
  }
  const double mean = static_cast<double>(generationSum) / static_cast<double>(summary.solved);
  // The middle run, or the mean of the two middle runs for an even count.
  const int lowMiddle = SolvedGenerationAt(summary, (summary.solved - 1) / 2);
  const int highMiddle = SolvedGenerationAt(summary, summary.solved / 2);
  // The median can end in .5 when the two middle runs differ.
  const double median = (lowMiddle + highMiddle) / 2.0;
  fmt::format_to(std::back_inserter(text),
                 "Generation of solution: mean {:.2f}, median {}, minimum {}, maximum {}\n", mean,
                 median, SolvedGenerationAt(summary, 0),
                 SolvedGenerationAt(summary, summary.solved - 1));
  AppendHistogram(text, summary);
}

void AppendEffort(std::string& text, const StudySummary& summary) {
  if (summary.solved == 0) {
    text += "Computational effort: none, since no run was solved\n";
    return;
  }
  const int populationSize = summary.populationSize;
  const std::vector<double> probabilities =
      CumulativeSuccess(summary.solvedAtGeneration, summary.runs);
  auto out = std::back_inserter(text);
  fmt::format_to(out,
                 "P(g), the share of runs solved by generation g, and I(g) = {} x (g + 1) x "
                 "ceil(ln 0.01 / ln(1 - P(g))):\n",
                 populationSize);
  fmt::format_to(out, "  {:>10}{:>10}{:>10}{:>12}\n", "generation", "solved", "P(g)", "I(g)");
  std::uint64_t solvedSoFar = 0;
  for (std::size_t g = 0; g < probabilities.size(); ++g) {
    // Only the generations where P(g) rises: I(g) only grows in between.
    if (summary.solvedAtGeneration[g] == 0) continue;
    // The running count of solved runs, which equals P(g) times runs.
    solvedSoFar += summary.solvedAtGeneration[g];
    const auto generation = static_cast<int>(g);
    const auto individuals = IndividualsToProcess(generation, probabilities[g], populationSize);
    fmt::format_to(out, "  {:>10}{:>10}{:>10.4f}{:>12}\n", generation, solvedSoFar,
                   probabilities[g], individuals.value_or(0));
  }
  // At least one run was solved, so some P(g) is above 0 and the effort has a value to read.
  const auto effort = ComputationalEffort(probabilities, populationSize);
  fmt::format_to(out, "Computational effort: E = {} individuals, at generation {}\n",
                 effort->individuals, effort->generation);
}

// The median and quartiles of the test scores that have a value, and the share of
// runs that reach the mark of a fit.
void AppendTestScores(std::string& text, const StudySummary& summary) {
  const std::string_view figure = summary.testAccuracy ? "accuracy" : "R^2";
  // For accuracy the mark is 1.0, every case sorted into its class.
  const double mark = summary.testAccuracy ? 1.0 : kTestR2Mark;
  std::vector<double> valued;
  for (const double score : summary.testScores) {
    // NaN scores are dropped before sorting, because NaN has no place in the ordering.
    if (!std::isnan(score)) valued.push_back(score);
  }
  std::ranges::sort(valued);
  auto out = std::back_inserter(text);
  // The count of runs includes those whose score is NaN, so shares are of every run with test
  // figures.
  const std::size_t runs = summary.testScores.size();
  if (valued.empty()) {
    fmt::format_to(out, "Test {}: no value in any of {} runs\n", figure, runs);
  } else {
    const Quartiles quartiles = QuartilesOf(valued);
    fmt::format_to(out, "Test {}: median {:.6f}, quartiles {:.6f} and {:.6f} ({} runs", figure,
                   quartiles.median, quartiles.lower, quartiles.upper, runs);
    if (valued.size() < runs) fmt::format_to(out, ", {} without a value", runs - valued.size());
    text += ")\n";
  }
  // Only scores with a value can reach the mark.
  const auto reached = static_cast<std::uint64_t>(
      std::ranges::count_if(valued, [mark](double score) { return score >= mark; }));
  fmt::format_to(out, "Test {} of {}{}: {} runs ({:.2f}%)\n", figure,
                 summary.testAccuracy ? "" : "at least ", mark, reached, Percent(reached, runs));
}

double MedianOf(std::span<const double> sorted) {
  const std::size_t count = sorted.size();
  // For 5 values both indices are 2; for 4 they are 1 and 2, whose mean is taken.
  return (sorted[(count - 1) / 2] + sorted[count / 2]) / 2.0;
}

}  // namespace

Quartiles QuartilesOf(std::span<const double> sorted) {
  assert(!sorted.empty());
  const std::size_t half = sorted.size() / 2;
  // A single value is its own median and both quartiles.
  if (half == 0) return {sorted[0], sorted[0], sorted[0]};
  // With 5 values half is 2: the quartiles are the medians of the first two and the last two, and
  // the middle value belongs to neither half.
  return {MedianOf(sorted.first(half)), MedianOf(sorted), MedianOf(sorted.last(half))};
}

StudySummary StudySummary::For(int populationSize, int generations) {
  StudySummary summary;
  summary.populationSize = populationSize;
  summary.generations = generations;
  return summary;
}

void StudySummary::Add(const RunResult& result) {
  // The first result sets both bounds, so the default 0 never stands in as the smallest seed.
  firstSeed = runs == 0 ? result.seed : std::min(firstSeed, result.seed);
  lastSeed = runs == 0 ? result.seed : std::max(lastSeed, result.seed);
  ++runs;
  switch (result.outcome) {
    case run::Ending::kSolved:
      ++solved;
      assert(result.lastGeneration < generations);
      // The vector grows to the latest generation of a solved run, not to the generations allowed.
      if (static_cast<std::size_t>(result.lastGeneration) >= solvedAtGeneration.size()) {
        solvedAtGeneration.resize(static_cast<std::size_t>(result.lastGeneration) + 1);
      }
      ++solvedAtGeneration[static_cast<std::size_t>(result.lastGeneration)];
      break;
    case run::Ending::kLastGeneration: ++lastGeneration; break;
    case run::Ending::kExtinct: ++extinct; break;
    case run::Ending::kOutOfMemory:
    case run::Ending::kNothingScores:
    // Only assertions catch these endings; in a build without them such a result is counted in
    // runs but in no outcome.
    case run::Ending::kStopped: assert(false && "such a run leaves no result"); break;
  }
  recreations += static_cast<std::uint64_t>(result.recreations);
  if (result.recreations > 0) ++runsWithRecreations;
  if (result.test) {
    // Each result with test figures sets this, so the last such result decides which figure is
    // reported.
    testAccuracy = result.test->accuracy.has_value();
    // Runs without an accuracy contribute their R^2.
    testScores.push_back(result.test->accuracy.value_or(result.test->r2));
  }
}

bool SeedCoverage::Add(std::uint32_t seed) {
  // The range starting at or before the seed is the only one that can hold it.
  auto next = ranges_.upper_bound(seed);
  if (next != ranges_.begin()) {
    auto previous = std::prev(next);
    if (seed <= previous->second) return false;
    // A previous range ending at 2^32 - 1 would already have returned false, so the + 1 here
    // cannot wrap.
    if (previous->second + 1 == seed) {
      previous->second = seed;
      // With ranges 3 to 5 and 7 to 9, adding 6 extends the first to 6 and then merges it with the
      // second into 3 to 9.
      if (next != ranges_.end() && next->first == seed + 1) {
        previous->second = next->second;
        ranges_.erase(next);
      }
      return true;
    }
  }
  // The map's key cannot change, so a range extended downward is erased and put back under the new
  // first seed.
  if (next != ranges_.end() && next->first == seed + 1) {
    const std::uint32_t last = next->second;
    ranges_.erase(next);
    ranges_.emplace(seed, last);
    return true;
  }
  // A seed that touches no range starts one of its own.
  ranges_.emplace(seed, seed);
  return true;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> SeedCoverage::Ranges() const {
  return {ranges_.begin(), ranges_.end()};
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> SeedCoverage::Gaps() const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> gaps;
  for (auto range = ranges_.begin(); range != ranges_.end(); ++range) {
    const auto next = std::next(range);
    // Ranges never touch, so each gap holds at least one seed: ranges 3 to 5 and 9 give the gap 6
    // to 8.
    if (next != ranges_.end()) gaps.emplace_back(range->second + 1, next->first - 1);
  }
  return gaps;
}

std::string FormatSeedRanges(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges) {
  std::string text;
  for (const auto& [first, last] : ranges) {
    if (!text.empty()) text += ", ";
    text += first == last ? fmt::format("{}", first) : fmt::format("{} to {}", first, last);
  }
  return text;
}

std::string FormatSummary(const StudySummary& summary) {
  std::string text;
  // Without runs there are no shares to divide by and no histogram to draw.
  if (summary.runs == 0) return "Runs: 0\n";
  AppendOutcomes(text, summary);
  AppendSolutionGenerations(text, summary);
  AppendEffort(text, summary);
  // Only runs made with test data add test scores.
  if (!summary.testScores.empty()) AppendTestScores(text, summary);
  return text;
}

}  // namespace gep::study
