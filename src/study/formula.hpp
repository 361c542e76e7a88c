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

}  // namespace gep::study
