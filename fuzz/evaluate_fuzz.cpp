// Feeds arbitrary chromosomes over the whole vocabulary and arbitrary values of
// `a` through the planned evaluation and the reference grid walk, and stops at
// the first difference in a mark or in a bit of a viable chromosome's values.
//
// Input: 80 bytes give the ten values of `a` as raw doubles (NaN, infinities and
// subnormals included); every following byte picks one head symbol, gene by gene
// and chromosome by chromosome. Missing bytes read as zero, which is `a`.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/population.hpp"
#include "support/reference_grid.hpp"

namespace {

using namespace gep;

constexpr std::string_view kVocabulary = "aQFTEL*/%P+-";
constexpr auto kHeadLength = static_cast<std::size_t>(genome::kHeadLength);
constexpr auto kGeneLength = static_cast<std::size_t>(genome::kGeneLength);

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return position_ < size_ ? data_[position_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

[[noreturn]] void Differ(std::size_t chromosome, const char* what) {
  std::fprintf(stderr, "chromosome %zu: %s differs from the reference\n", chromosome, what);
  std::abort();
}

void Compare(const expression::Evaluation& expected, const expression::Evaluation& actual) {
  for (std::size_t i = 0; i < genome::kPopulationSize; ++i) {
    if (actual.marks[i] != expected.marks[i]) Differ(i, "the mark");
    if (expected.marks[i] != expression::kViable) continue;
    for (std::size_t entry = 0; entry < genome::kGeneCount * expression::kCaseCount; ++entry) {
      const std::size_t index = i * genome::kGeneCount * expression::kCaseCount + entry;
      if (std::bit_cast<std::uint64_t>(actual.geneValues[index]) !=
          std::bit_cast<std::uint64_t>(expected.geneValues[index])) {
        Differ(i, "a gene value");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  genome::FitnessCases cases{};
  for (genome::FitnessCase& fitnessCase : cases) {
    std::array<std::uint8_t, sizeof(double)> bytes{};
    for (std::uint8_t& byte : bytes) byte = input.Next();
    fitnessCase.a = std::bit_cast<double>(bytes);
  }
  std::array<char, genome::kPopulationCodes> symbols{};
  std::array<std::int32_t, genome::kPopulationCodes> codes{};
  for (std::size_t gene = 0; gene < expression::kGridCount; ++gene) {
    for (std::size_t position = 0; position < kGeneLength; ++position) {
      const char symbol =
          position < kHeadLength ? kVocabulary[input.Next() % kVocabulary.size()] : 'a';
      symbols[gene * kGeneLength + position] = symbol;
      codes[gene * kGeneLength + position] = symbol;
    }
  }

  genome::HeapAllocation heap;
  const double limit = genome::ComputeOverflowLimit();
  std::array<char, expression::kParseTreeCells> parseTree{};
  const expression::Evaluation expected = reference::EvaluateParseTrees(
      heap, parseTree, reference::TranslateToParseTree(heap, symbols, codes, parseTree), cases,
      limit);
  expression::TreeShapes shapes;
  auto cache = std::make_unique<expression::GeneValueCache>();
  // The second pass finds every tree in the cache.
  for (int pass = 0; pass < 2; ++pass) {
    const expression::Evaluation actual = expression::EvaluateParseTrees(
        heap, expression::TranslateToParseTree(heap, symbols, shapes), shapes, cases, limit,
        *cache);
    Compare(expected, actual);
  }
  return 0;
}
