// Feeds arbitrary experiments, chromosomes and fitness cases through the planned
// evaluation and fitness and through the reference grid walk and case-by-case
// fitness, and stops at the first difference in a mark, in a bit of a viable
// chromosome's values, or in a bit of a fitness.
//
// Input: seven bytes choose the experiment (head length 1 to 10, 1 to 4 genes,
// 1 to 3 terminals, 1 to 16 cases, functions of one argument only, of up to
// two, or all of them, with the tail their largest arity needs, a population
// of 1 to 8, and the linking function; then random constants: none, or 1 to
// 10 a gene with a domain of the tail's length or of 1 to 11 positions); then
// every input of every case as a raw double (NaN, infinities and subnormals
// included), the targets likewise, the constants likewise, and one byte per
// symbol, gene by gene and chromosome by chromosome (`?` joins the terminals
// with constants, and a domain position takes an index). Missing bytes read as
// zero.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/resolve.hpp"
#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/fitness_case.hpp"
#include "genome/functions.hpp"
#include "selection/fitness.hpp"
#include "support/reference_fitness.hpp"
#include "support/reference_grid.hpp"

namespace {

using namespace gep;

// Every function of the table, so that a new one is covered as soon as it has a row.
constexpr std::string_view kFunctions = genome::kFunctionVocabulary;
constexpr genome::detail::SymbolList kOneArgument = genome::detail::ListSymbols(1);
constexpr std::string_view kOneArgumentFunctions{kOneArgument.symbols.data(), kOneArgument.count};
constexpr std::string_view kTerminals = "abc";

// The functions of one or two arguments: genes whose tails are h + 1 long.
std::string FunctionsOfUpToTwoArguments() {
  std::string functions;
  for (const genome::FunctionRow& row : genome::kFunctions) {
    if (row.arity <= 2) functions += row.symbol;
  }
  return functions;
}

// The function set an input's byte chooses: one argument for a fifth of the
// values, up to two arguments for another fifth, every function otherwise.
std::string ChooseFunctions(std::uint8_t byte) {
  switch (byte % 5) {
    case 0: return std::string(kOneArgumentFunctions);
    case 1: return FunctionsOfUpToTwoArguments();
    default: return std::string(kFunctions);
  }
}
constexpr std::string_view kLinkingFunctions = genome::kTwoArgumentFunctions;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return position_ < size_ ? data_[position_++] : 0; }
  double NextDouble() {
    std::array<std::uint8_t, sizeof(double)> bytes{};
    for (std::uint8_t& byte : bytes) byte = Next();
    return std::bit_cast<double>(bytes);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

[[noreturn]] void Differ(std::size_t chromosome, const char* what) {
  std::fprintf(stderr, "chromosome %zu: %s differs from the reference\n", chromosome, what);
  std::abort();
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void Compare(const expression::Evaluation& expected, const expression::Evaluation& actual) {
  const std::size_t valuesPerChromosome = expected.geneCount * expected.caseCount;
  for (std::size_t i = 0; i < expected.marks.size(); ++i) {
    if (actual.marks[i] != expected.marks[i]) Differ(i, "the mark");
    if (expected.marks[i] != expression::kViable) continue;
    for (std::size_t entry = 0; entry < valuesPerChromosome; ++entry) {
      const std::size_t index = i * valuesPerChromosome + entry;
      if (!SameBits(actual.geneValues[index], expected.geneValues[index])) {
        Differ(i, "a gene value");
      }
    }
  }
}

expression::Evaluation Copy(const expression::Evaluation& evaluation) {
  genome::HeapAllocation heap;
  expression::Evaluation copy{
      genome::CreateBuffer<double>(heap, evaluation.geneValues.size(), "pResultadosModelo"),
      genome::CreateBuffer<char>(heap, evaluation.marks.size(), "pResultadosSimbolicos"),
      evaluation.geneCount, evaluation.caseCount};
  std::ranges::copy(evaluation.geneValues.span(), copy.geneValues.span().begin());
  std::ranges::copy(evaluation.marks.span(), copy.marks.span().begin());
  return copy;
}

void CompareFitness(const selection::FitnessResult& expected,
                    const selection::FitnessResult& actual) {
  for (std::size_t i = 0; i < expected.fitnesses.size(); ++i) {
    if (!SameBits(actual.fitnesses[i], expected.fitnesses[i])) Differ(i, "the fitness");
  }
  if (actual.bestIndex != expected.bestIndex ||
      !SameBits(actual.averageFitness, expected.averageFitness)) {
    Differ(static_cast<std::size_t>(expected.bestIndex), "the best or the average");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  // The program's own parameters, with the sizes this input chooses.
  genome::RunParameters params = experiment::ResolveRunParameters(experiment::Experiment{});
  params.headLength = input.Next() % 10 + 1;
  params.geneCount = input.Next() % 4 + 1;
  const std::size_t terminalCount = input.Next() % 3 + 1;
  const std::size_t caseCount = input.Next() % 16 + 1;
  const std::string functions = ChooseFunctions(input.Next());
  const std::uint8_t last = input.Next();
  params.populationSize = last % 8 + 1;
  params.linkingFunction = kLinkingFunctions[(last / 8) % kLinkingFunctions.size()];
  params.tailLength = static_cast<int>(genome::TailLength(params.headLength, functions));
  const std::uint8_t constantChoice = input.Next();
  params.constantCount = constantChoice % 11;
  const int domainChoice = constantChoice / 11 % 12;
  params.domainLength = params.constantCount == 0 ? 0
                        : domainChoice == 0       ? params.tailLength
                                                  : domainChoice;
  params.geneLength = params.headLength + params.tailLength + params.domainLength;
  params.chromosomeLength = params.geneCount * params.geneLength;

  genome::CaseTable cases;
  cases.terminals = std::string(kTerminals.substr(0, terminalCount));
  for (std::size_t i = 0; i < terminalCount * caseCount; ++i)
    cases.inputs.push_back(input.NextDouble());
  for (std::size_t k = 0; k < caseCount; ++k) cases.targets.push_back(input.NextDouble());
  std::vector<double> constants;
  for (int i = 0; i < params.populationSize * params.geneCount * params.constantCount; ++i) {
    constants.push_back(input.NextDouble());
  }

  const std::string leaves = cases.terminals + (params.constantCount > 0 ? "?" : "");
  const std::string heads = functions + leaves;
  const std::string indices =
      std::string("0123456789").substr(0, static_cast<std::size_t>(params.constantCount));
  std::string symbols;
  std::vector<std::int32_t> codes;
  for (int gene = 0; gene < params.populationSize * params.geneCount; ++gene) {
    for (int position = 0; position < params.geneLength; ++position) {
      const std::string_view choices = position < params.headLength ? std::string_view(heads)
                                       : position < params.expressedLength()
                                           ? std::string_view(leaves)
                                           : std::string_view(indices);
      symbols += choices[input.Next() % choices.size()];
      codes.push_back(symbols.back());
    }
  }

  genome::HeapAllocation heap;
  const double limit = genome::ComputeOverflowLimit();
  std::vector<char> parseTree(expression::ParseTreeCellCount(params));
  expression::Evaluation expected = test_support::reference::EvaluateParseTrees(
      heap, parseTree,
      test_support::reference::TranslateToParseTree(heap, symbols, codes, parseTree, params,
                                                    constants),
      cases, params, limit);
  expression::GeneKeys geneKeys;
  auto cache = std::make_unique<expression::GeneValueCache>();
  // The second pass finds every tree in the cache.
  for (int pass = 0; pass < 2; ++pass) {
    expression::Evaluation actual = expression::EvaluateParseTrees(
        heap, expression::TranslateToParseTree(heap, symbols, params, geneKeys, constants),
        geneKeys, cases, limit, *cache);
    Compare(expected, actual);
    if (pass == 1) {
      const selection::FitnessResult fast =
          selection::ComputeFitness(heap, std::move(actual), cases, params, limit);
      const selection::FitnessResult literal =
          test_support::reference::ComputeFitness(heap, Copy(expected), cases, params, limit);
      CompareFitness(literal, fast);
    }
  }
  return 0;
}
