#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "genome/parameters.hpp"
#include "study/result.hpp"

namespace gep::study {

// The counts a study is summarised from, folded one result at a time in
// constant memory. Every field is a count, so any order of the same results
// gives the same summary; only results with test figures add one number each,
// which the summary sorts before it reads them.
struct StudySummary {
  std::uint64_t runs = 0;
  std::uint64_t solved = 0;
  std::uint64_t lastGeneration = 0;  // reached generation 49 unsolved
  std::uint64_t extinct = 0;
  std::uint64_t recreations = 0;
  std::uint64_t runsWithRecreations = 0;
  std::uint32_t firstSeed = 0;  // the smallest seed folded
  std::uint32_t lastSeed = 0;   // the largest
  // Of the experiment the runs were made in.
  int populationSize = genome::kPopulationSize;
  int generations = genome::kGenerationCount;
  // Solved runs by the generation they were solved in, up to the last such
  // generation: its length follows the results, not the generations they allowed.
  std::vector<std::uint64_t> solvedAtGeneration;
  // Each run's test R^2, or its test accuracy when it sorts cases into
  // classes; NaN where the formula failed. Empty without test data.
  std::vector<double> testScores;
  bool testAccuracy = false;

  // An empty summary of runs of an experiment of these sizes.
  static StudySummary For(int populationSize, int generations);
  void Add(const RunResult& result);
};

// The seeds met so far, as ranges, to tell repeated and missing seeds apart.
// Contiguous seeds take one range whatever their number.
class SeedCoverage {
 public:
  // Returns false, and records nothing, when the seed was met before.
  bool Add(std::uint32_t seed);
  // The seeds met, as ranges in increasing order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Ranges() const;
  // The seeds between the smallest and the largest that were not met.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Gaps() const;

 private:
  std::map<std::uint32_t, std::uint32_t> ranges_;  // first seed -> last seed
};

// The quartiles of sorted values, each half's median beside the whole's, the
// median of an even count being the mean of the two middle values.
struct Quartiles {
  double lower = 0.0;
  double median = 0.0;
  double upper = 0.0;
};
Quartiles QuartilesOf(std::span<const double> sorted);

// Writes a list of seed ranges as "3, 7 to 9, 12".
std::string FormatSeedRanges(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges);

// The study's summary text, every line ending in a newline: outcomes with the
// success rate's 95% intervals, the generation of solution with a histogram,
// P(g) with I(g), and the computational effort; with test figures, the median
// and quartiles of the test R^2 (or accuracy) and the share of runs that
// reach 0.999 (an accuracy of 1).
std::string FormatSummary(const StudySummary& summary);

}  // namespace gep::study
