#include <benchmark/benchmark.h>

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
// fitness cases and fitness, on a random population.
void BM_ScoreGeneration(benchmark::State& state) {
  using namespace gep;
  random::GeneratorState generator(static_cast<std::uint32_t>(state.range(0)));
  random::RandomSource rng(generator);
  SilentReopener reopener;
  genome::HeapAllocation heap;
  auto codes = genome::CreateBuffer<std::int32_t>(heap, genome::kPopulationCodes, "codes");
  auto symbols = genome::CreateBuffer<char>(heap, genome::kPopulationCodes, "symbols");
  genome::GenerateInitialPopulation(rng, reopener, genome::kRunParameters, genome::kSymbolSet,
                                    codes.span(), symbols.span());
  auto parseTree = genome::CreateBuffer<char>(heap, expression::kParseTreeCells, "pParseTree");
  expression::TreeShapes shapes;
  const genome::FitnessCases cases = genome::MakeFitnessCases();
  const double overflowLimit = genome::ComputeOverflowLimit();
  for (auto _ : state) {
    auto values = expression::TranslateToParseTree(heap, symbols.span(), codes.span(),
                                                   parseTree.span(), shapes);
    auto evaluation = expression::EvaluateParseTrees(heap, parseTree.span(), std::move(values),
                                                     shapes, cases, overflowLimit);
    auto fitness = selection::ComputeFitness(heap, std::move(evaluation), cases, overflowLimit);
    benchmark::DoNotOptimize(fitness.averageFitness);
  }
}
BENCHMARK(BM_ScoreGeneration)->Arg(1)->Arg(117)->Arg(20261212)->Unit(benchmark::kMicrosecond);

}  // namespace
