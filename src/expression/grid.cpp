#include "expression/grid.hpp"

#include <algorithm>
#include <bit>
#include <cassert>

namespace gep::expression {

namespace {

// A table rather than a switch: translation looks up every symbol it reads.
constexpr std::array<std::uint8_t, 256> MakeArityTable() {
  std::array<std::uint8_t, 256> arities{};
  for (const char symbol : {'Q', 'F', 'T', 'E', 'L'})
    arities[static_cast<unsigned char>(symbol)] = 1;
  for (const char symbol : {'*', '/', '%', 'P', '+', '-'})
    arities[static_cast<unsigned char>(symbol)] = 2;
  return arities;
}

constexpr std::array<std::uint8_t, 256> kArities = MakeArityTable();

struct GeneSource {
  std::span<const char> symbols;
  std::span<const std::int32_t> codes;
  std::size_t firstPosition;
};

struct GridTarget {
  std::span<char> symbols;
  std::span<double> values;
  std::span<std::uint8_t, kGridRows> rowLengths;
};

// Each row takes as many symbols as the row above has arguments; a row of
// terminals only closes the tree and leaves the rest of the gene unread.
std::uint8_t ReadGene(const GeneSource& gene, const GridTarget& grid, TreeKey& key) {
  key = {};
  std::size_t position = gene.firstPosition;
  std::size_t rowSymbols = 1;
  std::size_t row = 0;
  for (;;) {
    assert(row < kGridRows && rowSymbols <= kGridColumns);
    std::size_t argumentCount = 0;
    for (std::size_t column = 0; column < rowSymbols; ++column, ++position) {
      const char symbol = gene.symbols[position];
      grid.symbols[row * kGridColumns + column] = symbol;
      assert(position - gene.firstPosition < key.size());
      key[position - gene.firstPosition] = symbol;
      grid.values[row * kGridColumns + column] = static_cast<double>(gene.codes[position]);
      argumentCount += static_cast<std::size_t>(Arity(symbol));
    }
    grid.rowLengths[row] = static_cast<std::uint8_t>(rowSymbols);
    ++row;
    if (argumentCount == 0) return static_cast<std::uint8_t>(row);
    rowSymbols = argumentCount;
  }
}

// Walks the rows pairwise from the bottom as evaluation does: each function of
// the parent row, skipping terminal parents, takes the next one or two cells
// of the child row.
void PlanGrid(std::span<const char> symbols, std::span<const std::uint8_t, kGridRows> rowLengths,
              std::size_t rowCount, GridPlan& plan) {
  plan.stepCount = 0;
  plan.terminalCount = 0;
  for (std::size_t row = rowCount; row-- > 1;) {
    const std::size_t parentRow = (row - 1) * kGridColumns;
    const std::size_t childRow = row * kGridColumns;
    std::size_t parent = 0;
    for (std::size_t child = 0; child < rowLengths[row];) {
      while (parent < rowLengths[row - 1] && symbols[parentRow + parent] == 'a') ++parent;
      if (parent == rowLengths[row - 1]) break;
      const char function = symbols[parentRow + parent];
      const auto arity = static_cast<std::uint8_t>(Arity(function));
      assert(plan.stepCount < kMaxTreeSymbols);
      plan.steps[plan.stepCount++] =
          GridStep{function, arity, static_cast<std::uint8_t>(parentRow + parent),
                   static_cast<std::uint8_t>(childRow + child)};
      ++parent;
      child += arity;
    }
  }
  for (std::size_t row = 0; row < rowCount; ++row) {
    for (std::size_t column = 0; column < rowLengths[row]; ++column) {
      const std::size_t cell = row * kGridColumns + column;
      assert(plan.terminalCount < kMaxTreeSymbols || symbols[cell] != 'a');
      if (symbols[cell] == 'a')
        plan.terminalCells[plan.terminalCount++] = static_cast<std::uint8_t>(cell);
    }
  }
}

// Remembers the first grid of every tree, in a small open-addressing table of
// grid indices keyed by the tree's symbols.
class FirstTreeTable {
 public:
  FirstTreeTable() { slots_.fill(kFree); }

  // The first grid seen with `key`; `grid` itself when the key is new.
  std::uint8_t FindOrAdd(const TreeKey& key, std::uint8_t grid, const TreeShapes& shapes) {
    const auto words = std::bit_cast<std::array<std::uint64_t, 2>>(key);
    const std::uint64_t hash =
        (words[0] * 0x9E3779B97F4A7C15ULL) ^ (words[1] * 0xC2B2AE3D27D4EB4FULL);
    std::size_t slot = static_cast<std::size_t>(hash >> 56) % kSlots;
    while (slots_[slot] != kFree && shapes.plans[slots_[slot]].key != key)
      slot = (slot + 1) % kSlots;
    if (slots_[slot] == kFree) slots_[slot] = grid;
    return slots_[slot];
  }

 private:
  static constexpr std::size_t kSlots = 256;
  static constexpr std::uint8_t kFree = 0xFF;
  static_assert(kGridCount < kFree && kGridCount < kSlots / 2);
  std::array<std::uint8_t, kSlots> slots_;
};

}  // namespace

int Arity(char symbol) { return kArities[static_cast<unsigned char>(symbol)]; }

genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols,
                                            std::span<const std::int32_t> codes,
                                            std::span<char> parseTree, TreeShapes& shapes) {
  assert(parseTree.size() == kParseTreeCells);
  auto values = genome::CreateBuffer<double>(allocation, kParseTreeCells, "pParseTreeNumerica");
  std::ranges::fill(parseTree, kEmptyCell);
  std::ranges::fill(values.span(), 0.0);
  shapes.rowLengths = {};
  constexpr auto kChromosomeLength = static_cast<std::size_t>(genome::kChromosomeLength);
  constexpr auto kGeneLength = static_cast<std::size_t>(genome::kGeneLength);
  FirstTreeTable firstTrees;
  for (std::size_t grid = 0; grid < kGridCount; ++grid) {
    const std::size_t chromosome = grid / genome::kGeneCount;
    const std::size_t gene = grid % genome::kGeneCount;
    const GeneSource source{symbols, codes, chromosome * kChromosomeLength + gene * kGeneLength};
    const GridTarget target{parseTree.subspan(grid * kGridCells, kGridCells),
                            values.span().subspan(grid * kGridCells, kGridCells),
                            shapes.rowLengths[grid]};
    GridPlan& plan = shapes.plans[grid];
    shapes.rowCounts[grid] = ReadGene(source, target, plan.key);
    const std::uint8_t sameTree =
        firstTrees.FindOrAdd(plan.key, static_cast<std::uint8_t>(grid), shapes);
    shapes.firstSameTree[grid] = sameTree;
    // A tree seen before has the same plan; only the first one is worked out.
    if (sameTree == grid) {
      PlanGrid(target.symbols, shapes.rowLengths[grid], shapes.rowCounts[grid], plan);
    } else {
      plan = shapes.plans[sameTree];
    }
  }
  return values;
}

}  // namespace gep::expression
