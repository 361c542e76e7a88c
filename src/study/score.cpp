#include "study/score.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/buffer.hpp"
#include "genome/experiment.hpp"
#include "genome/population.hpp"
#include "genome/symbol_set.hpp"
#include "selection/fitness.hpp"

namespace gep::study {

namespace {

constexpr auto kGenes = static_cast<std::size_t>(genome::kGeneCount);
constexpr auto kGeneLength = static_cast<std::size_t>(genome::kGeneLength);
constexpr auto kCases = static_cast<std::size_t>(genome::kFitnessCaseCount);

// The evaluator works on whole populations: row 0 holds the chromosome and
// row 1 + g its gene g beside two genes that are the terminal alone, so that
// the viability of each gene shows on its own. Every other row is all `a`.
std::string PopulationAround(std::string_view symbols) {
  std::string population(genome::kPopulationCodes, 'a');
  std::ranges::copy(symbols, population.begin());
  for (std::size_t gene = 0; gene < kGenes; ++gene) {
    const std::string_view geneSymbols = symbols.substr(gene * kGeneLength, kGeneLength);
    std::ranges::copy(geneSymbols, population.begin() +
                                       static_cast<std::ptrdiff_t>((1 + gene) * genome::kRowLength));
  }
  return population;
}

// Gene g alone sits in row 1 + g, so its values are there even when another
// gene makes row 0 non-viable.
void ReadGenesAlone(const expression::Evaluation& evaluation, ChromosomeScore& score) {
  for (std::size_t gene = 0; gene < kGenes; ++gene) {
    score.geneViable[gene] = evaluation.marks[1 + gene] == expression::kViable;
    if (!score.geneViable[gene]) continue;
    for (std::size_t k = 0; k < kCases; ++k) {
      score.geneValues[gene][k] = evaluation.geneValues[evaluation.GeneValueIndex(1 + gene, 0, k)];
    }
  }
}

// Links row 0's genes in the program's order, ((0 + gene 0) + gene 1) + gene 2.
void LinkRowZero(const expression::Evaluation& evaluation, ChromosomeScore& score) {
  for (std::size_t k = 0; k < kCases; ++k) {
    double sum = 0.0;
    for (std::size_t gene = 0; gene < kGenes; ++gene) {
      sum += evaluation.geneValues[evaluation.GeneValueIndex(0, gene, k)];
    }
    score.linkedValues[k] = sum;
  }
}

}  // namespace

ChromosomeScore ScoreChromosome(std::string_view symbols) {
  assert(symbols.size() == genome::kRowLength);
  genome::HeapAllocation heap;
  const std::string population = PopulationAround(symbols);
  auto shapes = std::make_unique<expression::TreeShapes>();
  auto cache = std::make_unique<expression::GeneValueCache>();
  const genome::CaseTable cases = genome::DefaultCaseTable();
  const double overflowLimit = genome::ComputeOverflowLimit();
  auto values = expression::TranslateToParseTree(heap, population, genome::RunParameters{}, *shapes);
  expression::Evaluation evaluation = expression::EvaluateParseTrees(
      heap, std::move(values), *shapes, cases, overflowLimit, *cache);

  ChromosomeScore score;
  ReadGenesAlone(evaluation, score);
  const bool evaluated = evaluation.marks[0] == expression::kViable;
  if (evaluated) LinkRowZero(evaluation, score);
  score.fitness =
      selection::ComputeFitness(heap, std::move(evaluation), cases, genome::RunParameters{},
                                overflowLimit)
          .fitnesses[0];
  // Linking can still reject a chromosome whose genes all evaluated.
  score.viable = evaluated && std::ranges::none_of(score.linkedValues, [&](double value) {
                   return value == overflowLimit || std::isnan(value);
                 });
  return score;
}

}  // namespace gep::study
