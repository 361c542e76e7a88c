#include "selection/statistics.hpp"

#include <algorithm>
#include <cassert>

#include "genome/parameters.hpp"

namespace gep::selection {

namespace {

constexpr auto kChromosomeLength = static_cast<std::size_t>(genome::kChromosomeLength);
constexpr auto kGenerations = static_cast<std::size_t>(genome::kGenerationCount);

std::size_t Row(int generation) {
  assert(generation >= 0 && generation < genome::kGenerationCount);
  return static_cast<std::size_t>(generation);
}

}  // namespace

RunStatistics CreateRunStatistics(genome::AllocationPolicy& allocation) {
  RunStatistics statistics;
  statistics.bestFitnesses =
      genome::CreateBuffer<double>(allocation, kGenerations, "pArrayMelhorFitness");
  statistics.averageFitnesses =
      genome::CreateBuffer<double>(allocation, kGenerations, "pArrayAverageFitness");
  statistics.bestPrograms = genome::CreateBuffer<char>(allocation, kGenerations * kChromosomeLength,
                                                       "pArrayMelhorPrograma");
  return statistics;
}

void RecordGenerationStatistics(int generation, int bestIndex, double bestFitness,
                                double averageFitness, std::span<const char> symbols,
                                RunStatistics& statistics) {
  const std::size_t row = Row(generation);
  statistics.bestFitnesses[row] = bestFitness;
  statistics.averageFitnesses[row] = averageFitness;
  const auto best =
      symbols.subspan(static_cast<std::size_t>(bestIndex) * kChromosomeLength, kChromosomeLength);
  std::ranges::copy(best, statistics.bestPrograms.span().subspan(row * kChromosomeLength).begin());
}

std::span<const char> BestProgram(const RunStatistics& statistics, int generation) {
  return statistics.bestPrograms.span().subspan(Row(generation) * kChromosomeLength,
                                                kChromosomeLength);
}

}  // namespace gep::selection
