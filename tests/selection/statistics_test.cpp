/*
 * Checks the per-generation run statistics. CreateRunStatistics makes three arrays through an
 * allocation: best fitnesses, average fitnesses, and the best program's symbols.
 * ReserveStatisticsRow grows those arrays when a generation needs a row past their size, and
 * RecordGenerationStatistics writes one generation's row, copying the best chromosome's symbols
 * out of the population. BestProgram reads a row's symbols back. Where the rows outgrow the
 * created size, the tests reserve each generation's row before recording it.
 */
#include "selection/statistics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "genome/parameters.hpp"
#include "support/allocation.hpp"
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"

namespace gep::selection {
namespace {

using test_support::LiteralPopulation;

// Copies the symbols BestProgram gives for a generation into a string, so whole programs compare
// in one check.
std::string ProgramOf(const RunStatistics& statistics, int generation) {
  const auto program = BestProgram(statistics, generation);
  return {program.begin(), program.end()};
}

// The arrays are created without values; fill them so that unwritten rows show.
RunStatistics CreateFilledStatistics() {
  genome::HeapAllocation heap;
  RunStatistics statistics = CreateRunStatistics(heap, test_support::DefaultParameters());
  // The sentinels -1 and -2 differ from every fitness the tests record, so a row that was never
  // written stays recognisable.
  std::ranges::fill(statistics.bestFitnesses.span(), -1.0);
  std::ranges::fill(statistics.averageFitnesses.span(), -2.0);
  std::ranges::fill(statistics.bestPrograms.span(), '#');
  return statistics;
}

TEST(RunStatisticsTest, CreatesThreeArraysInOrder) {
  test_support::RecordingAllocation recording;
  const RunStatistics statistics =
      CreateRunStatistics(recording, test_support::DefaultParameters());
  // The order of the names is the order of creation: best fitnesses, then averages, then programs.
  EXPECT_EQ(recording.names,
            (std::vector<std::string>{"pArrayMelhorFitness", "pArrayAverageFitness",
                                      "pArrayMelhorPrograma"}));
  EXPECT_EQ(statistics.bestFitnesses.size(), 50U);
  EXPECT_EQ(statistics.averageFitnesses.size(), 50U);
  // The default experiment gives 50 rows, and each program row holds 39 symbols.
  EXPECT_EQ(statistics.bestPrograms.size(), 50U * 39U);
}

// A run's limit of generations sizes nothing up front: the rows grow as
// generations are recorded, each grown array keeping the rows before.
TEST(RunStatisticsTest, GrowsWithTheGenerationsRecordedNotTheLimit) {
  genome::RunParameters params = test_support::DefaultParameters();
  // If the arrays were sized by this limit up front, they would need two billion rows.
  params.generationCount = 2000000000;
  test_support::RecordingAllocation recording;
  RunStatistics statistics = CreateRunStatistics(recording, params);
  EXPECT_EQ(statistics.bestFitnesses.size(), kFirstStatisticsRows);
  LiteralPopulation population;
  for (std::size_t i = 0; i < test_support::kChromosomeCount; ++i) {
    population.Set(i, test_support::NumberedChromosome(i));
  }
  constexpr int kGenerations = 300;
  for (int generation = 0; generation < kGenerations; ++generation) {
    // The row is reserved before it is recorded, so generation 64 first grows the 64-row arrays.
    ReserveStatisticsRow(recording, generation, statistics);
    // The best index cycles through the 30 chromosomes, and the fitness values are ±generation, so
    // every row is distinct.
    RecordGenerationStatistics(generation, generation % 30, generation, -generation,
                               population.symbols, statistics);
  }
  // 64 rows, then 128, 256 and 512: three more creations of each array.
  EXPECT_EQ(recording.names.size(), 4U * 3U);
  // Doubling 64 three times gives 512, the first size that holds 300 rows.
  EXPECT_EQ(statistics.bestFitnesses.size(), 512U);
  for (int generation = 0; generation < kGenerations; ++generation) {
    SCOPED_TRACE(generation);
    const auto row = static_cast<std::size_t>(generation);
    EXPECT_EQ(statistics.bestFitnesses[row], generation);
    EXPECT_EQ(statistics.averageFitnesses[row], -generation);
    EXPECT_EQ(ProgramOf(statistics, generation),
              test_support::NumberedChromosome(static_cast<std::size_t>(generation % 30)));
  }
  // Near the limit the rows stop at it.
  params.generationCount = 70;
  // The same recording is reused, so only this array's size is checked, not the count of names.
  RunStatistics nearLimit = CreateRunStatistics(recording, params);
  // Growing from 64 rows would double to 128, but the result is capped at the limit of 70.
  ReserveStatisticsRow(recording, 64, nearLimit);
  EXPECT_EQ(nearLimit.bestFitnesses.size(), 70U);
}

TEST(RunStatisticsTest, RecordsRowOfItsGeneration) {
  LiteralPopulation population;
  for (std::size_t i = 0; i < test_support::kChromosomeCount; ++i) {
    population.Set(i, test_support::NumberedChromosome(i));
  }
  RunStatistics statistics = CreateFilledStatistics();
  struct Case {
    int generation;
    int bestIndex;
    double bestFitness;
    double averageFitness;
  };
  constexpr Case kTable[] = {
      {0, 17, 409.5758, 212.125}, {7, 0, 512.25, 300.5}, {49, 29, 1000.0, 0.03125}};
  for (const Case& c : kTable) {
    RecordGenerationStatistics(c.generation, c.bestIndex, c.bestFitness, c.averageFitness,
                               population.symbols, statistics);
  }
  for (const Case& c : kTable) {
    SCOPED_TRACE(c.generation);
    const auto row = static_cast<std::size_t>(c.generation);
    EXPECT_EQ(statistics.bestFitnesses[row], c.bestFitness);
    EXPECT_EQ(statistics.averageFitnesses[row], c.averageFitness);
    EXPECT_EQ(ProgramOf(statistics, c.generation),
              population.SymbolsOf(static_cast<std::size_t>(c.bestIndex)));
  }
  // Generations that were not recorded keep what the rows held.
  for (const int generation : {1, 6, 8, 48}) {
    SCOPED_TRACE(generation);
    const auto row = static_cast<std::size_t>(generation);
    EXPECT_EQ(statistics.bestFitnesses[row], -1.0);
    EXPECT_EQ(statistics.averageFitnesses[row], -2.0);
    EXPECT_EQ(ProgramOf(statistics, generation), std::string(39, '#'));
  }
}

// A generation 0 made again after its population died out records over the same row.
TEST(RunStatisticsTest, RecordingAgainReplacesTheRow) {
  LiteralPopulation first;
  first.Set(3, test_support::NumberedChromosome(3));
  LiteralPopulation second;
  second.Set(5, test_support::NumberedChromosome(5));
  RunStatistics statistics = CreateFilledStatistics();
  RecordGenerationStatistics(0, 3, 250.5, 100.25, first.symbols, statistics);
  // Both calls target row 0, so the second overwrites all three values; row 1 stays untouched.
  RecordGenerationStatistics(0, 5, 260.5, 110.25, second.symbols, statistics);
  EXPECT_EQ(statistics.bestFitnesses[0], 260.5);
  EXPECT_EQ(statistics.averageFitnesses[0], 110.25);
  EXPECT_EQ(ProgramOf(statistics, 0), second.SymbolsOf(5));
  EXPECT_EQ(ProgramOf(statistics, 1), std::string(39, '#'));
}

// The statistics keep their own copy: a later change of the population does
// not reach the recorded program.
TEST(RunStatisticsTest, RecordedProgramIsACopy) {
  LiteralPopulation population;
  population.Set(9, test_support::NumberedChromosome(9));
  RunStatistics statistics = CreateFilledStatistics();
  RecordGenerationStatistics(2, 9, 300.0, 150.0, population.symbols, statistics);
  const std::string recorded = population.SymbolsOf(9);
  // The population's row 9 changes after recording. Only a copy held by the statistics can still
  // match `recorded`.
  population.Set(9, LiteralPopulation::kAllTerminals);
  EXPECT_EQ(ProgramOf(statistics, 2), recorded);
  EXPECT_EQ(BestProgram(statistics, 2).size(), 39U);
}

}  // namespace
}  // namespace gep::selection
