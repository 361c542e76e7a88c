#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"

namespace gep::genome {

// Calls `body(length)` with the chromosome length `rowLength`: as a
// compile-time constant when it is the program's own, so that loops over a
// row unroll as they did when it was fixed, and as a run-time value for any
// other. Both are the same code.
template <typename Body>
void WithRowLength(std::size_t rowLength, Body&& body) {
  if (rowLength == kRowLength) {
    body(std::integral_constant<std::size_t, kRowLength>{});
  } else {
    body(rowLength);
  }
}

// The `rowLength` elements of chromosome `chromosome` in a buffer laid out as the population, row
// by row.
template <typename T>
std::span<T> Row(std::span<T> population, std::size_t chromosome, std::size_t rowLength) {
  return population.subspan(chromosome * rowLength, rowLength);
}

// Creates a work copy laid out as the population of `codeCount` elements under its buffer name.
template <typename T>
Buffer<T> CreateWorkCopy(AllocationPolicy& allocation, std::size_t codeCount,
                         std::string_view name) {
  return CreateBuffer<T>(allocation, codeCount, name);
}

// Copies every code of a work copy back into the population; 16-bit codes are
// widened without sign extension.
template <typename T>
void WriteBack(std::span<const T> workCopy, std::span<std::int32_t> codes) {
  assert(workCopy.size() == codes.size());
  for (std::size_t index = 0; index < codes.size(); ++index) {
    codes[index] = static_cast<std::int32_t>(workCopy[index]);
  }
}

}  // namespace gep::genome
