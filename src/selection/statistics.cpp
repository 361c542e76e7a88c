#include "selection/statistics.hpp"

#include <algorithm>
#include <cassert>

namespace gep::selection {

namespace {

std::size_t Row(const RunStatistics& statistics, int generation) {
  assert(generation >= 0 && static_cast<std::size_t>(generation) < statistics.bestFitnesses.size());
  (void)statistics;
  return static_cast<std::size_t>(generation);
}

}  // namespace

RunStatistics CreateRunStatistics(genome::AllocationPolicy& allocation,
                                  const genome::RunParameters& params) {
  const auto generations = static_cast<std::size_t>(params.generationCount);
  RunStatistics statistics;
  statistics.chromosomeLength = static_cast<std::size_t>(params.chromosomeLength);
  statistics.bestFitnesses =
      genome::CreateBuffer<double>(allocation, generations, "pArrayMelhorFitness");
  statistics.averageFitnesses =
      genome::CreateBuffer<double>(allocation, generations, "pArrayAverageFitness");
  statistics.bestPrograms = genome::CreateBuffer<char>(
      allocation, generations * statistics.chromosomeLength, "pArrayMelhorPrograma");
  return statistics;
}

void RecordGenerationStatistics(int generation, int bestIndex, double bestFitness,
                                double averageFitness, std::span<const char> symbols,
                                RunStatistics& statistics) {
  const std::size_t row = Row(statistics, generation);
  const std::size_t length = statistics.chromosomeLength;
  statistics.bestFitnesses[row] = bestFitness;
  statistics.averageFitnesses[row] = averageFitness;
  const auto best = symbols.subspan(static_cast<std::size_t>(bestIndex) * length, length);
  std::ranges::copy(best, statistics.bestPrograms.span().subspan(row * length).begin());
}

std::span<const char> BestProgram(const RunStatistics& statistics, int generation) {
  return statistics.bestPrograms.span().subspan(
      Row(statistics, generation) * statistics.chromosomeLength, statistics.chromosomeLength);
}

}  // namespace gep::selection
