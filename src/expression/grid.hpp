#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "genome/buffer.hpp"
#include "genome/functions.hpp"
#include "genome/parameters.hpp"

namespace gep::expression {

// Cells of each layer of the grids of the whole population (pParseTree,
// pParseTreeNumerica): 4410 by default. One gene's grid has h + 1 rows of
// tail-length cells, 7 rows of 7 by default: a tree of h functions has at most
// h + 1 levels, and no level holds more symbols than the tail has.
std::size_t ParseTreeCellCount(const genome::RunParameters& params);

// Indexed by the byte rather than searched: translation looks up every symbol it reads.
constexpr std::array<std::uint8_t, 256> MakeArityTable() {
  std::array<std::uint8_t, 256> arities{};
  for (const genome::FunctionRow& function : genome::kFunctions) {
    arities[static_cast<unsigned char>(function.symbol)] =
        static_cast<std::uint8_t>(function.arity);
  }
  return arities;
}

inline constexpr std::array<std::uint8_t, 256> kArities = MakeArityTable();

// How many arguments the function written as `symbol` takes; 0 for terminals
// and for characters outside the vocabulary.
inline int Arity(char symbol) { return kArities[static_cast<unsigned char>(symbol)]; }

// What translation hands to evaluation: the symbols of every gene of the
// population, gene g of chromosome i at index i * genes + g, each zero-padded
// to a whole number of 16-byte blocks (its key). A tree, read in level order,
// is the beginning of its gene: the root, then row 1, row 2 and so on, each row
// left to right, and the arguments of the function at position p are the next
// one or two positions after the arguments of every function before p. With
// random constants a gene's symbols end with its domain, and its constants
// follow them in the key, from the first whole word on. So a gene's value at
// every fitness case follows from its key.
class GeneKeys {
 public:
  static constexpr std::size_t kKeyBlock = 16;

  // Sizes the keys for `chromosomeCount` chromosomes of `genesPerChromosome`
  // genes of `geneLength` symbols, of which the first `expressedLength` can
  // hold the tree, and `constantCount` constants each; storage is kept when
  // the sizes do not change, so a run sizes it once.
  void Prepare(std::size_t chromosomeCount, std::size_t genesPerChromosome, std::size_t geneLength,
               std::size_t expressedLength, std::size_t constantCount);
  void Prepare(std::size_t chromosomeCount, std::size_t genesPerChromosome,
               std::size_t geneLength) {
    Prepare(chromosomeCount, genesPerChromosome, geneLength, geneLength, 0);
  }

  std::size_t chromosomeCount() const { return chromosomeCount_; }
  std::size_t genesPerChromosome() const { return genesPerChromosome_; }
  std::size_t geneCount() const { return chromosomeCount_ * genesPerChromosome_; }
  std::size_t geneLength() const { return geneLength_; }
  std::size_t expressedLength() const { return expressedLength_; }
  std::size_t constantCount() const { return constantCount_; }
  // Where a key's constants begin: the gene length rounded up to a whole word.
  std::size_t constantsOffset() const { return (geneLength_ + 7) / 8 * 8; }
  // Bytes of each key: the symbols and constants rounded up to whole 16-byte blocks.
  std::size_t keyBytes() const { return keyBytes_; }
  const char* Key(std::size_t gene) const { return keys_.data() + gene * keyBytes_; }
  char* Key(std::size_t gene) { return keys_.data() + gene * keyBytes_; }

 private:
  std::vector<char> keys_;
  std::size_t chromosomeCount_ = 0;
  std::size_t genesPerChromosome_ = 0;
  std::size_t geneLength_ = 0;
  std::size_t expressedLength_ = 0;
  std::size_t constantCount_ = 0;
  std::size_t keyBytes_ = 0;
};

// Takes every gene of the population for evaluation, with its constants
// (params.constantCount a gene, laid out gene by gene; empty without them), and
// creates the value layer of the grids (pParseTreeNumerica), which evaluation
// releases. Evaluation reads each tree from its gene's symbols, so neither
// layer of the grids is filled.
genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols,
                                            const genome::RunParameters& params, GeneKeys& geneKeys,
                                            std::span<const double> constants = {});

}  // namespace gep::expression
