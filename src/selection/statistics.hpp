#pragma once

#include <cstddef>
#include <span>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"

namespace gep::selection {

// The per-run statistics: row g holds generation g's best fitness, average
// fitness and best chromosome. Rows exist only for generations that were scored.
struct RunStatistics {
  genome::Buffer<double> bestFitnesses;     // pArrayMelhorFitness
  genome::Buffer<double> averageFitnesses;  // pArrayAverageFitness
  genome::Buffer<char> bestPrograms;        // pArrayMelhorPrograma, a chromosome a row
  std::size_t chromosomeLength = 0;
  std::size_t generationLimit = 0;  // the most rows the run can fill
};

// The rows the arrays are created with: every row of a run of up to this many
// generations, the program's 50 among them; a longer run grows them as it goes.
inline constexpr std::size_t kFirstStatisticsRows = 64;

// Creates the three arrays, in the order the program has always created them,
// with a row for each of params.generationCount generations, or for the first
// kFirstStatisticsRows of more: a run's memory follows the generations it
// uses, not its limit.
RunStatistics CreateRunStatistics(genome::AllocationPolicy& allocation,
                                  const genome::RunParameters& params);

// Makes sure row `generation` exists, creating the three arrays anew with
// twice the rows (at most the limit's) when it does not; the rows written so
// far are kept. Throws genome::OutOfMemory naming the array it cannot create.
void ReserveStatisticsRow(genome::AllocationPolicy& allocation, int generation,
                          RunStatistics& statistics);

// Writes row `generation` from the generation's results and the scored symbols.
void RecordGenerationStatistics(int generation, int bestIndex, double bestFitness,
                                double averageFitness, std::span<const char> symbols,
                                RunStatistics& statistics);

// The symbols of the best chromosome of `generation`.
std::span<const char> BestProgram(const RunStatistics& statistics, int generation);

}  // namespace gep::selection
