#include <benchmark/benchmark.h>

#include <memory>

#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/initial_population.hpp"
#include "genome/population.hpp"
#include "selection/fitness.hpp"

namespace {

class SilentReopener final : public gep::genome::ReportReopener {
 public:
  void Open() override {}
  void Close() override {}
};

// One generation's scoring: translation of the 90 genes, evaluation at the 10
// fitness cases and fitness, on a random population. With `keepValues` false
// every tree is evaluated afresh, as in a generation that meets no tree of the
// one before; with true every gene value comes from the cache.
void ScoreGeneration(benchmark::State& state, bool keepValues) {
  using namespace gep;
  random::GeneratorState generator(static_cast<std::uint32_t>(state.range(0)));
  random::RandomSource rng(generator);
  SilentReopener reopener;
  genome::HeapAllocation heap;
  auto codes = genome::CreateBuffer<std::int32_t>(heap, genome::kPopulationCodes, "codes");
  auto symbols = genome::CreateBuffer<char>(heap, genome::kPopulationCodes, "symbols");
  genome::GenerateInitialPopulation(rng, reopener, genome::RunParameters{}, genome::SymbolSet{},
                                    codes.span(), symbols.span());
  expression::TreeShapes shapes;
  auto cache = std::make_unique<expression::GeneValueCache>();
  const genome::FitnessCases cases = genome::MakeFitnessCases();
  const double overflowLimit = genome::ComputeOverflowLimit();
  for (auto _ : state) {
    if (!keepValues) cache->Forget();
    auto values = expression::TranslateToParseTree(heap, symbols.span(), shapes);
    auto evaluation = expression::EvaluateParseTrees(heap, std::move(values), shapes, cases,
                                                     overflowLimit, *cache);
    auto fitness = selection::ComputeFitness(heap, std::move(evaluation), cases, overflowLimit);
    benchmark::DoNotOptimize(fitness.averageFitness);
  }
}

void BM_ScoreGeneration(benchmark::State& state) { ScoreGeneration(state, false); }
BENCHMARK(BM_ScoreGeneration)->Arg(1)->Arg(117)->Arg(20261212)->Unit(benchmark::kMicrosecond);

void BM_ScoreGenerationFromCache(benchmark::State& state) { ScoreGeneration(state, true); }
BENCHMARK(BM_ScoreGenerationFromCache)->Arg(1)->Arg(117)->Unit(benchmark::kMicrosecond);

}  // namespace
