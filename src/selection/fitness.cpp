#include "selection/fitness.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "genome/parameters.hpp"

namespace gep::selection {

namespace {

constexpr auto kChromosomes = static_cast<std::size_t>(genome::kPopulationSize);
constexpr auto kCases = static_cast<std::size_t>(genome::kFitnessCaseCount);
constexpr double kSelectionRange = 100.0;  // the program's own experiment
constexpr double kPrecision = 0.01;
// The double nearest 1/30; the average is a product with it, not a quotient by 30,
// and the two differ in the last bit for some sums.
constexpr double kOneThirtieth = 0.03333333333333333;

// The ten cases are worked two at a time in one SSE2 register, with the same
// IEEE operations per case as one case at a time, so every sum and distance is
// the same to the bit. The vector types are the compiler's own.
typedef double CasePair __attribute__((vector_size(16)));
typedef long long PairMask __attribute__((vector_size(16)));
constexpr std::size_t kPairCount = kCases / 2;
static_assert(kCases % 2 == 0);

CasePair LoadPair(const double* values) {
  CasePair loaded;
  std::memcpy(&loaded, values, sizeof loaded);
  return loaded;
}

void StorePair(double* values, CasePair stored) { std::memcpy(values, &stored, sizeof stored); }

// Adds the genes in order, ((0 + gene 0) + gene 1) + gene 2, checking every
// partial sum; returns false when one reaches +infinity or NaN.
bool LinkChromosome(std::span<const double> geneValues, std::size_t chromosome,
                    double overflowLimit, std::span<double> linkedOutputs) {
  const CasePair limit = {overflowLimit, overflowLimit};
  PairMask rejected = {0, 0};
  for (std::size_t pair = 0; pair < kPairCount; ++pair) {
    CasePair sum = {0.0, 0.0};
    for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
      sum += LoadPair(&geneValues[expression::GeneValueIndex(chromosome, gene, 2 * pair)]);
      rejected |= (sum == limit) | (sum != sum);
    }
    StorePair(&linkedOutputs[2 * pair], sum);
  }
  return (rejected[0] | rejected[1]) == 0;
}

void LinkPopulation(const expression::Evaluation& evaluation, double overflowLimit,
                    std::span<double> linkedOutputs, std::span<char> marks) {
  for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
    if (marks[chromosome] != expression::kViable) continue;
    if (!LinkChromosome(evaluation.geneValues.span(), chromosome, overflowLimit,
                        linkedOutputs.subspan(chromosome * kCases, kCases))) {
      marks[chromosome] = expression::kNonViable;
    }
  }
}

void ScorePopulation(std::span<const double> linkedOutputs, std::span<const char> marks,
                     const genome::FitnessCases& fitnessCases, FitnessResult& result) {
  for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
    const double fitness =
        marks[chromosome] == expression::kViable
            ? ScoreChromosome(linkedOutputs.subspan(chromosome * kCases, kCases), fitnessCases)
            : 0.0;
    result.fitnesses[chromosome] = fitness;
    if (fitness >= result.bestFitness) {
      result.bestFitness = fitness;
      result.bestIndex = static_cast<int>(chromosome);
    }
  }
}

void ComputeAverageAndViability(genome::AllocationPolicy& allocation, FitnessResult& result) {
  double sum = 0.0;
  for (const double fitness : result.fitnesses.span()) sum += fitness;
  result.averageFitness = sum * kOneThirtieth;
  result.viability = genome::CreateBuffer<double>(allocation, kChromosomes, "pViability");
  std::ranges::fill(result.viability.span(), 0.0);
  // With an average of 0 the generation ends at the gate and nobody reads these.
  if (result.averageFitness <= 0.0) return;
  result.viabilitySum = 0.0;
  for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
    result.viability[chromosome] = result.fitnesses[chromosome] / result.averageFitness;
    result.viabilitySum += result.viability[chromosome];
  }
}

}  // namespace

double ScoreChromosome(std::span<const double> linkedOutputs,
                       const genome::FitnessCases& fitnessCases) {
  const CasePair range = {kSelectionRange, kSelectionRange};
  const CasePair precision = {kPrecision, kPrecision};
  const CasePair zero = {0.0, 0.0};
  std::array<double, kCases> contributions{};
  for (std::size_t pair = 0; pair < kPairCount; ++pair) {
    const CasePair targets = {fitnessCases[2 * pair].target, fitnessCases[2 * pair + 1].target};
    CasePair distance = targets - LoadPair(&linkedOutputs[2 * pair]);
    distance = distance < zero ? -distance : distance;
    // "Not above" the precision, so an unordered distance is a hit.
    distance = distance > range ? range : (distance > precision ? distance : zero);
    StorePair(&contributions[2 * pair], range - distance);
  }
  // The contributions are added in case order, as one case at a time would.
  double fitness = 0.0;
  for (const double contribution : contributions) fitness += contribution;
  return fitness;
}

FitnessResult ComputeFitness(genome::AllocationPolicy& allocation,
                             expression::Evaluation evaluation,
                             const genome::FitnessCases& fitnessCases, double overflowLimit) {
  FitnessResult result;
  result.fitnesses = genome::CreateBuffer<double>(allocation, kChromosomes, "pArrayFitnesses");
  // Linking writes every output that scoring reads, so the buffer is not cleared.
  auto linkedOutputs =
      genome::CreateBuffer<double>(allocation, kChromosomes * kCases, "pResultadosMultigene");
  LinkPopulation(evaluation, overflowLimit, linkedOutputs.span(), evaluation.marks.span());
  evaluation.geneValues = {};
  ScorePopulation(linkedOutputs.span(), evaluation.marks.span(), fitnessCases, result);
  evaluation.marks = {};
  linkedOutputs = {};
  ComputeAverageAndViability(allocation, result);
  return result;
}

}  // namespace gep::selection
