// The planned evaluation against the reference grid walk: random chromosomes over
// the whole vocabulary, fitness cases chosen to provoke every rejection, and
// random experiments of every size.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/fitness_case.hpp"
#include "genome/functions.hpp"
#include "genome/parameters.hpp"
#include "lab/worker_threads.hpp"
#include "parallel/workers.hpp"
#include "random/generator.hpp"
#include "support/default_experiment.hpp"
#include "support/reference_grid.hpp"
#include "support/vector_widths.hpp"

namespace gep::expression {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Every function of the table, so that a new one is covered as soon as it has a row.
constexpr std::string_view kFunctions = genome::kFunctionVocabulary;
constexpr genome::detail::SymbolList kOneArgument = genome::detail::ListSymbols(1);
constexpr std::string_view kOneArgumentFunctions{kOneArgument.symbols.data(), kOneArgument.count};
constexpr std::string_view kLogicalFunctions = "&|!YDWBZ";

// The functions of one or two arguments: genes whose tails are h + 1 long.
std::string FunctionsOfUpToTwoArguments() {
  std::string functions;
  for (const genome::FunctionRow& row : genome::kFunctions) {
    if (row.arity <= 2) functions += row.symbol;
  }
  return functions;
}

genome::CaseTable CasesOf(const std::array<double, 10>& values) {
  genome::CaseTable cases;
  cases.terminals = "a";
  cases.inputs.assign(values.begin(), values.end());
  cases.targets.assign(values.size(), 0.0);
  return cases;
}

// Values of `a` that drive every function outside its domain or past the double
// range: zero divisors (a - a, a % a of 0), negative roots and logarithms,
// overflow to +infinity, NaN, integers at and beyond the remainder bounds, and
// fractions as exponents of negative bases, huge angles and poles, cubes past
// the range and reciprocals of subnormals.
// With NaN or +infinity as `a`, almost every tree is rejected at that case.
constexpr std::size_t kNaNCaseSet = 3;
constexpr std::size_t kInfinityCaseSet = 4;

std::vector<genome::CaseTable> ProvokingCaseSets() {
  return {
      genome::DefaultCaseTable(),
      CasesOf({0.0, -1.0, 1.0, 0.5, -0.5, 2.0, -2.0, 3.0, -3.0, 10.0}),
      CasesOf({1e308, -1e308, 1e200, 700.0, 710.0, -745.0, 1e-300, 5e-324, -5e-324, 1.5}),
      CasesOf({kNaN, 1.0, 2.0, 4.0, 0.25, -0.25, 0.5, -0.5, 3.0, -3.0}),
      CasesOf({kInf, 1.0, 2.0, 4.0, 0.25, -0.25, 0.5, -0.5, 3.0, -3.0}),
      CasesOf({-kInf, -0.0, 0.0, 1.0, 2.0, 4.0, 0.25, -0.25, 0.5, -0.5}),
      CasesOf({2147483647.0, -2147483647.0, -2147483648.0, 2147483648.0, 46341.0, -46341.0, 7.0,
               -7.0, 65536.0, 1e10}),
      CasesOf({2.455, 2.455, 2.455, 2.455, 2.455, 2.455, 2.455, 2.455, 2.455, 0.0}),
      CasesOf({1e22, 1.5707963267948966, -1e300, 3.141592653589793, 1e103, -1e103, 1e-310, -1e-310,
               40.0, -40.0}),
      CasesOf({-9.4326, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}),
  };
}

// What the two evaluations are run on: the run's sizes and a population, with
// its constants when the sizes give genes some.
struct Trial {
  genome::RunParameters params = test_support::DefaultParameters();
  genome::CaseTable cases;
  std::string symbols;
  std::vector<double> constants = {};
};

std::size_t Draw(random::RandomSource& rng, std::size_t count) {
  return static_cast<std::size_t>(rng.DrawInRange(0, static_cast<int>(count) - 1, 0));
}

// Well-formed chromosomes: any symbol of `heads` in each head, a terminal in
// each tail, a constant's index in each domain position.
std::string RandomPopulation(random::RandomSource& rng, const genome::RunParameters& params,
                             std::string_view heads, std::string_view terminals) {
  const std::string_view indices =
      std::string_view("0123456789").substr(0, static_cast<std::size_t>(params.constantCount));
  std::string symbols;
  for (int gene = 0; gene < params.populationSize * params.geneCount; ++gene) {
    for (int position = 0; position < params.geneLength; ++position) {
      const std::string_view choices = position < params.headLength          ? heads
                                       : position < params.expressedLength() ? terminals
                                                                             : indices;
      symbols += choices.size() == 1 ? choices[0] : choices[Draw(rng, choices.size())];
    }
  }
  return symbols;
}

// The sizes of an experiment whose functions take at most `largestArity` arguments.
genome::RunParameters ParametersOf(int population, int genes, int head, int largestArity) {
  experiment::Experiment experiment;
  experiment.populationSize = population;
  experiment.genes = genes;
  experiment.headLength = head;
  constexpr std::string_view kFunctionOfArity[] = {"", "Q", "*", "B"};
  experiment.functions = kFunctionOfArity[largestArity];
  return experiment::ResolveRunParameters(experiment);
}

struct Tally {
  int viable = 0;
  int rejected = 0;
};

// Evaluates one population both ways and compares marks and the values of every
// viable chromosome bit for bit.
void ExpectSameEvaluation(const Trial& trial, GeneValueCache& cache, Tally& tally) {
  genome::HeapAllocation heap;
  const double limit = genome::ComputeOverflowLimit();
  const genome::RunParameters& params = trial.params;
  std::vector<char> parseTree(ParseTreeCellCount(params));
  const std::vector<std::int32_t> codes(trial.symbols.begin(), trial.symbols.end());
  const Evaluation expected = test_support::reference::EvaluateParseTrees(
      heap, parseTree,
      test_support::reference::TranslateToParseTree(heap, trial.symbols, codes, parseTree, params,
                                                    trial.constants),
      trial.cases, params, limit);
  GeneKeys geneKeys;
  const Evaluation actual = EvaluateParseTrees(
      heap, TranslateToParseTree(heap, trial.symbols, params, geneKeys, trial.constants), geneKeys,
      trial.cases, limit, cache);
  ASSERT_EQ(actual.geneValues.size(), expected.geneValues.size());
  const auto chromosomeLength = static_cast<std::size_t>(params.geneCount * params.geneLength);
  for (std::size_t i = 0; i < static_cast<std::size_t>(params.populationSize); ++i) {
    SCOPED_TRACE(testing::Message()
                 << "chromosome " << i << ": "
                 << trial.symbols.substr(i * chromosomeLength, chromosomeLength));
    ASSERT_EQ(actual.marks[i], expected.marks[i]);
    if (expected.marks[i] != kViable) {
      ++tally.rejected;
      continue;
    }
    ++tally.viable;
    for (std::size_t gene = 0; gene < expected.geneCount; ++gene) {
      for (std::size_t k = 0; k < expected.caseCount; ++k) {
        const std::size_t index = expected.GeneValueIndex(i, gene, k);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(actual.geneValues[index]),
                  std::bit_cast<std::uint64_t>(expected.geneValues[index]))
            << "gene " << gene << " case " << k << ": " << actual.geneValues[index] << " vs "
            << expected.geneValues[index];
      }
    }
  }
}

// One cache serves every population and case set, as across a run's generations
// and across a test's substituted cases.
TEST(DifferentialEvaluationTest, MatchesTheReferenceOverTheFirstVocabulary) {
  random::GeneratorState state(20261212);
  random::RandomSource rng(state);
  auto cache = std::make_unique<GeneValueCache>();
  const std::vector<genome::CaseTable> caseSets = ProvokingCaseSets();
  std::vector<Tally> tallies(caseSets.size());
  constexpr std::string_view kVocabulary = "QFTELa*/%P+-";
  for (int round = 0; round < 2; ++round) {
    for (std::size_t set = 0; set < caseSets.size(); ++set) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", case set " << set);
      for (int generation = 0; generation < 25; ++generation) {
        const Trial trial{
            test_support::DefaultParameters(), caseSets[set],
            RandomPopulation(rng, test_support::DefaultParameters(), kVocabulary, "a")};
        ExpectSameEvaluation(trial, *cache, tallies[set]);
        if (HasFatalFailure()) return;
      }
    }
  }
  // Every case set rejects, and viable chromosomes leave values to compare.
  for (std::size_t set = 0; set < caseSets.size(); ++set) {
    SCOPED_TRACE(testing::Message() << "case set " << set);
    EXPECT_GT(tallies[set].rejected, 0);
    if (set != kNaNCaseSet && set != kInfinityCaseSet) {
      EXPECT_GT(tallies[set].viable, 0);
    }
  }
}

// Every function of the table, on one-gene chromosomes so that a single tree
// decides viability and every function is met both viable and rejected.
TEST(DifferentialEvaluationTest, MatchesTheReferenceOverEveryFunction) {
  random::GeneratorState state(314159);
  random::RandomSource rng(state);
  auto cache = std::make_unique<GeneValueCache>();
  const std::vector<genome::CaseTable> caseSets = ProvokingCaseSets();
  const genome::RunParameters params = ParametersOf(30, 1, 4, 3);
  const std::string vocabulary = std::string(kFunctions) + "a";
  std::vector<Tally> tallies(caseSets.size());
  for (std::size_t set = 0; set < caseSets.size(); ++set) {
    SCOPED_TRACE(testing::Message() << "case set " << set);
    for (int generation = 0; generation < 40; ++generation) {
      const Trial trial{params, caseSets[set], RandomPopulation(rng, params, vocabulary, "a")};
      ExpectSameEvaluation(trial, *cache, tallies[set]);
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(tallies[set].rejected, 0);
    EXPECT_GT(tallies[set].viable, 0);
  }
}

// The run's own vocabulary, as in a run: heads of "*+-/a" only.
TEST(DifferentialEvaluationTest, MatchesTheReferenceOverTheRunsSymbols) {
  random::GeneratorState state(117);
  random::RandomSource rng(state);
  auto cache = std::make_unique<GeneValueCache>();
  Tally tally;
  for (int generation = 0; generation < 200; ++generation) {
    const Trial trial{test_support::DefaultParameters(), genome::DefaultCaseTable(),
                      RandomPopulation(rng, test_support::DefaultParameters(), "*+-/a", "a")};
    ExpectSameEvaluation(trial, *cache, tally);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(tally.viable, 0);
  EXPECT_GT(tally.rejected, 0);
}

// Trees of the logical functions alone, of three arguments included, over
// inputs on both sides of 0.5 and at it, and over NaN and infinities, which
// they take without rejecting.
TEST(DifferentialEvaluationTest, MatchesTheReferenceOverTheLogicalFunctions) {
  random::GeneratorState state(6464);
  random::RandomSource rng(state);
  auto cache = std::make_unique<GeneValueCache>();
  // The first eight cases of a, b and c are every combination of 0 and 1.
  const std::vector<double> a = {0, 1, 0, 1, 0, 1, 0, 1, 0.5, kNaN};
  const std::vector<double> b = {0, 0, 1, 1, 0, 0, 1, 1, 0.4999, kInf};
  const std::vector<double> c = {0, 0, 0, 0, 1, 1, 1, 1, -kInf, 7.5};
  genome::CaseTable cases;
  cases.terminals = "abc";
  for (const std::vector<double>* inputs : {&a, &b, &c}) {
    cases.inputs.insert(cases.inputs.end(), inputs->begin(), inputs->end());
  }
  cases.targets.assign(a.size(), 0.0);
  const genome::RunParameters params = ParametersOf(20, 3, 6, 3);
  const std::string vocabulary = std::string(kLogicalFunctions) + "abc";
  Tally tally;
  for (int generation = 0; generation < 30; ++generation) {
    const Trial trial{params, cases, RandomPopulation(rng, params, vocabulary, "abc")};
    ExpectSameEvaluation(trial, *cache, tally);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(tally.rejected, 0);
  EXPECT_GT(tally.viable, 0);
}

// An input of a random experiment: mostly ordinary values, sometimes one that
// provokes a rejection.
double DrawInput(random::RandomSource& rng) {
  constexpr double kSpecial[] = {
      0.0,   -0.0, 1.0,   -1.0,          2147483647.0, 1e308, -1e308, 5e-324, kInf,
      -kInf, kNaN, 710.0, -2147483648.0, 2147483648.0, 0.5,   1e22,   -1e103, 1.5707963267948966};
  if (Draw(rng, 8) == 0) return kSpecial[Draw(rng, std::size(kSpecial))];
  const double whole = static_cast<double>(rng.DrawInRange(0, 20, 0)) - 10.0;
  return Draw(rng, 2) == 0 ? whole : whole * 0.37 + 0.25;
}

// Random experiments: head lengths from 1 to 10, one to five genes, one to
// three terminals, case counts that fill pairs, leave an odd case, or are the
// program's ten, and function sets of one argument, of up to two, or of up to
// three, each with the tail its largest arity needs. One cache serves them
// all, so it resizes between them.
TEST(DifferentialEvaluationTest, MatchesTheReferenceForRandomExperiments) {
  random::GeneratorState state(4711);
  random::RandomSource rng(state);
  auto cache = std::make_unique<GeneValueCache>();
  constexpr int kHeads[] = {1, 2, 3, 4, 6, 10};
  constexpr int kGenes[] = {1, 2, 3, 5};
  constexpr int kCaseCounts[] = {1, 2, 3, 7, 10, 11, 100};
  constexpr std::string_view kTerminalSets[] = {"a", "x", "ab", "yx", "abc", "qzx"};
  Tally tally;
  const std::string functionSets[] = {std::string(kOneArgumentFunctions),
                                      FunctionsOfUpToTwoArguments(), std::string(kFunctions)};
  for (int round = 0; round < 160; ++round) {
    const int largestArity = std::min(static_cast<int>(Draw(rng, 5)), 2) + 1;
    const std::string_view terminals = kTerminalSets[Draw(rng, std::size(kTerminalSets))];
    const std::string heads = functionSets[largestArity - 1] + std::string(terminals);
    Trial trial{ParametersOf(rng.DrawInRange(1, 12, 0), kGenes[Draw(rng, std::size(kGenes))],
                             kHeads[Draw(rng, std::size(kHeads))], largestArity),
                {},
                {}};
    const int caseCount = kCaseCounts[Draw(rng, std::size(kCaseCounts))];
    trial.cases.terminals = std::string(terminals);
    for (std::size_t i = 0; i < terminals.size() * static_cast<std::size_t>(caseCount); ++i) {
      trial.cases.inputs.push_back(DrawInput(rng));
    }
    trial.cases.targets.assign(static_cast<std::size_t>(caseCount), 0.0);
    trial.symbols = RandomPopulation(rng, trial.params, heads, terminals);
    SCOPED_TRACE(testing::Message()
                 << "round " << round << ": head " << trial.params.headLength << ", "
                 << trial.params.geneCount << " genes, " << caseCount << " cases of " << terminals);
    // The second pass finds every tree in the cache.
    for (int pass = 0; pass < 2; ++pass) {
      ExpectSameEvaluation(trial, *cache, tally);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(tally.viable, 0);
  EXPECT_GT(tally.rejected, 0);
}

// Random experiments with random constants: `?` among the terminals, one to
// ten constants a gene, domains of the tail's length or shorter (read again
// from their start) or longer. Each population is evaluated again with other
// constants and the same symbols, which the cache must not take for the same
// genes.
TEST(DifferentialEvaluationTest, MatchesTheReferenceWithRandomConstants) {
  random::GeneratorState state(1414);
  random::RandomSource rng(state);
  auto cache = std::make_unique<GeneValueCache>();
  constexpr int kHeads[] = {1, 2, 3, 6, 10};
  constexpr int kCaseCounts[] = {1, 3, 10, 11};
  constexpr std::string_view kTerminalSets[] = {"a?", "xy?"};
  Tally tally;
  for (int round = 0; round < 120; ++round) {
    const bool oneArgument = Draw(rng, 5) == 0;
    const std::string_view terminals = kTerminalSets[Draw(rng, std::size(kTerminalSets))];
    experiment::Experiment experiment;
    experiment.populationSize = rng.DrawInRange(1, 12, 0);
    experiment.genes = rng.DrawInRange(1, 4, 0);
    experiment.headLength = kHeads[Draw(rng, std::size(kHeads))];
    experiment.functions = oneArgument ? "Q" : "B";
    experiment.constants = rng.DrawInRange(1, 10, 0);
    experiment.constantDomainLength = rng.DrawInRange(0, 12, 0);
    Trial trial{experiment::ResolveRunParameters(experiment), {}, {}};
    const int caseCount = kCaseCounts[Draw(rng, std::size(kCaseCounts))];
    trial.cases.terminals = std::string(terminals.substr(0, terminals.size() - 1));
    for (std::size_t i = 0; i < trial.cases.terminals.size() * static_cast<std::size_t>(caseCount);
         ++i) {
      trial.cases.inputs.push_back(DrawInput(rng));
    }
    trial.cases.targets.assign(static_cast<std::size_t>(caseCount), 0.0);
    const std::string heads =
        std::string(oneArgument ? kOneArgumentFunctions : kFunctions) + std::string(terminals);
    trial.symbols = RandomPopulation(rng, trial.params, heads, terminals);
    SCOPED_TRACE(testing::Message() << "round " << round << ": head " << trial.params.headLength
                                    << ", " << trial.params.geneCount << " genes, "
                                    << trial.params.constantCount << " constants, domain "
                                    << trial.params.domainLength << ", " << caseCount << " cases");
    const std::size_t constantCount = static_cast<std::size_t>(
        trial.params.populationSize * trial.params.geneCount * trial.params.constantCount);
    for (int pass = 0; pass < 2; ++pass) {
      trial.constants.clear();
      for (std::size_t i = 0; i < constantCount; ++i) trial.constants.push_back(DrawInput(rng));
      ExpectSameEvaluation(trial, *cache, tally);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(tally.viable, 0);
  EXPECT_GT(tally.rejected, 0);
}

// An evaluation in blocks gathered into the layout of one block of every case:
// the marks as the last block leaves them, and the values of each block for
// the chromosomes still viable in it.
struct GatheredEvaluation {
  std::vector<char> marks;
  std::vector<double> geneValues;
  std::size_t blocks = 0;
};

GatheredEvaluation EvaluateEveryBlock(const Trial& trial, GeneValueCache& cache,
                                      parallel::Workers* workers = nullptr) {
  genome::HeapAllocation heap;
  GeneKeys geneKeys;
  Evaluation evaluation = EvaluateParseTrees(
      heap, TranslateToParseTree(heap, trial.symbols, trial.params, geneKeys, trial.constants),
      geneKeys, trial.cases, genome::ComputeOverflowLimit(), cache, workers);
  const auto chromosomes = static_cast<std::size_t>(trial.params.populationSize);
  const auto caseCount = static_cast<std::size_t>(trial.cases.caseCount());
  GatheredEvaluation gathered{{},
                              std::vector<double>(chromosomes * evaluation.geneCount * caseCount)};
  for (;;) {
    ++gathered.blocks;
    for (std::size_t i = 0; i < chromosomes; ++i) {
      if (evaluation.marks[i] != kViable) continue;
      for (std::size_t gene = 0; gene < evaluation.geneCount; ++gene) {
        for (std::size_t k = 0; k < evaluation.caseCount; ++k) {
          gathered.geneValues[(i * evaluation.geneCount + gene) * caseCount + evaluation.firstCase +
                              k] = evaluation.geneValues[evaluation.GeneValueIndex(i, gene, k)];
        }
      }
    }
    if (!HasNextBlock(evaluation)) break;
    EvaluateNextBlock(evaluation);
  }
  gathered.marks.assign(evaluation.marks.span().begin(), evaluation.marks.span().end());
  return gathered;
}

// `cases` values of `a` that no tree rejects, but for the last, `last`.
genome::CaseTable CasesEndingWith(std::size_t cases, double last) {
  genome::CaseTable table;
  table.terminals = "a";
  for (std::size_t k = 0; k + 1 < cases; ++k)
    table.inputs.push_back(1.25 + 0.5 * static_cast<double>(k % 7));
  table.inputs.push_back(last);
  table.targets.assign(cases, 0.0);
  return table;
}

void ExpectSameGathered(const GatheredEvaluation& actual, const GatheredEvaluation& expected,
                        Tally& tally) {
  ASSERT_EQ(actual.marks, expected.marks);
  for (std::size_t i = 0; i < expected.marks.size(); ++i) {
    if (expected.marks[i] != kViable) {
      ++tally.rejected;
      continue;
    }
    ++tally.viable;
    const std::size_t valuesEach = expected.geneValues.size() / expected.marks.size();
    for (std::size_t at = i * valuesEach; at < (i + 1) * valuesEach; ++at) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(actual.geneValues[at]),
                std::bit_cast<std::uint64_t>(expected.geneValues[at]))
          << "chromosome " << i << ", value " << at - i * valuesEach;
    }
  }
}

// Blocks of 8 rows over case counts around the block and of several blocks,
// with a rejection in the last case only (a zero, a NaN, an infinity) or none,
// against one block of every case and against the reference walk, each block
// split over three threads and then evaluated serially, which finds what the
// split kept. Each cache serves every generation: one with room for every
// entry, one whose budget holds four, so that entries are taken over within a
// block and between blocks (and genes of a split block meet in a slot), and
// one that keeps nothing.
TEST(DifferentialEvaluationTest, BlocksOfRowsMatchOneBlockAndTheReference) {
  constexpr std::size_t kRows = 8;
  constexpr std::size_t kCaseCounts[] = {1, 7, 8, 9, 16, 17, 41};
  constexpr double kLast[] = {2.0, 0.0, kNaN, kInf};
  const genome::RunParameters params = test_support::DefaultParameters();
  random::GeneratorState state(8086);
  random::RandomSource rng(state);
  lab::WorkerThreads threads(3);
  Tally tally;
  for (const std::size_t caseCount : kCaseCounts) {
    const std::size_t entryBytes = (1 + 2 + std::min(kRows, caseCount)) * sizeof(double);
    std::unique_ptr<GeneValueCache> caches[] = {
        std::make_unique<GeneValueCache>(static_cast<std::size_t>(-1), kRows),
        std::make_unique<GeneValueCache>(4 * entryBytes, kRows),
        std::make_unique<GeneValueCache>(0, kRows)};
    auto whole = std::make_unique<GeneValueCache>(0, caseCount);
    ASSERT_EQ(caches[1]->BlockRowsFor(caseCount), std::min(kRows, caseCount));
    for (const double last : kLast) {
      const genome::CaseTable cases = CasesEndingWith(caseCount, last);
      for (int generation = 0; generation < 6; ++generation) {
        SCOPED_TRACE(testing::Message()
                     << caseCount << " cases, last " << last << ", generation " << generation);
        const Trial trial{params, cases, RandomPopulation(rng, params, "QFTELa*/%P+-", "a")};
        const GatheredEvaluation oneBlock = EvaluateEveryBlock(trial, *whole);
        ASSERT_EQ(oneBlock.blocks, 1U);
        // The reference, compared as ExpectSameEvaluation does.
        Tally unused;
        ExpectSameEvaluation(trial, *whole, unused);
        if (HasFatalFailure()) return;
        for (auto& cache : caches) {
          for (parallel::Workers* const workers : {static_cast<parallel::Workers*>(&threads),
                                                   static_cast<parallel::Workers*>(nullptr)}) {
            SCOPED_TRACE(workers == nullptr ? "serial" : "split");
            const GatheredEvaluation blocks = EvaluateEveryBlock(trial, *cache, workers);
            EXPECT_EQ(blocks.blocks, (caseCount + kRows - 1) / kRows);
            ExpectSameGathered(blocks, oneBlock, tally);
            if (HasFatalFailure()) return;
          }
        }
      }
    }
    EXPECT_EQ(caches[1]->SlotCount(), 4U);
    EXPECT_EQ(caches[2]->SlotCount(), 0U);
  }
  EXPECT_GT(tally.viable, 0);
  EXPECT_GT(tally.rejected, 0);
}

// The reference walk of a trial, gathered as EvaluateEveryBlock gathers blocks.
GatheredEvaluation ReferenceGathered(const Trial& trial) {
  genome::HeapAllocation heap;
  std::vector<char> parseTree(ParseTreeCellCount(trial.params));
  const std::vector<std::int32_t> codes(trial.symbols.begin(), trial.symbols.end());
  const Evaluation reference = test_support::reference::EvaluateParseTrees(
      heap, parseTree,
      test_support::reference::TranslateToParseTree(heap, trial.symbols, codes, parseTree,
                                                    trial.params, trial.constants),
      trial.cases, trial.params, genome::ComputeOverflowLimit());
  return {{reference.marks.span().begin(), reference.marks.span().end()},
          {reference.geneValues.span().begin(), reference.geneValues.span().end()},
          1};
}

// The kernels of every width the processor runs, in blocks of the run's rows,
// against the reference walk: every function of the table on one-gene
// chromosomes, over case counts around the registers' lanes and the block,
// with a value that many trees reject (a zero, a NaN, an infinity, a negative)
// in the last case only, which falls in the last lanes of a register or in the
// narrower registers after the widest, or with none.
TEST(DifferentialEvaluationTest, EveryVectorWidthMatchesTheReference) {
  constexpr std::size_t kCaseCounts[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 511, 512, 513};
  constexpr double kLast[] = {2.0, 0.0, kNaN, kInf, -1.0};
  const genome::RunParameters params = ParametersOf(30, 1, 4, 3);
  const std::string vocabulary = std::string(kFunctions) + "a";
  random::GeneratorState state(4004);
  random::RandomSource rng(state);
  const std::vector<VectorWidth> widths = test_support::RunnableVectorWidths();
  std::vector<std::unique_ptr<GeneValueCache>> caches;
  for (const VectorWidth width : widths) {
    caches.push_back(
        std::make_unique<GeneValueCache>(static_cast<std::size_t>(-1), kBlockRows, width));
  }
  Tally tally;
  for (const std::size_t caseCount : kCaseCounts) {
    for (const double last : kLast) {
      const genome::CaseTable cases = CasesEndingWith(caseCount, last);
      for (int generation = 0; generation < 3; ++generation) {
        const Trial trial{params, cases, RandomPopulation(rng, params, vocabulary, "a")};
        const GatheredEvaluation expected = ReferenceGathered(trial);
        for (std::size_t w = 0; w < widths.size(); ++w) {
          SCOPED_TRACE(testing::Message()
                       << VectorWidthName(widths[w]) << ", " << caseCount << " cases, last " << last
                       << ", generation " << generation);
          ExpectSameGathered(EvaluateEveryBlock(trial, *caches[w]), expected, tally);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
  EXPECT_GT(tally.viable, 0);
  EXPECT_GT(tally.rejected, 0);
}

}  // namespace
}  // namespace gep::expression
