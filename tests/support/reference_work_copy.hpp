#pragma once

// The operators' work-copy frames as first written: the whole population is
// copied into the work copy, the chosen rows are rebuilt there, and the whole
// work copy is copied back. Tests hold the frames of src/operators, which move
// only the chosen rows, to these, bit for bit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "genome/buffer.hpp"
#include "genome/population.hpp"
#include "operators/distinct_draw.hpp"
#include "random/generator.hpp"

namespace gep::test_support::reference {

using operators::ChromosomeList;
using operators::DrawDistinctChromosomes;

// The program's own population: 30 rows of 39 codes.
inline constexpr int kLiteralPopulationSize = 30;
inline constexpr std::size_t kLiteralRowLength = 39;

inline ChromosomeList DrawChosen(random::RandomSource& rng, int count) {
  ChromosomeList chosen(kLiteralPopulationSize);
  DrawDistinctChromosomes(rng, kLiteralPopulationSize, count, chosen);
  return chosen;
}

// Copies the whole population into a work copy.
template <typename T>
void CopyPopulation(std::span<const std::int32_t> codes, std::span<T> workCopy) {
  for (std::size_t index = 0; index < codes.size(); ++index) {
    workCopy[index] = static_cast<T>(codes[index]);
  }
}

// The frame of an operator that rebuilds chosen chromosomes in a work copy of
// element type T: it creates the copy under its buffer name, draws `count`
// distinct chromosomes, lets `rewriteRow(source, target)` rebuild each chosen
// row in draw order (making that row's own draws), and copies the work copy
// back. Every source row is read as the population stood when the operator
// began.
template <typename T, typename RewriteRow>
void RewriteDrawnRows(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                      std::span<std::int32_t> codes, std::string_view workCopyName, int count,
                      RewriteRow rewriteRow) {
  auto workCopy = genome::CreateWorkCopy<T>(allocation, codes.size(), workCopyName);
  const ChromosomeList chosen = DrawChosen(rng, count);
  const std::span<const std::int32_t> population = codes;
  CopyPopulation(population, workCopy.span());
  for (const int index : chosen.indices()) {
    const auto chromosome = static_cast<std::size_t>(index);
    rewriteRow(genome::Row(population, chromosome, kLiteralRowLength),
               genome::Row(workCopy.span(), chromosome, kLiteralRowLength));
  }
  genome::WriteBack(std::span<const T>(workCopy.span()), codes);
}

// The same frame for operators that work on pairs (d0, d1), (d2, d3), ... of
// the drawn chromosomes: `rewritePair(sourceA, sourceB, targetA, targetB)`.
template <typename T, typename RewritePair>
void RewriteDrawnPairs(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                       std::span<std::int32_t> codes, std::string_view workCopyName, int count,
                       RewritePair rewritePair) {
  auto workCopy = genome::CreateWorkCopy<T>(allocation, codes.size(), workCopyName);
  const ChromosomeList chosen = DrawChosen(rng, count);
  const std::span<const std::int32_t> population = codes;
  CopyPopulation(population, workCopy.span());
  for (std::size_t pair = 0; pair + 1 < chosen.size(); pair += 2) {
    const auto a = static_cast<std::size_t>(chosen[pair]);
    const auto b = static_cast<std::size_t>(chosen[pair + 1]);
    rewritePair(genome::Row(population, a, kLiteralRowLength),
                genome::Row(population, b, kLiteralRowLength),
                genome::Row(workCopy.span(), a, kLiteralRowLength),
                genome::Row(workCopy.span(), b, kLiteralRowLength));
  }
  genome::WriteBack(std::span<const T>(workCopy.span()), codes);
}

// Recombination's exchange as first written: a test at every position.
inline void ExchangeStretch(std::span<const std::int32_t> sourceA,
                            std::span<const std::int32_t> sourceB, std::span<std::uint16_t> targetA,
                            std::span<std::uint16_t> targetB, int first, int last) {
  for (std::size_t position = 0; position < sourceA.size(); ++position) {
    const auto signedPosition = static_cast<int>(position);
    const bool exchanged = signedPosition >= first && signedPosition < last;
    targetA[position] =
        static_cast<std::uint16_t>(exchanged ? sourceB[position] : sourceA[position]);
    targetB[position] =
        static_cast<std::uint16_t>(exchanged ? sourceA[position] : sourceB[position]);
  }
}

// Gene transposition as first written: where each position of the row comes from.
inline void ApplyGeneTransposition(std::span<const std::int32_t> source,
                                   std::span<std::uint16_t> target, int geneLength, int gene) {
  const auto length = static_cast<std::size_t>(geneLength);
  const auto movedStart = static_cast<std::size_t>(gene) * length;
  for (std::size_t position = 0; position < source.size(); ++position) {
    std::size_t from = position;
    if (position < length) {
      from = movedStart + position;
    } else if (position < movedStart + length) {
      from = position - length;
    }
    target[position] = static_cast<std::uint16_t>(source[from]);
  }
}

}  // namespace gep::test_support::reference
