#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/fitness_case.hpp"
#include "genome/initial_population.hpp"
#include "genome/parameters.hpp"
#include "genome/population.hpp"
#include "selection/fitness.hpp"

namespace {

using namespace gep;

// Translation, evaluation and fitness of one generation. With `keepValues`
// false every tree is evaluated afresh, as in a generation that meets no tree
// of the one before; with true every gene value comes from the cache.
void Score(benchmark::State& state, const genome::RunParameters& params,
           const genome::CaseTable& cases, std::string_view symbols, bool keepValues) {
  genome::HeapAllocation heap;
  expression::GeneKeys geneKeys;
  auto cache = std::make_unique<expression::GeneValueCache>();
  const double overflowLimit = genome::ComputeOverflowLimit();
  for (auto _ : state) {
    if (!keepValues) cache->Forget();
    auto values = expression::TranslateToParseTree(heap, symbols, params, geneKeys);
    auto evaluation = expression::EvaluateParseTrees(heap, std::move(values), geneKeys, cases,
                                                     overflowLimit, *cache);
    auto fitness =
        selection::ComputeFitness(heap, std::move(evaluation), cases, params, overflowLimit);
    benchmark::DoNotOptimize(fitness.averageFitness);
  }
}

// The program's own experiment: the 90 genes of a random initial population
// at the 10 fitness cases.
void ScoreGeneration(benchmark::State& state, bool keepValues) {
  random::GeneratorState generator(static_cast<std::uint32_t>(state.range(0)));
  random::RandomSource rng(generator);
  genome::HeapAllocation heap;
  auto codes = genome::CreateBuffer<std::int32_t>(heap, genome::kPopulationCodes, "codes");
  auto symbols = genome::CreateBuffer<char>(heap, genome::kPopulationCodes, "symbols");
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment::Experiment{});
  genome::GenerateInitialPopulation(rng, params, genome::SymbolSet{}, codes.span(), symbols.span());
  Score(state, params, genome::DefaultCaseTable(), std::string_view(symbols.data(), symbols.size()),
        keepValues);
}

void BM_ScoreGeneration(benchmark::State& state) { ScoreGeneration(state, false); }
BENCHMARK(BM_ScoreGeneration)->Arg(1)->Arg(117)->Arg(20261212)->Unit(benchmark::kMicrosecond);

void BM_ScoreGenerationFromCache(benchmark::State& state) { ScoreGeneration(state, true); }
BENCHMARK(BM_ScoreGenerationFromCache)->Arg(1)->Arg(117)->Unit(benchmark::kMicrosecond);

// The function sets of the larger experiment: the first eleven functions, the
// four arithmetic ones, the thirteen added later, and the arithmetic ones with
// the trigonometric and logistic calls that data fitting asks for.
constexpr std::string_view kFunctionSets[] = {"QFTEL*/%P+-", "+-*/", "SCNHARKUI~MXG", "+-*/SCG"};

// A larger experiment: 500 chromosomes of 5 genes with heads of 10, one of the
// function sets, scored by one of the fitness measures (genome::kFitnessMeasures), 100 cases of one
// terminal (a^4 + a^3 + a^2 + a) or of two (a * b + a), on a random population: a function at each
// root, any symbol in the rest of each head, terminals in the tails.
void BM_ScoreLargeGeneration(benchmark::State& state) {
  const auto terminalCount = static_cast<std::size_t>(state.range(0));
  experiment::Experiment experiment;
  experiment.populationSize = 500;
  experiment.genes = 5;
  experiment.headLength = 10;
  experiment.functions = kFunctionSets[static_cast<std::size_t>(state.range(2))];
  experiment.fitness = genome::kFitnessMeasures[static_cast<std::size_t>(state.range(3))].name;
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  genome::CaseTable cases;
  cases.terminals = std::string("ab").substr(0, terminalCount);
  constexpr int kCases = 100;
  for (std::size_t terminal = 0; terminal < terminalCount; ++terminal) {
    for (int k = 0; k < kCases; ++k) {
      cases.inputs.push_back(-5.0 + 0.1 * k + 0.37 * static_cast<double>(terminal));
    }
  }
  for (int k = 0; k < kCases; ++k) {
    const double a = cases.Input(0, k);
    cases.targets.push_back(terminalCount == 1
                                ? ((std::pow(a, 4.0) + std::pow(a, 3.0)) + std::pow(a, 2.0)) + a
                                : a * cases.Input(1, k) + a);
  }
  const std::string& functions = experiment.functions;
  const std::string heads = functions + cases.terminals;
  random::GeneratorState generator(117);
  random::RandomSource rng(generator);
  const auto pick = [&](const std::string& from) {
    return from[static_cast<std::size_t>(rng.DrawInRange(0, static_cast<int>(from.size()) - 1, 0))];
  };
  std::string symbols;
  for (int gene = 0; gene < params.populationSize * params.geneCount; ++gene) {
    for (int position = 0; position < params.geneLength; ++position) {
      symbols += position == 0                  ? pick(functions)
                 : position < params.headLength ? pick(heads)
                                                : pick(cases.terminals);
    }
  }
  Score(state, params, cases, symbols, state.range(1) != 0);
}
BENCHMARK(BM_ScoreLargeGeneration)
    ->ArgNames({"terminals", "kept", "functions", "measure"})
    ->Args({1, 0, 0, 0})
    ->Args({2, 0, 0, 0})
    ->Args({1, 1, 0, 0})
    ->Args({1, 0, 1, 0})
    ->Args({1, 0, 2, 0})
    ->Args({1, 0, 3, 0})
    ->Args({1, 0, 1, 2})  // rmse
    ->Args({1, 0, 1, 5})  // r2
    ->Unit(benchmark::kMicrosecond);

}  // namespace
