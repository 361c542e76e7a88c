#pragma once

#include <string>
#include <string_view>

#include "genome/symbol_text.hpp"

namespace gep::study {

// The expression that a gene's symbols read in level order, in infix with
// only the parentheses that precedence and left-to-right grouping require,
// for example "a*a+a/(a-a)". Symbols after the tree closes are ignored.
// Terminals are written by `names`: their columns' names, or their symbols.
std::string GeneFormula(std::string_view geneSymbols, genome::TerminalNames names = {});

// The chromosome's genes, each as GeneFormula, joined by the linking function
// with a space either side. Linked by addition, a gene is parenthesised when
// it is a sum or difference, so "(a+a) + a*a + a"; by any other function,
// whenever it is an operation, so "(a+b) * b * (a*a)", read from the left
// as the genes are linked: ((g0 * g1) * g2).
std::string ChromosomeFormula(std::string_view chromosomeSymbols, int geneLength = 13,
                              char linkingFunction = '+', genome::TerminalNames names = {});

// What a formula reduces to when its genes are linked and like terms collected.
enum class SimplifiedKind {
  kPolynomial,     // "a^4 + a^3 + a^2 + a", "3/2*a^2 - 1", "a*b - b^2", "0"
  kRational,       // a quotient of polynomials in lowest terms: "(a^2 + 1)/(2*a)"
  kDividesByZero,  // some divisor is identically zero: no value anywhere
  kNotRational,    // uses % or ^ outside a call, or a terminal that is not a letter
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
// Terminals are written, and ordered, by their `names`.
SimplifiedFormula SimplifyChromosome(std::string_view chromosomeSymbols, int geneLength = 13,
                                     char linkingFunction = '+', genome::TerminalNames names = {});

}  // namespace gep::study
