#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"
#include "random/generator.hpp"
#include "yardstick/block_interpreter.hpp"

namespace {

using namespace gep;

// gep's evaluation side by side with a plain block interpreter built for this
// machine (bench/yardstick), on the same chromosomes and data: the issue's
// experiment (500 chromosomes of 5 genes with heads of 10, two terminals) with
// the functions `+ - *` or `+ - * /`. Both report node evaluations per second:
// functions applied times the rows they were applied to, counted by the
// interpreter, which does the same work as gep (a chromosome is no longer
// evaluated once a gene of it is rejected).
constexpr std::string_view kFunctionSets[] = {"+-*", "+-*/"};
constexpr std::size_t kCacheBytes = std::size_t{256} << 20;  // the run's default budget

struct Generation {
  genome::RunParameters params;
  genome::CaseTable cases;
  std::string symbols;
};

// The population and cases of large_data.py's kind: a function at each root,
// any symbol in the rest of each head, terminals in the tails; a and b from a
// fixed sequence in [-5, 5].
Generation MakeGeneration(std::string_view functions, std::size_t caseCount) {
  experiment::Experiment experiment;
  experiment.populationSize = 500;
  experiment.genes = 5;
  experiment.headLength = 10;
  experiment.functions = std::string(functions);
  Generation generation{experiment::ResolveRunParameters(experiment), {}, {}};
  genome::CaseTable& cases = generation.cases;
  cases.terminals = "ab";
  std::uint64_t state = 12345;
  cases.inputs.resize(2 * caseCount);
  for (double& input : cases.inputs) {
    state = (state * 1103515245 + 12345) % (std::uint64_t{1} << 31);
    input = static_cast<double>(state % 20001) / 2000.0 - 5.0;
  }
  cases.targets.assign(caseCount, 0.0);
  const std::string heads = std::string(functions) + cases.terminals;
  random::GeneratorState generator(117);
  random::RandomSource rng(generator);
  const auto pick = [&](std::string_view from) {
    return from[static_cast<std::size_t>(rng.DrawInRange(0, static_cast<int>(from.size()) - 1, 0))];
  };
  const genome::RunParameters& params = generation.params;
  for (int gene = 0; gene < params.populationSize * params.geneCount; ++gene) {
    for (int position = 0; position < params.geneLength; ++position) {
      generation.symbols += position == 0                  ? pick(functions)
                            : position < params.headLength ? pick(heads)
                                                           : pick(cases.terminals);
    }
  }
  return generation;
}

std::size_t InterpretInBlocks(const Generation& generation, std::size_t blockRows,
                              std::vector<bool>& viable) {
  const bench::InterpreterData data{generation.cases.terminals, generation.cases.inputs.data(),
                                    generation.cases.targets.size(),
                                    genome::ComputeOverflowLimit()};
  return bench::EvaluateInBlocks(
      generation.symbols, static_cast<std::size_t>(generation.params.geneCount),
      static_cast<std::size_t>(generation.params.geneLength), data, blockRows, viable);
}

void SetNodeRate(benchmark::State& state, std::size_t evaluations) {
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(evaluations),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// Arguments: the function set, the cases, the interpreter's rows per block.
void BM_BlockInterpreter(benchmark::State& state) {
  const Generation generation =
      MakeGeneration(kFunctionSets[static_cast<std::size_t>(state.range(0))],
                     static_cast<std::size_t>(state.range(1)));
  std::vector<bool> viable;
  std::size_t evaluations = 0;
  for (auto _ : state) {
    evaluations = InterpretInBlocks(generation, static_cast<std::size_t>(state.range(2)), viable);
    benchmark::DoNotOptimize(evaluations);
  }
  SetNodeRate(state, evaluations);
}
BENCHMARK(BM_BlockInterpreter)
    ->ArgNames({"functions", "cases", "rows"})
    ->ArgsProduct({{0, 1}, {1000, 100000}, {64, 256, 1024}})
    ->Unit(benchmark::kMillisecond);

// gep's translation and evaluation of every block, nothing kept from one
// iteration to the next, at the widest width the processor runs.
void BM_GepEvaluation(benchmark::State& state) {
  const Generation generation =
      MakeGeneration(kFunctionSets[static_cast<std::size_t>(state.range(0))],
                     static_cast<std::size_t>(state.range(1)));
  std::vector<bool> viable;
  const std::size_t evaluations = InterpretInBlocks(generation, expression::kBlockRows, viable);
  genome::HeapAllocation heap;
  expression::GeneKeys geneKeys;
  auto cache = std::make_unique<expression::GeneValueCache>(kCacheBytes);
  const double overflowLimit = genome::ComputeOverflowLimit();
  // One evaluation before timing sizes the cache and its buffers, as a run's first generation does.
  const auto evaluate = [&] {
    cache->Forget();
    auto values =
        expression::TranslateToParseTree(heap, generation.symbols, generation.params, geneKeys);
    auto evaluation = expression::EvaluateParseTrees(heap, std::move(values), geneKeys,
                                                     generation.cases, overflowLimit, *cache);
    while (expression::HasNextBlock(evaluation)) expression::EvaluateNextBlock(evaluation);
    return evaluation;
  };
  evaluate();
  for (auto _ : state) {
    const expression::Evaluation evaluation = evaluate();
    for (std::size_t chromosome = 0; chromosome < viable.size(); ++chromosome) {
      if ((evaluation.marks[chromosome] == expression::kViable) != viable[chromosome]) {
        state.SkipWithError("gep and the interpreter disagree on a chromosome's viability");
        return;
      }
    }
  }
  SetNodeRate(state, evaluations);
}
BENCHMARK(BM_GepEvaluation)
    ->ArgNames({"functions", "cases"})
    ->ArgsProduct({{0, 1}, {1000, 100000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
