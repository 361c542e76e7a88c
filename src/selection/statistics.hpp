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
};

// Creates the three arrays, a row for each of params.generationCount
// generations, in the order the program has always created them.
RunStatistics CreateRunStatistics(genome::AllocationPolicy& allocation,
                                  const genome::RunParameters& params);

// Writes row `generation` from the generation's results and the scored symbols.
void RecordGenerationStatistics(int generation, int bestIndex, double bestFitness,
                                double averageFitness, std::span<const char> symbols,
                                RunStatistics& statistics);

// The symbols of the best chromosome of `generation`.
std::span<const char> BestProgram(const RunStatistics& statistics, int generation);

}  // namespace gep::selection
