#include "study/formula.hpp"

#include <cstddef>
#include <vector>

#include "expression/grid.hpp"

namespace gep::study {

namespace {

// A node of a level-order tree: its symbol position and its first child's.
struct TreeNode {
  char symbol;
  std::size_t firstChild;
  int arity;
};

// Children of the k-th symbol start right after the children of every symbol
// before it, so one pass over the symbols links the whole tree.
std::vector<TreeNode> ReadLevelOrder(std::string_view symbols) {
  std::vector<TreeNode> nodes;
  std::size_t positionsRead = 1;
  for (std::size_t position = 0; position < positionsRead && position < symbols.size();
       ++position) {
    const int arity = expression::Arity(symbols[position]);
    nodes.push_back({symbols[position], positionsRead, arity});
    positionsRead += static_cast<std::size_t>(arity);
  }
  return nodes;
}

// Binding strength of an infix operator; 0 for everything that is not one.
int Precedence(char symbol) {
  switch (symbol) {
    case '+':
    case '-':
      return 1;
    case '*':
    case '/':
    case '%':
      return 2;
    case 'P':
      return 3;
    default:
      return 0;
  }
}

const char* CallName(char symbol) {
  switch (symbol) {
    case 'Q':
      return "sqrt";
    case 'F':
      return "floor";
    case 'T':
      return "ceil";
    case 'E':
      return "exp";
    case 'L':
      return "ln";
    default:
      return nullptr;
  }
}

std::string Render(const std::vector<TreeNode>& nodes, std::size_t index);

std::string Operand(const std::vector<TreeNode>& nodes, std::size_t index, char parent,
                    bool rightSide) {
  const int own = Precedence(nodes[index].symbol);
  const int outer = Precedence(parent);
  std::string text = Render(nodes, index);
  // A right operand of equal strength needs parentheses under an operator that
  // does not associate: a-(a-a), a/(a*a); powers group to the right instead.
  const bool needs = own != 0 && (own < outer || (own == outer && parent == 'P' && !rightSide) ||
                                  (own == outer && rightSide && parent != '+' && parent != '*' &&
                                   parent != 'P'));
  return needs ? "(" + text + ")" : text;
}

std::string Render(const std::vector<TreeNode>& nodes, std::size_t index) {
  const TreeNode& node = nodes[index];
  if (node.arity == 0) return std::string(1, node.symbol);
  if (node.arity == 1) {
    const char* name = CallName(node.symbol);
    return std::string(name != nullptr ? name : std::string(1, node.symbol)) + "(" +
           Render(nodes, node.firstChild) + ")";
  }
  const std::string op = node.symbol == 'P' ? "^" : std::string(1, node.symbol);
  return Operand(nodes, node.firstChild, node.symbol, false) + op +
         Operand(nodes, node.firstChild + 1, node.symbol, true);
}

}  // namespace

std::string GeneFormula(std::string_view geneSymbols) {
  const std::vector<TreeNode> nodes = ReadLevelOrder(geneSymbols);
  if (nodes.empty()) return {};
  return Render(nodes, 0);
}

std::string ChromosomeFormula(std::string_view chromosomeSymbols, int geneLength) {
  std::string formula;
  const auto length = static_cast<std::size_t>(geneLength);
  const bool severalGenes = chromosomeSymbols.size() > length;
  for (std::size_t start = 0; start + length <= chromosomeSymbols.size(); start += length) {
    std::string gene = GeneFormula(chromosomeSymbols.substr(start, length));
    // Sums and differences are bracketed so each gene stays readable as one term.
    if (severalGenes && Precedence(chromosomeSymbols[start]) == 1) gene = "(" + gene + ")";
    if (!formula.empty()) formula += " + ";
    formula += gene;
  }
  return formula;
}

}  // namespace gep::study
