#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "genome/symbol_text.hpp"

namespace gep::study {

// A gene's random constants as its formula reads them: the gene ends in a
// domain of `domainLength` digits, and the k-th `?` of its tree, in reading
// order, is values[digit k of the domain]. The default: no constants.
struct GeneConstants {
  int domainLength = 0;
  std::span<const double> values;
};

// A chromosome's random constants: every gene's domain is `domainLength`
// digits long, and `values` holds `perGene` constants of each gene, gene by
// gene. The default: no constants.
struct ChromosomeConstants {
  int domainLength = 0;
  int perGene = 0;
  std::span<const double> values;

  GeneConstants OfGene(std::size_t gene) const {
    const auto count = static_cast<std::size_t>(perGene);
    return {domainLength, values.empty() ? values : values.subspan(gene * count, count)};
  }
};

// A node of a gene's tree read in level order: its symbol, its arity (0 for a
// terminal) and the position of its first argument among the tree's nodes;
// for a `?`, the constant it reads.
struct TreeNode {
  char symbol;
  std::size_t firstChild;
  int arity;
  double constant = 0.0;
};

// The tree that a gene's symbols read in level order, the root first, with
// its constants in place; the symbols after the tree closes are not read.
std::vector<TreeNode> ReadGene(std::string_view geneSymbols, GeneConstants constants = {});

// A constant as a formula writes it: the shortest text that reads back to the
// same double, in parentheses when its sign is negative: "1.5", "(-0.25)",
// "1e+300", "(-0)".
std::string ConstantText(double value);

// The expression that a gene's symbols read in level order, in infix with
// only the parentheses that precedence and left-to-right grouping require,
// for example "a*a+a/(a-a)". Symbols after the tree closes are ignored.
// Terminals are written by `names`: their columns' names, or their symbols;
// each `?` as its constant (ConstantText).
std::string GeneFormula(std::string_view geneSymbols, genome::TerminalNames names = {},
                        GeneConstants constants = {});

// The chromosome's genes, each as GeneFormula, joined by the linking function
// with a space either side. Linked by addition, a gene is parenthesised when
// it is a sum or difference, so "(a+a) + a*a + a"; by any other function,
// whenever it is an operation, so "(a+b) * b * (a*a)", read from the left
// as the genes are linked: ((g0 * g1) * g2).
std::string ChromosomeFormula(std::string_view chromosomeSymbols, int geneLength = 13,
                              char linkingFunction = '+', genome::TerminalNames names = {},
                              ChromosomeConstants constants = {});

// What a formula reduces to when its genes are linked and like terms collected.
enum class SimplifiedKind {
  kPolynomial,     // "a^4 + a^3 + a^2 + a", "3/2*a^2 - 1", "a*b - b^2", "0"
  kRational,       // a quotient of polynomials in lowest terms: "(a^2 + 1)/(2*a)"
  kDividesByZero,  // some divisor is identically zero: no value anywhere
  kNotRational,    // uses % or ^ outside a call, a terminal that is not a letter, or a
                   // power past 2^31 - 1
  kTooLarge,       // its expansion passes the work simplification allows
};

struct SimplifiedFormula {
  SimplifiedKind kind = SimplifiedKind::kNotRational;
  std::string text;  // empty unless kPolynomial or kRational
};

// The chromosome's value, its genes linked by `linkingFunction`, as one
// polynomial in the terminals it reads and the calls it makes (other than
// sq, cube, inv and neg, which are algebra), with like terms collected,
// or as a quotient of two polynomials with no common factor when it is not a
// polynomial. Terms print from the highest total power down, and at equal
// power by the alphabet: "a^2 + a*b + b^2". The algebra is exact: a formula
// like a*a/a reduces to "a" even though it is evaluated in floating point.
// Terminals are written, and ordered, by their `names`. A constant is the
// exact rational its double is; with constants, a coefficient that is exactly
// a double is written in its shortest form ("0.75*a"), any other as a fraction.
SimplifiedFormula SimplifyChromosome(std::string_view chromosomeSymbols, int geneLength = 13,
                                     char linkingFunction = '+', genome::TerminalNames names = {},
                                     ChromosomeConstants constants = {});

}  // namespace gep::study
