#include "study/score.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "experiment/resolve.hpp"
#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"
#include "selection/fitness.hpp"

namespace gep::study {

namespace {

// The evaluator works on whole populations: row 0 holds the chromosome and
// row 1 + g its gene g beside genes that are the first terminal alone, so that
// the viability of each gene shows on its own. The population has just these
// rows.
std::string PopulationAround(std::string_view symbols, const genome::RunParameters& params,
                             char terminal) {
  const auto rowLength = static_cast<std::size_t>(params.chromosomeLength);
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  std::string population(static_cast<std::size_t>(params.populationSize) * rowLength, terminal);
  std::ranges::copy(symbols, population.begin());
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params.geneCount); ++gene) {
    const std::string_view geneSymbols = symbols.substr(gene * geneLength, geneLength);
    std::ranges::copy(geneSymbols,
                      population.begin() + static_cast<std::ptrdiff_t>((1 + gene) * rowLength));
  }
  return population;
}

// The constants beside that population: row 0's are the chromosome's, and
// gene 0 of row 1 + g has those of gene g; the lone terminals need none.
std::vector<double> ConstantsAround(std::span<const double> constants,
                                    const genome::RunParameters& params) {
  const auto perGene = static_cast<std::size_t>(params.constantCount);
  const auto perRow = static_cast<std::size_t>(params.geneCount) * perGene;
  std::vector<double> population(static_cast<std::size_t>(params.populationSize) * perRow, 0.0);
  std::ranges::copy(constants, population.begin());
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params.geneCount); ++gene) {
    std::ranges::copy(constants.subspan(gene * perGene, perGene),
                      population.begin() + static_cast<std::ptrdiff_t>((1 + gene) * perRow));
  }
  return population;
}

// Gene g alone sits in row 1 + g, so its values are there even when another
// gene makes row 0 non-viable.
void ReadGenesAlone(const expression::Evaluation& evaluation, ChromosomeScore& score) {
  for (std::size_t gene = 0; gene < evaluation.geneCount; ++gene) {
    score.geneViable[gene] = evaluation.marks[1 + gene] == expression::kViable;
    if (!score.geneViable[gene]) continue;
    for (std::size_t k = 0; k < evaluation.caseCount; ++k) {
      score.geneValues[gene][k] = evaluation.geneValues[evaluation.GeneValueIndex(1 + gene, 0, k)];
    }
  }
}

// Links row 0's genes as fitness does: addition from zero, any other function
// from gene 0, each step with the function's own domain and overflow rules.
// Returns false when a step rejects.
bool LinkRowZero(const expression::Evaluation& evaluation, char linkingFunction,
                 double overflowLimit, std::vector<double>& linked) {
  const auto gene = [&](std::size_t index) {
    return std::span<const double>(
        evaluation.geneValues.data() + evaluation.GeneValueIndex(0, index, 0),
        evaluation.caseCount);
  };
  std::size_t next = 0;
  if (linkingFunction == '+') {
    std::ranges::fill(linked, 0.0);
  } else {
    std::ranges::copy(gene(0), linked.begin());
    next = 1;
  }
  for (; next < evaluation.geneCount; ++next) {
    if (!expression::ApplyAtEveryCase(evaluation.vectorWidth, linkingFunction, linked, gene(next),
                                      overflowLimit, linked)) {
      return false;
    }
  }
  return true;
}

}  // namespace

ChromosomeScore ScoreChromosome(std::string_view symbols, const experiment::Experiment& experiment,
                                std::span<const double> constants) {
  genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  assert(symbols.size() == static_cast<std::size_t>(params.chromosomeLength));
  assert(constants.size() == static_cast<std::size_t>(params.geneCount * params.constantCount));
  params.populationSize = 1 + params.geneCount;
  const genome::CaseTable& cases = experiment.cases;
  const auto geneCount = static_cast<std::size_t>(params.geneCount);
  const auto caseCount = static_cast<std::size_t>(cases.caseCount());

  genome::HeapAllocation heap;
  const std::string population = PopulationAround(symbols, params, cases.terminals.front());
  auto geneKeys = std::make_unique<expression::GeneKeys>();
  // One block of every case, and nothing kept: the chromosome is scored once.
  auto cache = std::make_unique<expression::GeneValueCache>(0, std::max<std::size_t>(1, caseCount));
  const double overflowLimit = genome::ComputeOverflowLimit();
  const std::vector<double> populationConstants = ConstantsAround(constants, params);
  auto values =
      expression::TranslateToParseTree(heap, population, params, *geneKeys, populationConstants);
  expression::Evaluation evaluation = expression::EvaluateParseTrees(
      heap, std::move(values), *geneKeys, cases, overflowLimit, *cache);

  ChromosomeScore score;
  score.geneValues.assign(geneCount, std::vector<double>(caseCount, 0.0));
  score.geneViable.assign(geneCount, false);
  score.linkedValues.assign(caseCount, 0.0);
  ReadGenesAlone(evaluation, score);
  // Linking can still reject a chromosome whose genes all evaluated.
  score.viable = evaluation.marks[0] == expression::kViable &&
                 LinkRowZero(evaluation, params.linkingFunction, overflowLimit, score.linkedValues);
  score.fitness =
      selection::ComputeFitness(heap, std::move(evaluation), cases, params, overflowLimit)
          .fitnesses[0];
  return score;
}

}  // namespace gep::study
