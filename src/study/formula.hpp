#pragma once

#include <string>
#include <string_view>

namespace gep::study {

// The expression that a gene's symbols read in level order, in infix with
// only the parentheses that precedence and left-to-right grouping require,
// for example "a*a+a/(a-a)". Symbols after the tree closes are ignored.
std::string GeneFormula(std::string_view geneSymbols);

// The chromosome's genes, each as GeneFormula, linked by addition: every gene
// is parenthesised when it is a sum or difference, so "(a+a) + a*a + a".
std::string ChromosomeFormula(std::string_view chromosomeSymbols, int geneLength = 13);

// What a formula reduces to when its genes are added up and like terms collected.
enum class SimplifiedKind {
  kPolynomial,      // "a^4 + a^3 + a^2 + a", "3/2*a^2 - 1", "0"
  kRational,        // a quotient of polynomials in lowest terms: "(a^2 + 1)/(2*a)"
  kDividesByZero,   // some divisor is identically zero: no value anywhere
  kNotRational,     // uses a function other than + - * /
};

struct SimplifiedFormula {
  SimplifiedKind kind = SimplifiedKind::kNotRational;
  std::string text;  // empty unless kPolynomial or kRational
};

// The chromosome's value as one polynomial in a with like terms collected,
// or as a quotient of two polynomials with no common factor when it is not a
// polynomial. The algebra is exact: a formula like a*a/a reduces to "a" even
// though it is evaluated in floating point.
SimplifiedFormula SimplifyChromosome(std::string_view chromosomeSymbols, int geneLength = 13);

}  // namespace gep::study
