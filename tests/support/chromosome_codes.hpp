#pragma once

// Helpers for operator tests: chromosomes written as digit strings, whole populations.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "genome/buffer.hpp"
#include "genome/initial_population.hpp"
#include "genome/parameters.hpp"
#include "genome/population.hpp"
#include "genome/symbol_set.hpp"
#include "random/generator.hpp"
#include "support/default_experiment.hpp"

namespace gep::test_support {

using CodeRow = std::array<std::int32_t, genome::kChromosomeLength>;
using PopulationCodes = std::array<std::int32_t, genome::kPopulationCodeCount>;

// Reads a chromosome written as 39 digits; spaces are ignored, so a row can be
// written gene by gene: "1552355555555 3515555555555 2155555555555".
inline CodeRow Codes(std::string_view digits) {
  CodeRow row{};
  std::size_t count = 0;
  for (const char c : digits) {
    if (c == ' ') continue;
    if (c < '0' || c > '9' || count == row.size()) {
      throw std::invalid_argument("a chromosome is 39 digits: " + std::string(digits));
    }
    row[count++] = c - '0';
  }
  if (count != row.size()) {
    throw std::invalid_argument("a chromosome is 39 digits: " + std::string(digits));
  }
  return row;
}

// Writes a row of codes in the form Codes reads, one group per gene, so that a
// failed comparison shows which gene went wrong.
template <typename Range>
std::string Digits(const Range& row) {
  std::string text;
  std::size_t position = 0;
  for (const auto code : row) {
    if (position > 0 && position % static_cast<std::size_t>(genome::kGeneLength) == 0) {
      text += ' ';
    }
    const auto value = static_cast<long long>(code);
    text += value >= 0 && value <= 9 ? static_cast<char>('0' + value) : '?';
    ++position;
  }
  return text;
}

// Row `chromosome` of a population, as digits.
template <typename T, std::size_t N>
std::string RowDigits(const std::array<T, N>& population, std::size_t chromosome) {
  return Digits(genome::Row(std::span<const T>(population), chromosome, genome::kRowLength));
}

// Compares two populations row by row, so that a failure names the chromosome
// and shows its genes.
inline void ExpectSameRows(const PopulationCodes& actual, const PopulationCodes& expected) {
  for (std::size_t chromosome = 0; chromosome < genome::kPopulationSize; ++chromosome) {
    SCOPED_TRACE(testing::Message() << "chromosome " << chromosome);
    EXPECT_EQ(RowDigits(actual, chromosome), RowDigits(expected, chromosome));
  }
}

// A population whose 30 rows are all `row`.
inline PopulationCodes Uniform(const CodeRow& row) {
  PopulationCodes population{};
  for (std::size_t index = 0; index < population.size(); ++index) {
    population[index] = row[index % row.size()];
  }
  return population;
}

// A random, well-formed population made as a run makes its first one.
inline PopulationCodes InitialPopulation(std::uint32_t seed) {
  random::GeneratorState state(seed);
  random::RandomSource rng(state);
  PopulationCodes codes{};
  std::array<char, genome::kPopulationCodeCount> symbols{};
  genome::GenerateInitialPopulation(rng, test_support::DefaultParameters(), genome::SymbolSet{}, codes,
                                    symbols);
  return codes;
}

// Runs `action` and returns the memory message it failed with, or an empty
// string when it did not fail.
template <typename Action>
std::string OutOfMemoryMessage(Action action) {
  try {
    action();
  } catch (const genome::OutOfMemory& error) {
    std::ostringstream message;
    error.WriteMessage(message);
    return message.str();
  }
  return {};
}

}  // namespace gep::test_support
