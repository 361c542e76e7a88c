/*
 * Fits each gene of the population into its fixed-size key in GeneKeys and creates the unfilled
 * value layer of the grids. TranslateToParseTree first calls Prepare, which resizes and zero-fills
 * the key storage only when the run's sizes change. It then copies every gene's symbols, and its
 * constants when there are any, into its key. When a key is exactly one 16-byte block, symbols are
 * copied with masked two-word loads rather than byte by byte.
 */
#include "expression/grid.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace gep::expression {

namespace {

// Keeps the first `length` bytes of a 16-byte block, the bytes of a little-
// endian word being in memory order.
std::array<std::uint64_t, 2> BlockMask(std::size_t length) {
  std::array<std::uint64_t, 2> mask{};
  for (std::size_t word = 0; word < mask.size(); ++word) {
    // Bytes of this word that lie within the gene: for length 13, word 0 keeps 8 and word 1 keeps
    // 5.
    const std::size_t kept = length > 8 * word ? std::min<std::size_t>(length - 8 * word, 8) : 0;
    // A full word is handled apart because shifting a 64-bit one by 64 is undefined; for 5 bytes
    // the mask is (1 << 40) - 1.
    mask[word] = kept == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * kept)) - 1;
  }
  return mask;
}

// The program's genes, 13 symbols, fit one block: the copy is two word loads
// under a mask. A load of the block's full width would pass the population's
// end at the last genes, which are therefore copied by their length.
void CopyGeneKeys(std::span<const char> symbols, GeneKeys& geneKeys) {
  const std::size_t length = geneKeys.geneLength();
  const std::size_t keyBytes = geneKeys.keyBytes();
  const std::size_t geneCount = geneKeys.geneCount();
  std::size_t gene = 0;
  if (keyBytes == GeneKeys::kKeyBlock) {
    const std::array<std::uint64_t, 2> mask = BlockMask(length);
    // Gene g reads bytes g * length up to g * length + 16, so only genes whose load ends within
    // the symbols qualify: 10 genes of 13 give (130 - 16) / 13 + 1 = 9, and the last gene takes
    // the loop below.
    const std::size_t wholeLoads =
        symbols.size() < keyBytes ? 0 : (symbols.size() - keyBytes) / length + 1;
    const char* source = symbols.data();
    char* key = geneKeys.Key(0);
    for (; gene < std::min(wholeLoads, geneCount); ++gene, source += length, key += keyBytes) {
      std::array<std::uint64_t, 2> words;
      std::memcpy(words.data(), source, sizeof words);
      words[0] &= mask[0];
      words[1] &= mask[1];
      std::memcpy(key, words.data(), sizeof words);
    }
  }
  // Also covers every gene when keys span more than one block; the memset rewrites the padding,
  // which the masked path zeroes through the mask.
  for (; gene < geneCount; ++gene) {
    char* const key = geneKeys.Key(gene);
    std::memcpy(key, symbols.data() + gene * length, length);
    std::memset(key + length, 0, keyBytes - length);
  }
}

// With constants: each key is its gene's symbols, then its constants' bytes;
// every other byte stays zero from Prepare.
void CopyGeneKeysWithConstants(std::span<const char> symbols, std::span<const double> constants,
                               GeneKeys& geneKeys) {
  const std::size_t length = geneKeys.geneLength();
  const std::size_t constantCount = geneKeys.constantCount();
  // The bytes between the symbols and constantsOffset are never written here, so they keep the
  // zeros that Prepare's assign left.
  for (std::size_t gene = 0; gene < geneKeys.geneCount(); ++gene) {
    char* const key = geneKeys.Key(gene);
    std::memcpy(key, symbols.data() + gene * length, length);
    std::memcpy(key + geneKeys.constantsOffset(), constants.data() + gene * constantCount,
                constantCount * sizeof(double));
  }
}

}  // namespace

std::size_t ParseTreeCellCount(const genome::RunParameters& params) {
  // A grid of h + 1 rows of tail-length cells per gene, times every gene of the population.
  const auto gridCells = (static_cast<std::size_t>(params.headLength) + 1) *
                         static_cast<std::size_t>(params.tailLength);
  return static_cast<std::size_t>(params.populationSize) *
         static_cast<std::size_t>(params.geneCount) * gridCells;
}

void GeneKeys::Prepare(std::size_t chromosomeCount, std::size_t genesPerChromosome,
                       std::size_t geneLength, std::size_t expressedLength,
                       std::size_t constantCount) {
  // Unchanged sizes keep the storage; each translation rewrites every key, so nothing stale is
  // read.
  if (chromosomeCount == chromosomeCount_ && genesPerChromosome == genesPerChromosome_ &&
      geneLength == geneLength_ && expressedLength == expressedLength_ &&
      constantCount == constantCount_) {
    return;
  }
  chromosomeCount_ = chromosomeCount;
  genesPerChromosome_ = genesPerChromosome;
  geneLength_ = geneLength;
  expressedLength_ = expressedLength;
  constantCount_ = constantCount;
  const std::size_t used =
      constantCount == 0 ? geneLength : constantsOffset() + constantCount * sizeof(double);
  keyBytes_ = (used + kKeyBlock - 1) / kKeyBlock * kKeyBlock;
  keys_.assign(geneCount() * keyBytes_, 0);
}

genome::Buffer<double> TranslateToParseTree(genome::AllocationPolicy& allocation,
                                            std::span<const char> symbols,
                                            const genome::RunParameters& params, GeneKeys& geneKeys,
                                            std::span<const double> constants) {
  auto values =
      genome::CreateBuffer<double>(allocation, ParseTreeCellCount(params), "pParseTreeNumerica");
  const auto constantCount = static_cast<std::size_t>(params.constantCount);
  geneKeys.Prepare(static_cast<std::size_t>(params.populationSize),
                   static_cast<std::size_t>(params.geneCount),
                   static_cast<std::size_t>(params.geneLength),
                   static_cast<std::size_t>(params.expressedLength()), constantCount);
  assert(symbols.size() == geneKeys.geneCount() * geneKeys.geneLength());
  assert(constants.size() == geneKeys.geneCount() * constantCount);
  // Without constants the symbols alone form the key, which allows the single-block fast path.
  if (constantCount == 0) {
    CopyGeneKeys(symbols, geneKeys);
  } else {
    CopyGeneKeysWithConstants(symbols, constants, geneKeys);
  }
  // Returned unfilled, since evaluation reads each tree from its key.
  return values;
}

}  // namespace gep::expression
