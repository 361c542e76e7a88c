#include "selection/fitness.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "expression/case_count.hpp"
#include "expression/vector_width.hpp"
#include "selection/measures.hpp"

namespace gep::selection {

namespace {

using expression::AnyCases;
using expression::kProgramCaseCount;
using expression::kVectorWidths;
using expression::ProgramCases;
using expression::VectorWidth;

#define GEP_WIDTH_KERNELS "selection/fitness_kernels-inl.hpp"
#include "expression/for_each_width-inl.hpp"
#undef GEP_WIDTH_KERNELS

struct WidthKernels {
  bool (*addGenes)(const double* genes, std::size_t geneCount, double overflowLimit,
                   double* linkedOutputs, std::size_t rows);
  double (*score)(double fitness, const double* linkedOutputs, const double* targets,
                  double selectionRange, double precision, std::size_t rows);
};

const WidthKernels& KernelsOf(VectorWidth width) {
  static constexpr std::array<WidthKernels, kVectorWidths.size()> kKernels = {{
      {sse2::AddGenesAtRows, sse2::ScoreAtRows},
      {avx2::AddGenesAtRows, avx2::ScoreAtRows},
      {avx512::AddGenesAtRows, avx512::ScoreAtRows},
  }};
  return kKernels[expression::KernelIndex(width)];
}

constexpr auto kProgramGeneCount = static_cast<std::size_t>(genome::kGeneCount);
// The chromosomes a worker links and scores at a time when a block is split:
// a few microseconds of work at a block of 512 rows.
constexpr std::size_t kSplitChromosomes = 16;

// The chromosomes from `begin` to before `end`.
struct Chromosomes {
  std::size_t begin;
  std::size_t end;
};

// Any other function folds the genes, f(f(gene 0, gene 1), gene 2), each step
// with the function's own domain and overflow rules.
bool FoldGenes(char linkingFunction, const expression::Evaluation& evaluation,
               std::size_t chromosome, double overflowLimit, std::span<double> linkedOutputs) {
  const std::size_t caseCount = evaluation.caseCount;
  const auto gene = [&](std::size_t index) {
    return std::span<const double>(
        evaluation.geneValues.data() + evaluation.GeneValueIndex(chromosome, index, 0), caseCount);
  };
  std::ranges::copy(gene(0), linkedOutputs.begin());
  for (std::size_t index = 1; index < evaluation.geneCount; ++index) {
    if (!expression::ApplyAtEveryCase(evaluation.vectorWidth, linkingFunction, linkedOutputs,
                                      gene(index), overflowLimit, linkedOutputs)) {
      return false;
    }
  }
  return true;
}

// `addGenes(genes, outputs)` links a chromosome's genes by addition. `rows`
// is the evaluation's case count, passed by the caller where it knows it for a
// constant: read from the evaluation, it is loaded again after any call.
template <typename AddGenes>
void LinkPopulation(const expression::Evaluation& evaluation, char linkingFunction,
                    double overflowLimit, std::span<double> linkedOutputs, std::size_t rows,
                    std::span<char> marks, Chromosomes range, AddGenes addGenes) {
  for (std::size_t chromosome = range.begin; chromosome < range.end; ++chromosome) {
    if (marks[chromosome] != expression::kViable) continue;
    const std::span<double> outputs = linkedOutputs.subspan(chromosome * rows, rows);
    const bool linked =
        linkingFunction == '+'
            ? addGenes(evaluation.geneValues.data() + evaluation.GeneValueIndex(chromosome, 0, 0),
                       outputs.data())
            : FoldGenes(linkingFunction, evaluation, chromosome, overflowLimit, outputs);
    if (!linked) marks[chromosome] = expression::kNonViable;
  }
}

// Sets a chromosome's fitness and keeps the best (ties go to the higher index).
void RecordFitness(std::size_t chromosome, double fitness, FitnessResult& result) {
  result.fitnesses[chromosome] = fitness;
  if (fitness >= result.bestFitness) {
    result.bestFitness = fitness;
    result.bestIndex = static_cast<int>(chromosome);
  }
}

// Adds each viable chromosome's contributions at the block's cases to its sum
// so far, kept in result.fitnesses after the first block; `score(sum, outputs)`
// adds one chromosome's. The last block records every fitness, 0 for the
// non-viable, so that a single block is one pass as it always was.
template <typename ScoreOutputs>
[[gnu::always_inline]] inline void ScoreBlock(std::span<const double> linkedOutputs,
                                              std::span<const char> marks, std::size_t rows,
                                              Chromosomes range, bool firstBlock, bool lastBlock,
                                              FitnessResult& result, ScoreOutputs score) {
  for (std::size_t chromosome = range.begin; chromosome < range.end; ++chromosome) {
    if (marks[chromosome] != expression::kViable) {
      if (lastBlock) RecordFitness(chromosome, 0.0, result);
      continue;
    }
    const double sum = score(firstBlock ? 0.0 : result.fitnesses[chromosome],
                             linkedOutputs.data() + chromosome * rows);
    if (lastBlock) {
      RecordFitness(chromosome, sum, result);
    } else {
      result.fitnesses[chromosome] = sum;
    }
  }
}

// The fitness of every chromosome once a split last block has left each
// viable one's sum in result.fitnesses: recorded in order, as a serial last
// block records them, 0 for the non-viable.
void RecordEveryFitness(std::span<const char> marks, FitnessResult& result) {
  for (std::size_t chromosome = 0; chromosome < marks.size(); ++chromosome) {
    RecordFitness(chromosome,
                  marks[chromosome] == expression::kViable ? result.fitnesses[chromosome] : 0.0,
                  result);
  }
}

// Any measure but the absolute: one chromosome at a time, case by case.
void ScoreBlockByMeasure(const BlockScoring& scoring, std::span<const double> linkedOutputs,
                         std::span<const char> marks, Chromosomes range, std::size_t firstCase,
                         std::span<MeasureSums> sums) {
  const std::size_t rows = linkedOutputs.size() / marks.size();
  for (std::size_t chromosome = range.begin; chromosome < range.end; ++chromosome) {
    if (marks[chromosome] != expression::kViable) continue;
    scoring.Add(linkedOutputs.subspan(chromosome * rows, rows), firstCase, sums[chromosome]);
  }
}

// The fitness of every chromosome by a measure once every block is scored, 0
// for the non-viable.
void FinishByMeasure(const BlockScoring& scoring, std::span<const MeasureSums> sums,
                     std::span<const char> marks, FitnessResult& result) {
  for (std::size_t chromosome = 0; chromosome < marks.size(); ++chromosome) {
    RecordFitness(
        chromosome,
        marks[chromosome] == expression::kViable ? scoring.Fitness(sums[chromosome]) : 0.0, result);
  }
  const auto best = static_cast<std::size_t>(result.bestIndex);
  result.bestSolved = marks[best] == expression::kViable && scoring.Solves(sums[best]);
}

// The average is the sum times the reciprocal of the population size, not a
// quotient by it: the two differ in the last bit for some sums (for 30, the
// product is with the double nearest 1/30).
void ComputeAverageAndViability(genome::AllocationPolicy& allocation, std::size_t populationSize,
                                FitnessResult& result) {
  double sum = 0.0;
  for (const double fitness : result.fitnesses.span()) sum += fitness;
  result.averageFitness = sum * (1.0 / static_cast<double>(populationSize));
  result.viability = genome::CreateBuffer<double>(allocation, populationSize, "pViability");
  std::ranges::fill(result.viability.span(), 0.0);
  // With an average of 0 the generation ends at the gate and nobody reads these.
  if (result.averageFitness <= 0.0) return;
  result.viabilitySum = 0.0;
  for (std::size_t chromosome = 0; chromosome < populationSize; ++chromosome) {
    result.viability[chromosome] = result.fitnesses[chromosome] / result.averageFitness;
    result.viabilitySum += result.viability[chromosome];
  }
}

}  // namespace

namespace detail {

double ScoreChromosome(std::span<const double> linkedOutputs, std::span<const double> targets,
                       double selectionRange, double precision) {
  return sse2::Score(0.0, linkedOutputs.data(), targets.data(), selectionRange, precision,
                     AnyCases{targets.size()});
}

}  // namespace detail

namespace {

// Links and scores one block of the evaluation: its rows of `linkedOutputs`,
// the running sums in `result.fitnesses` (absolute) or `sums` (any other measure).
void LinkAndScoreBlock(expression::Evaluation& evaluation, const genome::CaseTable& cases,
                       const genome::RunParameters& params, double overflowLimit,
                       const BlockScoring* scoring, std::span<MeasureSums> sums,
                       genome::Buffer<double>& linkedOutputs, FitnessResult& result) {
  const std::size_t rows = evaluation.caseCount;
  const std::span<double> outputs = linkedOutputs.span().first(evaluation.marks.size() * rows);
  const std::span<char> marks = evaluation.marks.span();
  const std::size_t genes = evaluation.geneCount;
  const double* const targets = cases.targets.data() + evaluation.firstCase;
  const bool firstBlock = evaluation.firstCase == 0;
  const bool lastBlock = !expression::HasNextBlock(evaluation);
  // The lambdas that a split block hands to the workers hold copies, not
  // references: a local whose address the workers are given stays in memory,
  // and the serial path would load it again at every use.
  const std::size_t firstCase = evaluation.firstCase;
  const auto score = [scoring, outputs, marks, rows, firstBlock, lastBlock, firstCase, sums,
                      &result](Chromosomes range, bool recordsBest, auto scoreOutputs) {
    if (scoring == nullptr) {
      ScoreBlock(outputs, marks, rows, range, firstBlock, lastBlock && recordsBest, result,
                 scoreOutputs);
    } else {
      ScoreBlockByMeasure(*scoring, outputs, marks, range, firstCase, sums);
    }
  };
  // Serially: every chromosome linked, then scored. Split: each worker links
  // and scores its own chromosomes, and the best is found after, in order.
  const auto linkAndScore = [&](auto link, auto scoreOutputs) {
    const Chromosomes population{0, marks.size()};
    if (evaluation.workers == nullptr) {
      link(population);
      if (lastBlock) evaluation.geneValues = {};
      score(population, true, scoreOutputs);
      return;
    }
    evaluation.workers->ForEachRange(
        marks.size(), kSplitChromosomes,
        [link, score, scoreOutputs](std::size_t begin, std::size_t end, int) {
          link(Chromosomes{begin, end});
          score(Chromosomes{begin, end}, false, scoreOutputs);
        });
    if (!lastBlock) return;
    evaluation.geneValues = {};
    if (scoring == nullptr) RecordEveryFitness(marks, result);
  };
  // Linking writes every output that scoring reads, so the buffer is not cleared.
  const char linking = params.linkingFunction;
  // Scoring takes its figures by value: the sums it stores could otherwise be
  // them, as far as the compiler knows, and it would read them again each time.
  const double selectionRange = params.selectionRange;
  const double precision = params.precision;
  if (rows == kProgramCaseCount) {
    // The program's ten cases (and its three genes, when they are linked by
    // addition) take the baseline's kernels compiled for those counts.
    const auto linkWith = [&](auto geneCount) {
      return [&evaluation, linking, overflowLimit, outputs, marks, geneCount](Chromosomes range) {
        LinkPopulation(evaluation, linking, overflowLimit, outputs, kProgramCaseCount, marks, range,
                       [&](const double* geneValues, double* linked) {
                         return sse2::AddGenes(geneValues, geneCount, overflowLimit, linked,
                                               ProgramCases{});
                       });
      };
    };
    const auto scoreOutputs = [targets, selectionRange, precision](double sum,
                                                                   const double* linked) {
      return sse2::Score(sum, linked, targets, selectionRange, precision, ProgramCases{});
    };
    if (genes == kProgramGeneCount) {
      linkAndScore(linkWith(std::integral_constant<std::size_t, kProgramGeneCount>{}),
                   scoreOutputs);
    } else {
      linkAndScore(linkWith(genes), scoreOutputs);
    }
  } else {
    const WidthKernels& kernels = KernelsOf(evaluation.vectorWidth);
    linkAndScore(
        [&evaluation, linking, overflowLimit, outputs, rows, marks, &kernels,
         genes](Chromosomes range) {
          LinkPopulation(evaluation, linking, overflowLimit, outputs, rows, marks, range,
                         [&](const double* geneValues, double* linked) {
                           return kernels.addGenes(geneValues, genes, overflowLimit, linked, rows);
                         });
        },
        [&kernels, targets, selectionRange, precision, rows](double sum, const double* linked) {
          return kernels.score(sum, linked, targets, selectionRange, precision, rows);
        });
  }
}

}  // namespace

// Every sum runs over the cases in order, one block after another, so the
// fitness is the same to the bit whatever the blocks.
FitnessResult ComputeFitness(genome::AllocationPolicy& allocation,
                             expression::Evaluation evaluation, const genome::CaseTable& cases,
                             const genome::RunParameters& params, double overflowLimit) {
  const auto populationSize = static_cast<std::size_t>(params.populationSize);
  FitnessResult result;
  result.fitnesses = genome::CreateBuffer<double>(allocation, populationSize, "pArrayFitnesses");
  auto linkedOutputs = genome::CreateBuffer<double>(
      allocation, populationSize * evaluation.caseCount, "pResultadosMultigene");
  std::optional<BlockScoring> scoring;
  std::vector<MeasureSums> sums;
  if (params.fitnessMeasure != genome::FitnessMeasure::kAbsolute) {
    scoring.emplace(cases, params);
    sums.resize(populationSize);
  }
  for (;;) {
    LinkAndScoreBlock(evaluation, cases, params, overflowLimit, scoring ? &*scoring : nullptr, sums,
                      linkedOutputs, result);
    if (!expression::HasNextBlock(evaluation)) break;
    expression::EvaluateNextBlock(evaluation);
  }
  if (scoring) {
    FinishByMeasure(*scoring, sums, evaluation.marks.span(), result);
  } else {
    // Exactly the maximum: a fitness that only prints as the maximum does not solve.
    result.bestSolved = result.bestFitness == params.maxFitness;
  }
  evaluation.marks = {};
  linkedOutputs = {};
  ComputeAverageAndViability(allocation, populationSize, result);
  return result;
}

}  // namespace gep::selection
