#pragma once

#include <span>

#include "genome/buffer.hpp"

namespace gep::selection {

// The per-run statistics: row g holds generation g's best fitness, average
// fitness and best chromosome. Rows exist only for generations that were scored.
struct RunStatistics {
  genome::Buffer<double> bestFitnesses;     // pArrayMelhorFitness
  genome::Buffer<double> averageFitnesses;  // pArrayAverageFitness
  genome::Buffer<char> bestPrograms;        // pArrayMelhorPrograma, 39 symbols a row
};

// Creates the three arrays, in the order the program has always created them.
RunStatistics CreateRunStatistics(genome::AllocationPolicy& allocation);

// Writes row `generation` from the generation's results and the scored symbols.
void RecordGenerationStatistics(int generation, int bestIndex, double bestFitness,
                                double averageFitness, std::span<const char> symbols,
                                RunStatistics& statistics);

// The 39 symbols of the best chromosome of `generation`.
std::span<const char> BestProgram(const RunStatistics& statistics, int generation);

}  // namespace gep::selection
