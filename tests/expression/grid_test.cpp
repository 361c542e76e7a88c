#include "expression/grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/allocation.hpp"
#include "support/chromosomes.hpp"
#include "support/default_experiment.hpp"
#include "support/reference_grid.hpp"

namespace gep::expression {
namespace {

using test_support::Chromosome;
using test_support::LiteralPopulation;
using test_support::reference::GridLayout;
using test_support::reference::kEmptyCell;
using test_support::reference::MakeGridLayout;

const GridLayout kLayout = MakeGridLayout(test_support::DefaultParameters());
const std::size_t kParseTreeCells = ParseTreeCellCount(test_support::DefaultParameters());
const std::size_t kGridCount = kParseTreeCells / kLayout.cellsPerGrid();

std::size_t CellIndex(std::size_t chromosome, std::size_t gene, std::size_t row,
                      std::size_t column) {
  return kLayout.CellIndex(chromosome, gene, row, column);
}

// The rows of a grid, top down, up to the first empty row: "-", "a/", "a*", "aa".
using Rows = std::vector<std::string>;

// Both layers of the grids as the reference translation fills them; the
// planned evaluation is held to the evaluation of these grids.
struct Translation {
  std::vector<char> parseTree = std::vector<char>(kParseTreeCells);
  genome::Buffer<double> values;

  explicit Translation(const LiteralPopulation& population) {
    std::ranges::fill(parseTree, '?');
    Translate(population);
  }
  void Translate(const LiteralPopulation& population) {
    genome::HeapAllocation heap;
    values = test_support::reference::TranslateToParseTree(
        heap, population.symbols, population.codes, parseTree, test_support::DefaultParameters());
  }
  // The non-empty prefix of every row of a grid, up to the first empty row.
  Rows RowsOf(std::size_t chromosome, std::size_t gene) const {
    Rows rows;
    for (std::size_t row = 0; row < kLayout.rows; ++row) {
      std::string text;
      for (std::size_t column = 0; column < kLayout.columns; ++column) {
        text += parseTree[CellIndex(chromosome, gene, row, column)];
      }
      const std::size_t end = text.find(kEmptyCell);
      if (end == 0) break;
      rows.push_back(text.substr(0, end));
    }
    return rows;
  }
  // Every cell outside the given rows holds '#' in the symbol layer and 0.0 in the value layer.
  void ExpectEmptyOutside(std::size_t chromosome, std::size_t gene, const Rows& rows) const {
    for (std::size_t row = 0; row < kLayout.rows; ++row) {
      const std::size_t used = row < rows.size() ? rows[row].size() : 0;
      for (std::size_t column = used; column < kLayout.columns; ++column) {
        const std::size_t cell = CellIndex(chromosome, gene, row, column);
        EXPECT_EQ(parseTree[cell], kEmptyCell) << "row " << row << " column " << column;
        EXPECT_EQ(values[cell], 0.0) << "row " << row << " column " << column;
      }
    }
  }
  // The number of filled cells of every row.
  std::vector<int> RowLengths(std::size_t chromosome, std::size_t gene) const {
    std::vector<int> lengths;
    for (std::size_t row = 0; row < kLayout.rows; ++row) {
      const auto first =
          parseTree.begin() + static_cast<std::ptrdiff_t>(CellIndex(chromosome, gene, row, 0));
      lengths.push_back(static_cast<int>(
          std::count_if(first, first + static_cast<std::ptrdiff_t>(kLayout.columns),
                        [](char symbol) { return symbol != kEmptyCell; })));
    }
    return lengths;
  }
  int RowCount(std::size_t chromosome, std::size_t gene) const {
    return static_cast<int>(RowsOf(chromosome, gene).size());
  }
};

TEST(CellIndexTest, FollowsTheFlatLayout) {
  struct Case {
    std::size_t chromosome, gene, row, column, index;
  };
  constexpr Case kCases[] = {{0, 0, 0, 0, 0},    {0, 0, 0, 6, 6},     {0, 0, 1, 0, 7},
                             {0, 1, 0, 0, 49},   {0, 2, 0, 0, 98},    {1, 0, 0, 0, 147},
                             {2, 1, 3, 4, 368},  {29, 2, 6, 6, 4409}, {10, 0, 0, 0, 1470},
                             {29, 0, 0, 0, 4263}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << c.chromosome << "," << c.gene << "," << c.row << "," << c.column);
    EXPECT_EQ(CellIndex(c.chromosome, c.gene, c.row, c.column), c.index);
  }
}

// A gene's grid has h + 1 rows of tail-length cells: room for the deepest tree
// (a chain of h functions and its leaf) and for the widest level.
TEST(ParseTreeCellCountTest, SizesTheGridsFromTheExperiment) {
  struct Case {
    int population, genes, head, tail;
    std::size_t cells;
  };
  constexpr Case kCases[] = {
      {30, 3, 6, 7, 4410},       // the program's own: 90 grids of 7 x 7
      {1, 1, 1, 2, 4},           // the smallest two-argument gene
      {1, 1, 1, 1, 2},           // one-argument functions only: a column
      {500, 5, 10, 11, 302500},  // 2500 grids of 11 x 11
      {7, 2, 4, 1, 70},          // 14 grids of 5 x 1
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cells);
    genome::RunParameters params = test_support::DefaultParameters();
    params.populationSize = c.population;
    params.geneCount = c.genes;
    params.headLength = c.head;
    params.tailLength = c.tail;
    params.geneLength = c.head + c.tail;
    EXPECT_EQ(ParseTreeCellCount(params), c.cells);
    const GridLayout layout = MakeGridLayout(params);
    EXPECT_EQ(layout.rows, static_cast<std::size_t>(c.head + 1));
    EXPECT_EQ(layout.columns, static_cast<std::size_t>(c.tail));
  }
}

TEST(ArityTest, KnowsTheWholeVocabulary) {
  struct Case {
    char symbol;
    int arity;
  };
  constexpr Case kCases[] = {{'Q', 1}, {'F', 1}, {'T', 1}, {'E', 1}, {'L', 1}, {'*', 2},
                             {'/', 2}, {'%', 2}, {'P', 2}, {'+', 2}, {'-', 2}, {'a', 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(Arity(c.symbol), c.arity);
  }
}

// Each row takes as many symbols as the row above has arguments; a row of
// terminals ends the tree.
TEST(TranslateToParseTreeTest, ReadsGenesInLevelOrder) {
  struct Case {
    std::string_view head;
    Rows rows;
    std::vector<int> rowLengths;
  };
  const Case kCases[] = {
      // a - (a / (a * a)): 7 symbols read, the last six not.
      {"-a/a*a", {"-", "a/", "a*", "aa"}, {1, 2, 2, 2, 0, 0, 0}},
      // a to the 7th power: all 13 symbols.
      {"******", {"*", "**", "***a", "aaaaaa"}, {1, 2, 4, 6, 0, 0, 0}},
      // The deepest tree of the run's SymbolSet.
      {"**a***", {"*", "*a", "**", "*aaa", "aa"}, {1, 2, 2, 4, 2, 0, 0}},
      {"+aaaaa", {"+", "aa"}, {1, 2, 0, 0, 0, 0, 0}},
      {"aaaaaa", {"a"}, {1, 0, 0, 0, 0, 0, 0}},
      {"a*****", {"a"}, {1, 0, 0, 0, 0, 0, 0}},  // the rest of the gene is not read
      // Functions outside the run's SymbolSet are recognised with their arity.
      {"QF*aaa", {"Q", "F", "*", "aa"}, {1, 1, 1, 2, 0, 0, 0}},
      {"P%Laaa", {"P", "%L", "aaa"}, {1, 2, 3, 0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.head);
    LiteralPopulation population;
    population.Set(4, Chromosome(c.head, "aaaaaa", "aaaaaa"));
    const Translation translation(population);
    EXPECT_EQ(translation.RowsOf(4, 0), c.rows);
    translation.ExpectEmptyOutside(4, 0, c.rows);
    EXPECT_EQ(translation.RowLengths(4, 0), c.rowLengths);
    EXPECT_EQ(translation.RowCount(4, 0), static_cast<int>(c.rows.size()));
  }
}

TEST(TranslateToParseTreeTest, ValueLayerHoldsTheSymbolCodes) {
  LiteralPopulation population;
  population.Set(0, Chromosome("+aaaaa", "aaaaaa", "aaaaaa"));
  population.Set(7, Chromosome("-a/a*a", "aaaaaa", "aaaaaa"));
  const Translation translation(population);

  EXPECT_EQ(translation.values[CellIndex(0, 0, 0, 0)], 2.0);
  EXPECT_EQ(translation.values[CellIndex(0, 0, 1, 0)], 5.0);
  EXPECT_EQ(translation.values[CellIndex(0, 0, 1, 1)], 5.0);
  translation.ExpectEmptyOutside(0, 0, {"+", "aa"});

  struct Cell {
    std::size_t row, column;
    double code;
  };
  constexpr Cell kCells[] = {{0, 0, 3.0}, {1, 0, 5.0}, {1, 1, 4.0}, {2, 0, 5.0},
                             {2, 1, 1.0}, {3, 0, 5.0}, {3, 1, 5.0}};
  for (const Cell& cell : kCells) {
    SCOPED_TRACE(testing::Message() << cell.row << "," << cell.column);
    EXPECT_EQ(translation.values[CellIndex(7, 0, cell.row, cell.column)], cell.code);
  }
}

// The value of a cell comes from the code buffer, not from its symbol.
TEST(TranslateToParseTreeTest, ValuesAreReadFromTheCodeBuffer) {
  LiteralPopulation population;
  population.Set(2, Chromosome("+aaaaa", "aaaaaa", "aaaaaa"));
  population.codes[2 * genome::kRowLength + 0] = 9;
  population.codes[2 * genome::kRowLength + 2] = 11;
  const Translation translation(population);
  EXPECT_EQ(translation.RowsOf(2, 0), (Rows{"+", "aa"}));
  EXPECT_EQ(translation.values[CellIndex(2, 0, 0, 0)], 9.0);
  EXPECT_EQ(translation.values[CellIndex(2, 0, 1, 0)], 5.0);
  EXPECT_EQ(translation.values[CellIndex(2, 0, 1, 1)], 11.0);
}

// Genes 1 and 2 are read from positions 13 to 25 and 26 to 38, each into its
// own grid from row 0, whatever the tree of the gene before them.
TEST(TranslateToParseTreeTest, EveryGeneHasItsOwnGrid) {
  LiteralPopulation population;
  population.Set(17, Chromosome("aaaaaa", "-a/a*a", "**a***"));
  population.Set(18, Chromosome("******", "a+++++", "+aaaaa"));
  const Translation translation(population);

  EXPECT_EQ(translation.RowsOf(17, 0), (Rows{"a"}));
  EXPECT_EQ(translation.RowsOf(17, 1), (Rows{"-", "a/", "a*", "aa"}));
  EXPECT_EQ(translation.RowsOf(17, 2), (Rows{"*", "*a", "**", "*aaa", "aa"}));
  EXPECT_EQ(translation.RowsOf(18, 0), (Rows{"*", "**", "***a", "aaaaaa"}));
  EXPECT_EQ(translation.RowsOf(18, 1), (Rows{"a"}));
  EXPECT_EQ(translation.RowsOf(18, 2), (Rows{"+", "aa"}));
  translation.ExpectEmptyOutside(17, 0, {"a"});
  translation.ExpectEmptyOutside(18, 1, {"a"});
  EXPECT_EQ(translation.values[CellIndex(17, 1, 0, 0)], 3.0);
  EXPECT_EQ(translation.values[CellIndex(17, 2, 0, 0)], 1.0);
  EXPECT_EQ(translation.values[CellIndex(18, 2, 0, 0)], 2.0);
  EXPECT_EQ(translation.RowCount(17, 0), 1);
  EXPECT_EQ(translation.RowCount(17, 2), 5);
  // The neighbours keep the filler, one `a` per grid.
  for (const std::size_t chromosome : {16U, 19U}) {
    for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
      SCOPED_TRACE(testing::Message() << chromosome << "," << gene);
      EXPECT_EQ(translation.RowsOf(chromosome, gene), (Rows{"a"}));
    }
  }
}

TEST(TranslateToParseTreeTest, EveryChromosomeAndGeneIsTranslated) {
  LiteralPopulation population;
  for (std::size_t i = 0; i < test_support::kChromosomeCount; ++i) {
    population.Set(i, Chromosome("+aaaaa", "*aaaaa", "-aaaaa"));
  }
  const Translation translation(population);
  constexpr std::string_view kRoots = "+*-";
  for (std::size_t i = 0; i < test_support::kChromosomeCount; ++i) {
    for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
      SCOPED_TRACE(testing::Message() << i << "," << gene);
      EXPECT_EQ(translation.RowsOf(i, gene), (Rows{std::string(1, kRoots[gene]), "aa"}));
      translation.ExpectEmptyOutside(i, gene, {"x", "xx"});
    }
  }
}

// Nothing of the previous generation's grids survives.
TEST(TranslateToParseTreeTest, ClearsCellsThatReceiveNoSymbol) {
  LiteralPopulation before;
  before.Set(5, Chromosome("******", "**a***", "-a/a*a"));
  Translation translation(before);
  ASSERT_EQ(translation.RowsOf(5, 0).size(), 4U);

  LiteralPopulation after;
  after.Set(5, Chromosome("a*****", "+aaaaa", "aaaaaa"));
  translation.Translate(after);
  EXPECT_EQ(translation.RowsOf(5, 0), (Rows{"a"}));
  EXPECT_EQ(translation.RowsOf(5, 1), (Rows{"+", "aa"}));
  EXPECT_EQ(translation.RowsOf(5, 2), (Rows{"a"}));
  translation.ExpectEmptyOutside(5, 0, {"a"});
  translation.ExpectEmptyOutside(5, 1, {"+", "aa"});
  translation.ExpectEmptyOutside(5, 2, {"a"});
  EXPECT_EQ(translation.RowLengths(5, 0), (std::vector<int>{1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(translation.RowLengths(5, 1), (std::vector<int>{1, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(translation.RowCount(5, 2), 1);
}

TEST(TranslateToParseTreeTest, FirstTranslationClearsWhateverTheLayerHeld) {
  LiteralPopulation population;
  const Translation translation(population);  // symbol layer was '?' everywhere
  EXPECT_EQ(std::ranges::count(translation.parseTree, '?'), 0);
  EXPECT_EQ(std::ranges::count(translation.parseTree, 'a'),
            static_cast<std::ptrdiff_t>(kGridCount));
  EXPECT_EQ(std::ranges::count(translation.parseTree, kEmptyCell),
            static_cast<std::ptrdiff_t>(kParseTreeCells - kGridCount));
  EXPECT_EQ(translation.values.size(), kParseTreeCells);
}

// Every gene goes to evaluation whole, gene g of chromosome i at 3i + g; only
// the value layer is created.
TEST(TranslateToParseTreeTest, TakesEveryGene) {
  LiteralPopulation population;
  population.Set(0, Chromosome("+aaaaa", "a*****", "-a/a*a"));
  population.Set(29, Chromosome("**a***", "aaaaaa", "P%Laaa"));
  GeneKeys geneKeys;
  test_support::RecordingAllocation recording;
  // Whatever the last translation left is overwritten.
  TranslateToParseTree(recording, LiteralPopulation().symbols, test_support::DefaultParameters(),
                       geneKeys);
  std::fill_n(geneKeys.Key(1), geneKeys.keyBytes(), '?');
  recording.names.clear();
  const auto values = TranslateToParseTree(recording, population.symbols,
                                           test_support::DefaultParameters(), geneKeys);
  EXPECT_EQ(recording.names, (std::vector<std::string>{"pParseTreeNumerica"}));
  EXPECT_EQ(values.size(), kParseTreeCells);
  ASSERT_EQ(geneKeys.keyBytes(), 16U);
  // Each key is the gene, zero-padded.
  const auto text = [&](std::size_t grid) {
    EXPECT_EQ(geneKeys.Key(grid)[13], '\0');
    EXPECT_EQ(geneKeys.Key(grid)[15], '\0');
    return std::string(geneKeys.Key(grid));
  };
  EXPECT_EQ(text(0), test_support::Gene("+aaaaa"));
  EXPECT_EQ(text(1), test_support::Gene("a*****"));
  EXPECT_EQ(text(2), test_support::Gene("-a/a*a"));
  EXPECT_EQ(text(3), test_support::Gene("aaaaaa"));
  EXPECT_EQ(text(87), test_support::Gene("**a***"));
  EXPECT_EQ(text(89), test_support::Gene("P%Laaa"));
}

}  // namespace
}  // namespace gep::expression
