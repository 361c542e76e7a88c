#pragma once

// Experiments for tests: the program's own, resolved as a run resolves it,
// and a larger one with other sizes, functions and terminals.

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "genome/buffer.hpp"
#include "genome/initial_population.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"
#include "operators/distinct_draw.hpp"
#include "random/generator.hpp"

namespace gep::test_support {

// The program's own experiment as a run resolves it.
inline const genome::RunParameters& DefaultParameters() {
  static const genome::RunParameters params =
      experiment::ResolveRunParameters(experiment::Experiment{});
  return params;
}

// `caseCount` cases of the terminals, every input and target 0: enough for
// everything but scoring.
inline genome::CaseTable PlaceholderCases(const std::string& terminals, int caseCount) {
  genome::CaseTable cases;
  cases.terminals = terminals;
  cases.inputs.assign(terminals.size() * static_cast<std::size_t>(caseCount), 0.0);
  cases.targets.assign(static_cast<std::size_t>(caseCount), 0.0);
  return cases;
}

// Head 10, 5 genes, two terminals, six functions of one and two arguments and
// 500 chromosomes: 52500 mutation positions, beyond one raw draw.
inline experiment::Experiment LargerExperiment() {
  experiment::Experiment experiment;
  experiment.populationSize = 500;
  experiment.headLength = 10;
  experiment.genes = 5;
  experiment.functions = "+-*/QE";
  experiment.isLengths = {1, 3, 5};
  experiment.risLengths = {2, 4, 10};
  experiment.roulettePoints = 5000;
  experiment.cases = PlaceholderCases("xy", 100);
  return experiment;
}

// A random, well-formed population of `experiment`, made as a run makes its
// first one; its constants, if it has any, go to `constants`.
inline std::vector<std::int32_t> InitialPopulationOf(const experiment::Experiment& experiment,
                                                     std::uint32_t seed,
                                                     std::vector<double>* constants = nullptr) {
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  random::GeneratorState state(seed);
  random::RandomSource rng(state);
  std::vector<std::int32_t> codes(static_cast<std::size_t>(params.populationCodeCount()));
  std::string symbols(codes.size(), '#');
  std::vector<double> drawn(
      static_cast<std::size_t>(params.populationSize * params.geneCount * params.constantCount));
  genome::GenerateInitialPopulation(rng, params, experiment::MakeSymbolSet(experiment), codes,
                                    symbols, drawn);
  if (constants != nullptr) *constants = std::move(drawn);
  return codes;
}

// The distinct draw over the program's 30 chromosomes, into a list of its own.
inline operators::ChromosomeList DrawDefault(random::RandomSource& rng, int count) {
  operators::ChromosomeList list(DefaultParameters().populationSize);
  operators::DrawDistinctChromosomes(rng, DefaultParameters().populationSize, count, list);
  return list;
}

// An operator that carries constants, with none: the form of the operators
// that do not.
template <auto kOperator>
void NoConstants(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                 const genome::RunParameters& params, operators::ChromosomeList& chosen,
                 std::span<std::int32_t> codes) {
  kOperator(rng, allocation, params, chosen, codes, std::span<double>{});
}

// Runs an operator with the program's own parameters and a list of its own.
template <typename Operator, typename Codes>
void WithDefaults(Operator apply, random::RandomSource& rng, genome::AllocationPolicy& allocation,
                  Codes& codes) {
  operators::ChromosomeList chosen(DefaultParameters().populationSize);
  if constexpr (std::is_invocable_v<Operator, random::RandomSource&, genome::AllocationPolicy&,
                                    const genome::RunParameters&, operators::ChromosomeList&,
                                    std::span<std::int32_t>, std::span<double>>) {
    apply(rng, allocation, DefaultParameters(), chosen, std::span<std::int32_t>(codes),
          std::span<double>{});
  } else {
    apply(rng, allocation, DefaultParameters(), chosen, std::span<std::int32_t>(codes));
  }
}

}  // namespace gep::test_support
