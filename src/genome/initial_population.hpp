#pragma once

#include <cstdint>
#include <span>

#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"
#include "random/generator.hpp"

namespace gep::genome {

// Overwrites the whole population, in both representations, with random
// well-formed chromosomes: a function at every root, any symbol in the rest of
// the head, the terminal in every tail.
void GenerateInitialPopulation(random::RandomSource& rng, const RunParameters& params,
                               const SymbolSet& symbolSet, std::span<std::int32_t> codes,
                               std::span<char> symbols);

}  // namespace gep::genome
