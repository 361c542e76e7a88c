/*
 * Evaluates binary-function gene trees over blocks of rows as a reference to compare timings
 * against. Each gene's level-order symbols are read once into its function nodes, last first, and
 * each block then walks every chromosome and gene, applying nodes into a scratch buffer indexed by
 * symbol position and copying the root's values into a per-gene buffer. Terminals are read in
 * place from their input column. A rejected node marks its chromosome not viable, which skips that
 * chromosome's remaining genes in this block and in every later one.
 */
#include "yardstick/block_interpreter.hpp"

#include <algorithm>
#include <cstdint>

namespace gep::bench {

namespace {

// A function of a tree: its symbol, its position and that of its first argument.
struct Node {
  char symbol;
  std::uint32_t position;
  std::uint32_t firstArgument;
};

bool IsFunction(char symbol) {
  return symbol == '+' || symbol == '-' || symbol == '*' || symbol == '/';
}

// The functions of the gene's level-order tree, last first.
void ReadTree(std::string_view gene, std::vector<Node>& nodes) {
  nodes.clear();
  std::uint32_t needed = 1;
  // needed counts the positions the tree reaches; each function adds two arguments, so "+a*bc"
  // grows needed from 1 to 3 to 5 and yields '+' at 0 with arguments at 1 and 2, '*' at 2 with
  // arguments at 3 and 4.
  for (std::uint32_t position = 0; position < needed; ++position) {
    if (IsFunction(gene[position])) {
      nodes.push_back({gene[position], position, needed});
      needed += 2;
    }
  }
  // In level order a function's arguments lie at higher positions, so walking from the last
  // function to the first computes every argument before its user.
  std::reverse(nodes.begin(), nodes.end());
}

// Applies one function to a block; true when no row is rejected.
bool ApplyNode(char symbol, const double* x, const double* y, double* out, std::size_t rows,
               double limit) {
  unsigned rejected = 0;
  switch (symbol) {
    case '+':
      for (std::size_t k = 0; k < rows; ++k) out[k] = x[k] + y[k];
      break;
    case '-':
      for (std::size_t k = 0; k < rows; ++k) out[k] = x[k] - y[k];
      break;
    case '*':
      for (std::size_t k = 0; k < rows; ++k) out[k] = x[k] * y[k];
      break;
    case '/':
      for (std::size_t k = 0; k < rows; ++k) {
        out[k] = x[k] / y[k];
        // y != y holds only for NaN; OR-ing without a branch keeps the loop free of early exits.
        rejected |= static_cast<unsigned>((y[k] == 0.0) | (y[k] != y[k]));
      }
      break;
    // Any other symbol rejects the chromosome.
    default: return false;
  }
  for (std::size_t k = 0; k < rows; ++k) {
    rejected |= static_cast<unsigned>((out[k] == limit) | (out[k] != out[k]));
  }
  return rejected == 0;
}

}  // namespace

std::size_t EvaluateInBlocks(std::string_view symbols, std::size_t genes, std::size_t geneLength,
                             const InterpreterData& data, std::size_t blockRows,
                             std::vector<bool>& viable) {
  const std::size_t chromosomes = symbols.size() / (genes * geneLength);
  std::vector<std::vector<Node>> trees(chromosomes * genes);
  for (std::size_t gene = 0; gene < trees.size(); ++gene) {
    ReadTree(symbols.substr(gene * geneLength, geneLength), trees[gene]);
  }
  viable.assign(chromosomes, true);
  // The node values of one tree at one block, and the gene values of a block.
  std::vector<double> nodeValues(geneLength * blockRows);
  std::vector<double> geneValues(chromosomes * genes * blockRows);
  std::size_t evaluations = 0;
  for (std::size_t first = 0; first < data.cases; first += blockRows) {
    // The last block may be short: 1000 cases at 256 rows give blocks of 256, 256, 256 and 232.
    const std::size_t rows = std::min(blockRows, data.cases - first);
    const auto valuesAt = [&](std::string_view gene, std::size_t position) -> const double* {
      // A symbol found among the terminals points into its input column at this block's first row;
      // anything else points to that position's scratch values.
      const std::size_t column = data.terminals.find(gene[position]);
      return column != std::string_view::npos ? data.inputs + column * data.cases + first
                                              : nodeValues.data() + position * blockRows;
    };
    for (std::size_t chromosome = 0; chromosome < chromosomes; ++chromosome) {
      for (std::size_t gene = 0; gene < genes && viable[chromosome]; ++gene) {
        const std::size_t index = chromosome * genes + gene;
        const std::string_view symbolsOfGene = symbols.substr(index * geneLength, geneLength);
        for (const Node& node : trees[index]) {
          // Counted before applying, so the rows of a rejected node count too.
          evaluations += rows;
          if (!ApplyNode(node.symbol, valuesAt(symbolsOfGene, node.firstArgument),
                         valuesAt(symbolsOfGene, node.firstArgument + 1),
                         nodeValues.data() + node.position * blockRows, rows, data.overflowLimit)) {
            viable[chromosome] = false;
            break;
          }
        }
        if (viable[chromosome]) {
          // Position 0 is the root, so a gene that is a single terminal copies its input column
          // directly.
          std::copy_n(valuesAt(symbolsOfGene, 0), rows, geneValues.data() + index * blockRows);
        }
      }
    }
  }
  return evaluations;
}

}  // namespace gep::bench
