#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"
#include "genome/population.hpp"
#include "operators/distinct_draw.hpp"
#include "random/generator.hpp"

namespace gep::operators {

namespace work_copy_detail {

// Every code of a population fits 16 bits (a symbol set has at most 37 codes),
// so passing a row through a work copy of either element type and back leaves
// it as it was. The frames below rely on that to touch only the rows they
// rewrite.
template <typename T>
bool FitsWorkCopy(std::span<const std::int32_t> codes) {
  for (const std::int32_t code : codes) {
    if (static_cast<std::int32_t>(static_cast<T>(code)) != code) return false;
  }
  return true;
}

// Starts a chosen row of the work copy as its source stands, so that a row the
// operator leaves alone goes back unchanged.
template <typename T>
void StartRow(std::span<const std::int32_t> source, std::span<T> target) {
  genome::WithRowLength(target.size(), [&](auto length) {
    for (std::size_t position = 0; position < length; ++position) {
      target[position] = static_cast<T>(source[position]);
    }
  });
}

template <typename T>
void WriteRowBack(std::span<const T> workRow, std::span<std::int32_t> row) {
  genome::WithRowLength(row.size(), [&](auto length) {
    for (std::size_t position = 0; position < length; ++position) {
      row[position] = static_cast<std::int32_t>(workRow[position]);
    }
  });
}

}  // namespace work_copy_detail

// The frame of an operator that rebuilds chosen chromosomes in a work copy of
// element type T: it creates the copy under its buffer name, draws `count`
// distinct chromosomes into `chosen`, lets `rewriteRow(source, target)` rebuild each chosen
// row in draw order (making that row's own draws), and copies the rebuilt rows
// back. Every source row is read as the population stood when the operator
// began. The rows no one chose would pass through the work copy unchanged, so
// only the chosen rows are copied in and out.
template <typename T, typename RewriteRow>
void RewriteDrawnRows(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                      const genome::RunParameters& params, ChromosomeList& chosen,
                      std::span<std::int32_t> codes, std::string_view workCopyName, int count,
                      RewriteRow rewriteRow) {
  assert(work_copy_detail::FitsWorkCopy<T>(codes));
  const auto rowLength = static_cast<std::size_t>(params.chromosomeLength);
  auto workCopy = genome::CreateWorkCopy<T>(allocation, codes.size(), workCopyName);
  DrawDistinctChromosomes(rng, params.populationSize, count, chosen);
  const std::span<const std::int32_t> population = codes;
  for (const int index : chosen.indices()) {
    const auto chromosome = static_cast<std::size_t>(index);
    const auto target = genome::Row(workCopy.span(), chromosome, rowLength);
    work_copy_detail::StartRow(genome::Row(population, chromosome, rowLength), target);
    rewriteRow(genome::Row(population, chromosome, rowLength), target);
  }
  for (const int index : chosen.indices()) {
    const auto chromosome = static_cast<std::size_t>(index);
    work_copy_detail::WriteRowBack(
        genome::Row(std::span<const T>(workCopy.span()), chromosome, rowLength),
        genome::Row(codes, chromosome, rowLength));
  }
}

// The same frame for operators that work on pairs (d0, d1), (d2, d3), ... of
// the drawn chromosomes: `rewritePair(sourceA, sourceB, targetA, targetB)`,
// which writes every position of both target rows (so they are not started
// from their sources first). A last chromosome without a partner is left as it
// was.
template <typename T, typename RewritePair>
void RewriteDrawnPairs(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                       const genome::RunParameters& params, ChromosomeList& chosen,
                       std::span<std::int32_t> codes, std::string_view workCopyName, int count,
                       RewritePair rewritePair) {
  assert(work_copy_detail::FitsWorkCopy<T>(codes));
  const auto rowLength = static_cast<std::size_t>(params.chromosomeLength);
  auto workCopy = genome::CreateWorkCopy<T>(allocation, codes.size(), workCopyName);
  DrawDistinctChromosomes(rng, params.populationSize, count, chosen);
  const std::span<const std::int32_t> population = codes;
  const std::size_t pairedCount = chosen.size() - chosen.size() % 2;
  for (std::size_t pair = 0; pair < pairedCount; pair += 2) {
    const auto a = static_cast<std::size_t>(chosen[pair]);
    const auto b = static_cast<std::size_t>(chosen[pair + 1]);
    rewritePair(genome::Row(population, a, rowLength), genome::Row(population, b, rowLength),
                genome::Row(workCopy.span(), a, rowLength),
                genome::Row(workCopy.span(), b, rowLength));
  }
  for (std::size_t position = 0; position < pairedCount; ++position) {
    const auto chromosome = static_cast<std::size_t>(chosen[position]);
    work_copy_detail::WriteRowBack(
        genome::Row(std::span<const T>(workCopy.span()), chromosome, rowLength),
        genome::Row(codes, chromosome, rowLength));
  }
}

}  // namespace gep::operators
