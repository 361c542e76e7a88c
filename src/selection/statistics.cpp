/*
 * Keeps the per-generation statistics in three arrays that start with at most kFirstStatisticsRows
 * rows and grow on demand. ReserveStatisticsRow must make a generation's row exist before
 * RecordGenerationStatistics writes it or BestProgram reads it. Growing creates all three arrays
 * anew and moves them in only after every one of them exists.
 */
#include "selection/statistics.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

namespace gep::selection {

namespace {

// Rows are indexed by the generation itself; this only checks, in debug builds, that the row
// exists.
std::size_t Row(const RunStatistics& statistics, int generation) {
  assert(generation >= 0 && static_cast<std::size_t>(generation) < statistics.bestFitnesses.size());
  (void)statistics;
  return static_cast<std::size_t>(generation);
}

// The three arrays created anew with `rows` rows each, the rows they held copied in.
void CreateRows(genome::AllocationPolicy& allocation, std::size_t rows, RunStatistics& statistics) {
  const std::size_t length = statistics.chromosomeLength;
  auto bestFitnesses = genome::CreateBuffer<double>(allocation, rows, "pArrayMelhorFitness");
  auto averageFitnesses = genome::CreateBuffer<double>(allocation, rows, "pArrayAverageFitness");
  // One row per generation, each chromosomeLength symbols wide.
  auto bestPrograms = genome::CreateBuffer<char>(allocation, rows * length, "pArrayMelhorPrograma");
  std::ranges::copy(statistics.bestFitnesses.span(), bestFitnesses.data());
  std::ranges::copy(statistics.averageFitnesses.span(), averageFitnesses.data());
  std::ranges::copy(statistics.bestPrograms.span(), bestPrograms.data());
  // The old arrays are replaced only after all three new ones exist, so a failed creation leaves
  // the statistics as they were.
  statistics.bestFitnesses = std::move(bestFitnesses);
  statistics.averageFitnesses = std::move(averageFitnesses);
  statistics.bestPrograms = std::move(bestPrograms);
}

}  // namespace

RunStatistics CreateRunStatistics(genome::AllocationPolicy& allocation,
                                  const genome::RunParameters& params) {
  RunStatistics statistics;
  statistics.chromosomeLength = static_cast<std::size_t>(params.chromosomeLength);
  statistics.generationLimit = static_cast<std::size_t>(params.generationCount);
  // The first creation copies nothing, since the arrays start empty.
  CreateRows(allocation, std::min(statistics.generationLimit, kFirstStatisticsRows), statistics);
  return statistics;
}

void ReserveStatisticsRow(genome::AllocationPolicy& allocation, int generation,
                          RunStatistics& statistics) {
  const auto row = static_cast<std::size_t>(generation);
  const std::size_t rows = statistics.bestFitnesses.size();
  if (row < rows) return;
  assert(row < statistics.generationLimit);
  // Example: with a limit of 200 and 64 rows, generation 64 grows the arrays to min(200, 128) =
  // 128 rows, and generation 128 then grows them to min(200, 256) = 200. A generation beyond twice
  // the rows gets exactly row + 1 rows.
  CreateRows(allocation, std::min(statistics.generationLimit, std::max(2 * rows, row + 1)),
             statistics);
}

void RecordGenerationStatistics(int generation, int bestIndex, double bestFitness,
                                double averageFitness, std::span<const char> symbols,
                                RunStatistics& statistics) {
  const std::size_t row = Row(statistics, generation);
  const std::size_t length = statistics.chromosomeLength;
  statistics.bestFitnesses[row] = bestFitness;
  statistics.averageFitnesses[row] = averageFitness;
  // `symbols` holds the population one chromosome after another, so the best chromosome starts at
  // bestIndex x chromosomeLength.
  const auto best = symbols.subspan(static_cast<std::size_t>(bestIndex) * length, length);
  std::ranges::copy(best, statistics.bestPrograms.span().subspan(row * length).begin());
}

std::span<const char> BestProgram(const RunStatistics& statistics, int generation) {
  return statistics.bestPrograms.span().subspan(
      Row(statistics, generation) * statistics.chromosomeLength, statistics.chromosomeLength);
}

}  // namespace gep::selection
