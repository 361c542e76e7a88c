#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>

#include "driver/program.hpp"
#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"
#include "genome/symbol_set.hpp"
#include "operators/gene_transposition.hpp"
#include "operators/is_transposition.hpp"
#include "operators/recombination.hpp"
#include "operators/ris_transposition.hpp"
#include "random/generator.hpp"
#include "selection/fitness.hpp"
#include "selection/roulette.hpp"
#include "selection/statistics.hpp"
#include "support/allocation.hpp"
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"
#include "support/report_files.hpp"

namespace gep::driver {
namespace {

using test_support::DefaultParameters;
using test_support::PopulationCodes;

// Scores a population of the program's experiment as a generation does, every
// buffer of translation, evaluation and fitness created through `allocation`.
selection::FitnessResult Score(genome::AllocationPolicy& allocation, const PopulationCodes& codes) {
  std::array<char, genome::kPopulationCodes> symbols{};
  genome::CodesToSymbols(codes, symbols, genome::SymbolSet{});
  expression::GeneKeys geneKeys;
  expression::GeneValueCache cache;
  const genome::CaseTable cases = genome::DefaultCaseTable();
  const double overflowLimit = genome::ComputeOverflowLimit();
  auto values =
      expression::TranslateToParseTree(allocation, symbols, DefaultParameters(), geneKeys);
  auto evaluation = expression::EvaluateParseTrees(allocation, std::move(values), geneKeys, cases,
                                                   overflowLimit, cache);
  return selection::ComputeFitness(allocation, std::move(evaluation), cases, DefaultParameters(),
                                   overflowLimit);
}

// The step of a run that creates a buffer, alone: the program's parameters, a
// population and a generator of its own.
using Step = void (*)(genome::AllocationPolicy&, random::RandomSource&, PopulationCodes&);

void Scoring(genome::AllocationPolicy& allocation, random::RandomSource&, PopulationCodes& codes) {
  Score(allocation, codes);
}

void Statistics(genome::AllocationPolicy& allocation, random::RandomSource&, PopulationCodes&) {
  selection::CreateRunStatistics(allocation, DefaultParameters());
}

void Selection(genome::AllocationPolicy& allocation, random::RandomSource& rng,
               PopulationCodes& codes) {
  genome::HeapAllocation heap;
  const selection::FitnessResult fitness = Score(heap, codes);
  selection::SelectByRoulette(rng, allocation, DefaultParameters(), fitness, codes);
}

template <auto kOperator>
void Operator(genome::AllocationPolicy& allocation, random::RandomSource& rng,
              PopulationCodes& codes) {
  test_support::WithDefaults(kOperator, rng, allocation, codes);
}

class OutOfMemoryTest : public test_support::ScratchDirectoryTest {};

// Every named buffer, made to fail in the program's run of seed 1 and in the
// step that creates it. Run-level buffers fail at their only creation, after
// the header. The others fail at their third creation, in generation 2: before
// its listing for the buffers of scoring, after it for those of selection and
// the operators. The step alone fails at its first creation, with the same
// message, before it changes the population or draws from the generator.
TEST_F(OutOfMemoryTest, BufferThatCannotBeCreatedEndsTheRunWithItsMessage) {
  struct Case {
    const char* name;
    int creation;
    int reportUpTo;
    Step step;  // nullptr: created by the run itself
  };
  constexpr int kHeaderOnly = 0;
  const Case kCases[] = {
      {"pCromossomaNumerico", 1, kHeaderOnly, nullptr},
      {"pCromossomaSimbolico", 1, kHeaderOnly, nullptr},
      {"pArrayMelhorFitness", 1, kHeaderOnly, Statistics},
      {"pArrayAverageFitness", 1, kHeaderOnly, Statistics},
      {"pArrayMelhorPrograma", 1, kHeaderOnly, Statistics},
      {"pParseTree", 1, kHeaderOnly, nullptr},
      {"pParseTreeNumerica", 3, 2, Scoring},
      {"pResultadosModelo", 3, 2, Scoring},
      {"pResultadosSimbolicos", 3, 2, Scoring},
      {"pArrayFitnesses", 3, 2, Scoring},
      {"pResultadosMultigene", 3, 2, Scoring},
      {"pViability", 3, 2, Scoring},
      {"pFatiaRoleta", 3, 3, Selection},
      {"pArrayResultadosRoleta", 3, 3, Selection},
      {"pIndicesCromSort", 3, 3, Selection},
      {"pCromossomaSorteado", 3, 3, Selection},
      {"pCromossomaPosTransp", 3, 3, Operator<operators::TransposeRisElements>},
      {"pCromossomaPosInser", 3, 3, Operator<operators::TransposeIsElements>},
      {"pCromPosGenTransp", 3, 3, Operator<operators::TransposeGene>},
      {"pCromossomaPosRec", 3, 3, Operator<operators::RecombineOnePoint>},
      {"pCromPosRec2P", 3, 3, Operator<operators::RecombineTwoPoint>},
      {"pCromPosGeneRec", 3, 3, Operator<operators::RecombineGene>},
  };
  const std::string fullReport = test_support::Fixture("seed_1_report.txt");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string message = std::string("Error! No memory for ") + c.name + "!!";

    const std::string path = Path(std::string(c.name) + ".txt");
    std::istringstream input(path);
    std::ostringstream console;
    std::ostringstream errors;
    test_support::FailNthCreation inTheRun(c.name, c.creation);
    EXPECT_EQ(RunProgram(input, console, errors, 1, inTheRun), 1);
    const bool headerOnly = c.reportUpTo == kHeaderOnly;
    EXPECT_EQ(console.str(), "Enter file name: " +
                                 (headerOnly ? "" : test_support::GenerationLines(0, 2)) + message);
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(test_support::ReadFile(path),
              test_support::ReportBefore(fullReport, headerOnly ? 0 : c.reportUpTo));

    if (c.step == nullptr) continue;
    const PopulationCodes before = test_support::InitialPopulation(7);
    PopulationCodes codes = before;
    random::GeneratorState state(12345);
    random::RandomSource rng(state);
    test_support::FailNthCreation atOnce(c.name, 1);
    EXPECT_EQ(test_support::OutOfMemoryMessage([&] { c.step(atOnce, rng, codes); }), message);
    EXPECT_EQ(codes, before);
    EXPECT_EQ(state.value(), 12345U);
  }
}

}  // namespace
}  // namespace gep::driver
