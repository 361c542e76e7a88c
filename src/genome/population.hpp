#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"

namespace gep::genome {

inline constexpr auto kRowLength = static_cast<std::size_t>(kChromosomeLength);
inline constexpr auto kPopulationCodes = static_cast<std::size_t>(kPopulationCodeCount);

// The 39 elements of chromosome `chromosome` in a population-shaped buffer.
template <typename T>
std::span<T> Row(std::span<T> population, std::size_t chromosome) {
  return population.subspan(chromosome * kRowLength, kRowLength);
}

// Creates a population-shaped work copy under its buffer name.
template <typename T>
Buffer<T> CreateWorkCopy(AllocationPolicy& allocation, std::string_view name) {
  return CreateBuffer<T>(allocation, kPopulationCodes, name);
}

// Copies every code of a work copy back into the population; 16-bit codes are
// widened without sign extension.
template <typename T>
void WriteBack(std::span<const T> workCopy, std::span<std::int32_t> codes) {
  for (std::size_t index = 0; index < kPopulationCodes; ++index) {
    codes[index] = static_cast<std::int32_t>(workCopy[index]);
  }
}

// Copies the whole population into a work copy, so that an operator only has
// to rewrite the rows it changes.
template <typename T>
void CopyPopulation(std::span<const std::int32_t> codes, std::span<T> workCopy) {
  for (std::size_t index = 0; index < kPopulationCodes; ++index) {
    workCopy[index] = static_cast<T>(codes[index]);
  }
}

}  // namespace gep::genome
