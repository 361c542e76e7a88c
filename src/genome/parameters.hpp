#pragma once

#include <array>

namespace gep::genome {

// Every constant of a run. The operator rates are only printed in the report
// header; the operators work from the fixed per-generation counts below.
struct RunParameters {
  int populationSize = 30;
  int generationCount = 50;
  int geneCount = 3;
  int headLength = 6;
  int tailLength = 7;
  int geneLength = 13;
  int chromosomeLength = 39;
  int fitnessCaseCount = 10;
  int functionCount = 4;
  int terminalCount = 1;
  char linkingFunction = '+';  // the two-argument function that joins the genes' values
  double selectionRange = 100.0;
  double precision = 0.01;
  double maxFitness = 1000.0;
  int roulettePoints = 300;

  double mutationRate = 0.044;
  double onePointRecombinationRate = 0.3;
  double twoPointRecombinationRate = 0.3;
  double geneRecombinationRate = 0.1;
  double geneTranspositionRate = 0.1;
  double isTranspositionRate = 0.1;
  double risTranspositionRate = 0.1;
  std::array<int, 3> isElementLengths = {1, 2, 3};
  std::array<int, 3> risElementLengths = {1, 2, 3};

  int mutationPointCount = 51;
  int onePointRecombinationCount = 8;
  int twoPointRecombinationCount = 8;
  int geneRecombinationCount = 2;
  int geneTranspositionCount = 3;
  int isTranspositionCount = 3;
  int risTranspositionCount = 3;
};

inline constexpr RunParameters kRunParameters{};

// Sizes used to lay out fixed arrays; they follow from kRunParameters.
inline constexpr int kPopulationSize = kRunParameters.populationSize;
inline constexpr int kGeneCount = kRunParameters.geneCount;
inline constexpr int kHeadLength = kRunParameters.headLength;
inline constexpr int kTailLength = kRunParameters.tailLength;
inline constexpr int kGeneLength = kRunParameters.geneLength;
inline constexpr int kChromosomeLength = kRunParameters.chromosomeLength;
inline constexpr int kPopulationCodeCount = kPopulationSize * kChromosomeLength;
inline constexpr int kGenerationCount = kRunParameters.generationCount;
inline constexpr int kFitnessCaseCount = kRunParameters.fitnessCaseCount;

static_assert(kGeneLength == kHeadLength + kTailLength);
static_assert(kChromosomeLength == kGeneCount * kGeneLength);
// A tail of h * (2 - 1) + 1 terminals lets any head of two-argument functions close.
static_assert(kTailLength == kHeadLength + 1);

}  // namespace gep::genome
