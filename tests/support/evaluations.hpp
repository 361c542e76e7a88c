#pragma once

// Evaluations prepared by hand for the fitness and selection tests: gene
// values chosen so that a chromosome scores what a test needs.

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "expression/evaluate.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"
#include "support/chromosomes.hpp"

namespace gep::test_support {

// An evaluation as grid evaluation hands it on: every mark 'T' and every gene
// value 0.0.
inline expression::Evaluation MakeEvaluation() {
  genome::HeapAllocation heap;
  expression::Evaluation evaluation{
      genome::CreateBuffer<double>(heap, kChromosomeCount * genome::kGeneCount * kCaseCount,
                                   "pResultadosModelo"),
      genome::CreateBuffer<char>(heap, kChromosomeCount, "pResultadosSimbolicos"),
      static_cast<std::size_t>(genome::kGeneCount), kCaseCount};
  std::ranges::fill(evaluation.geneValues.span(), 0.0);
  std::ranges::fill(evaluation.marks.span(), expression::kViable);
  return evaluation;
}

inline double& GeneValue(expression::Evaluation& evaluation, std::size_t chromosome,
                         std::size_t gene, std::size_t fitnessCase) {
  return evaluation.geneValues[evaluation.GeneValueIndex(chromosome, gene, fitnessCase)];
}

// Gene 0 of chromosome i outputs every target exactly, genes 1 and 2 output 0:
// the chromosome scores exactly 1000.
inline void HitEveryCase(expression::Evaluation& evaluation, const genome::CaseTable& cases,
                         std::size_t chromosome) {
  for (std::size_t k = 0; k < kCaseCount; ++k) {
    GeneValue(evaluation, chromosome, 0, k) = cases.targets[k];
    GeneValue(evaluation, chromosome, 1, k) = 0.0;
    GeneValue(evaluation, chromosome, 2, k) = 0.0;
  }
}

// Makes chromosome i score exactly `points` (a whole number from 0 to 100):
// case 1 misses its target by 100 - points and every other case by more than
// 100. The target of case 1 (7156.65) and the output lie in one binade, so both
// subtractions are exact.
inline void ScoreWholePoints(expression::Evaluation& evaluation, const genome::CaseTable& cases,
                             std::size_t chromosome, int points) {
  assert(points >= 0 && points <= 100);
  for (std::size_t k = 0; k < kCaseCount; ++k) {
    GeneValue(evaluation, chromosome, 0, k) = cases.targets[k] + 1000.0;
    GeneValue(evaluation, chromosome, 1, k) = 0.0;
    GeneValue(evaluation, chromosome, 2, k) = 0.0;
  }
  GeneValue(evaluation, chromosome, 0, 1) = cases.targets[1] - (100.0 - points);
}

}  // namespace gep::test_support
