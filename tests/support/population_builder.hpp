#pragma once

// Shared test helpers: populations written as literal 39-character chromosomes,
// an allocation policy that records buffer names, and evaluations prepared by
// hand for the fitness and selection tests.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expression/evaluate.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"
#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"
#include "genome/population.hpp"

namespace gep::population_builder {

inline constexpr std::size_t kChromosomeCount = static_cast<std::size_t>(genome::kPopulationSize);
inline constexpr std::size_t kCaseCount = static_cast<std::size_t>(genome::kFitnessCaseCount);

// The run's code of a symbol, from its own table rather than the code under
// test: 1 to 4 for "*+-/", 5 for `a`, 0 for a character outside the SymbolSet.
inline std::int32_t CodeOf(char symbol) {
  constexpr std::string_view kSymbols = "*+-/a";
  const std::size_t entry = kSymbols.find(symbol);
  return entry == std::string_view::npos ? 0 : static_cast<std::int32_t>(entry + 1);
}

// A 13-symbol gene: the 6-symbol head followed by the tail of seven `a`.
inline std::string Gene(std::string_view head) {
  assert(head.size() == static_cast<std::size_t>(genome::kHeadLength));
  return std::string(head) + std::string(static_cast<std::size_t>(genome::kTailLength), 'a');
}

// A 39-symbol chromosome from the heads of its three genes.
inline std::string Chromosome(std::string_view head0, std::string_view head1,
                              std::string_view head2) {
  return Gene(head0) + Gene(head1) + Gene(head2);
}

// A well-formed chromosome that differs from NumberedChromosome(j) for every
// j != i (i below 125): i is written in base 5 over "*+-/a" into positions 1 to 3.
inline std::string NumberedChromosome(std::size_t i) {
  constexpr std::string_view kSymbols = "*+-/a";
  std::string head = "+";
  for (std::size_t digit = 0, rest = i; digit < 3; ++digit, rest /= 5) head += kSymbols[rest % 5];
  head += "aa";
  return Chromosome(head, "*aaaaa", "-aaaaa");
}

// Generation 0 of the seed-1 report (tests/fixtures/seed_1_report.txt): the
// population exactly as the generator made it (batch b holds all three genes of chromosomes 10b to
// 10b + 9).
inline constexpr std::string_view kSeedOnePopulation[] = {
    "*-*a++aaaaaaa//a*--aaaaaaa///*/-aaaaaaa", "++*-a/aaaaaaa/-*a/+aaaaaaa*-+*aaaaaaaaa",
    "*/*+*/aaaaaaa**--a*aaaaaaa++-*+aaaaaaaa", "*/-a*+aaaaaaa/*/*/*aaaaaaa+/---*aaaaaaa",
    "--/a*-aaaaaaa+//+aaaaaaaaa+---/-aaaaaaa", "**+++*aaaaaaa*a*+/+aaaaaaa+a+a-+aaaaaaa",
    "//*+**aaaaaaa-+a+-*aaaaaaa**a-+aaaaaaaa", "++a++/aaaaaaa-*+aa/aaaaaaa-*+a--aaaaaaa",
    "/-aa+aaaaaaaa*//**-aaaaaaa*-aa-+aaaaaaa", "-+a-*+aaaaaaa/*/+*aaaaaaaa+-/+-/aaaaaaa",
    "/++/-/aaaaaaa-a-*a/aaaaaaa/a/a/+aaaaaaa", "+*-*//aaaaaaa*+a-/+aaaaaaa+a/a-+aaaaaaa",
    "/+-*aaaaaaaaa//+***aaaaaaa/-/-*+aaaaaaa", "/-a-/-aaaaaaa/*-/a*aaaaaaa+/a+-aaaaaaaa",
    "-**++aaaaaaaa-*-a+aaaaaaaa--+///aaaaaaa", "+++--*aaaaaaa+aa-+/aaaaaaa-**aa*aaaaaaa",
    "+/a-*-aaaaaaa-//-a+aaaaaaa/*-*aaaaaaaaa", "-++*/+aaaaaaa+---a+aaaaaaa*++a*aaaaaaaa",
    "*a-/*/aaaaaaa-a+a/*aaaaaaa+-a+**aaaaaaa", "--/*a-aaaaaaa*-+/*+aaaaaaa+/a/-*aaaaaaa",
    "-*+*/-aaaaaaa--aa-/aaaaaaa*-/a*aaaaaaaa", "/a*/a/aaaaaaa++a-++aaaaaaa--/a+aaaaaaaa",
    "*-a*//aaaaaaa/++aa*aaaaaaa+*a*+/aaaaaaa", "---++-aaaaaaa+/-/-/aaaaaaa/-a*/-aaaaaaa",
    "*-+*+-aaaaaaa//+-**aaaaaaa--a*/+aaaaaaa", "+a-+*/aaaaaaa+*-a*/aaaaaaa/aaa++aaaaaaa",
    "*/a//aaaaaaaa-**a-+aaaaaaa+-*--/aaaaaaa", "+*a/*-aaaaaaa+-aa-/aaaaaaa-*a*/*aaaaaaa",
    "*+*/a+aaaaaaa--/*a+aaaaaaa--*+*+aaaaaaa", "-//-+/aaaaaaa-a*+*/aaaaaaa-+/a+-aaaaaaa"};
static_assert(std::size(kSeedOnePopulation) == kChromosomeCount);

// The population in both representations, every chromosome `filler` until Set.
struct LiteralPopulation {
  static constexpr std::string_view kAllTerminals = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

  explicit LiteralPopulation(std::string_view filler = kAllTerminals) {
    for (std::size_t i = 0; i < kChromosomeCount; ++i) Set(i, filler);
  }

  // Writes a 39-character chromosome into row i of both representations.
  void Set(std::size_t chromosome, std::string_view text) {
    assert(text.size() == genome::kRowLength);
    for (std::size_t position = 0; position < genome::kRowLength; ++position) {
      symbols[chromosome * genome::kRowLength + position] = text[position];
      codes[chromosome * genome::kRowLength + position] = CodeOf(text[position]);
    }
  }

  // Row i of the symbol representation as a string.
  std::string SymbolsOf(std::size_t chromosome) const {
    return std::string(symbols.data() + chromosome * genome::kRowLength, genome::kRowLength);
  }

  std::array<std::int32_t, genome::kPopulationCodes> codes{};
  std::array<char, genome::kPopulationCodes> symbols{};
};

// Lets every creation through and remembers the names, in creation order.
class RecordingAllocation final : public genome::AllocationPolicy {
 public:
  bool MayCreate(std::string_view bufferName) override {
    names.emplace_back(bufferName);
    return true;
  }
  std::vector<std::string> names;
};

// Runs `action` and returns the message of the OutOfMemory it throws, or a
// text saying that it threw none.
template <typename Action>
std::string OutOfMemoryMessage(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const genome::OutOfMemory& error) {
    std::ostringstream message;
    error.WriteMessage(message);
    return message.str();
  }
  return "(no OutOfMemory thrown)";
}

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

}  // namespace gep::population_builder
