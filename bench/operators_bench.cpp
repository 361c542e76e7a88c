/*
 * Times two stages of a generation's variation at large population sizes: the draw of distinct
 * chromosomes on its own, and one-point recombination of a whole generation with its draw. Both
 * benchmarks take the population and the rate in tenths as arguments, and PopulationsAndRates
 * registers each of them for every pairing of 100000 or 300000 chromosomes with a rate of 0.3 or
 * 1.0. The recombination benchmark generates a random initial population once, before timing, and
 * passes that same codes buffer to every iteration.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "genome/buffer.hpp"
#include "genome/initial_population.hpp"
#include "genome/parameters.hpp"
#include "operators/distinct_draw.hpp"
#include "operators/recombination.hpp"
#include "random/generator.hpp"

namespace {

using namespace gep;

// The default experiment at `populationSize` chromosomes, one-point
// recombination at `onePointRate`.
genome::RunParameters LargePopulation(int populationSize, double onePointRate) {
  experiment::Experiment experiment;
  experiment.populationSize = populationSize;
  // Roulette points scale with the population, ten per chromosome, instead of keeping the default
  // experiment's count.
  experiment.roulettePoints = 10 * populationSize;
  experiment.onePointRate = onePointRate;
  return experiment::ResolveRunParameters(experiment);
}

// The distinct draw alone: rate x population chromosomes, each checked
// against those already drawn.
void BM_DistinctDraw(benchmark::State& state) {
  const auto populationSize = static_cast<int>(state.range(0));
  // The rate arrives in tenths, so 100000 chromosomes at 3 draw 30000, and 300000 at 10 draw all
  // 300000.
  const int count = static_cast<int>(static_cast<double>(populationSize) *
                                     static_cast<double>(state.range(1)) / 10.0);
  random::GeneratorState generator(12345);
  random::RandomSource rng(generator);
  // Built once outside the timed loop and handed to every draw.
  operators::ChromosomeList chosen(populationSize);
  for (auto _ : state) {
    operators::DrawDistinctChromosomes(rng, populationSize, count, chosen);
    benchmark::DoNotOptimize(chosen.size());
  }
  state.counters["chosen"] = count;
}

// One-point recombination of a whole generation, the draw included; args:
// population, rate x 10.
void BM_RecombineOnePoint(benchmark::State& state) {
  const auto populationSize = static_cast<int>(state.range(0));
  const genome::RunParameters params =
      LargePopulation(populationSize, static_cast<double>(state.range(1)) / 10.0);
  random::GeneratorState generator(12345);
  random::RandomSource rng(generator);
  genome::HeapAllocation heap;
  auto codes = genome::CreateBuffer<std::int32_t>(
      heap, static_cast<std::size_t>(params.populationCodeCount()), "codes");
  auto symbols = genome::CreateBuffer<char>(
      heap, static_cast<std::size_t>(params.populationCodeCount()), "symbols");
  genome::GenerateInitialPopulation(rng, params, genome::SymbolSet{}, codes.span(), symbols.span());
  operators::ChromosomeList chosen(populationSize);
  for (auto _ : state) {
    operators::RecombineOnePoint(rng, heap, params, chosen, codes.span());
    benchmark::DoNotOptimize(codes.data());
  }
  // Integer division, so an odd recombination count reports one pair fewer than half rounded up.
  state.counters["pairs"] = params.onePointRecombinationCount / 2;
}

// Rates in tenths: 3 is 0.3 and 10 is 1.0.
constexpr int kRateTenths[] = {3, 10};

void PopulationsAndRates(benchmark::internal::Benchmark* benchmark) {
  for (const int population : {100000, 300000}) {
    for (const int rate : kRateTenths) benchmark->Args({population, rate});
  }
}

BENCHMARK(BM_DistinctDraw)->Apply(PopulationsAndRates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecombineOnePoint)->Apply(PopulationsAndRates)->Unit(benchmark::kMillisecond);

}  // namespace
