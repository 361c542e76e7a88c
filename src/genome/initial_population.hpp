#pragma once

#include <cstdint>
#include <span>

#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"
#include "random/generator.hpp"

namespace gep::genome {

// Overwrites the whole population, in both representations, with random
// well-formed chromosomes: a function at every root, any symbol in the rest of
// the head, the terminal in every tail. With random constants it also fills
// every domain with indices and draws every constant (`constants`, laid out as
// genome/constants.hpp says; empty without them). The draws go gene slot by
// gene slot: for slot b, the roots of gene b of every chromosome, the rest of
// their heads, their tails, their domains, then their constants.
void GenerateInitialPopulation(random::RandomSource& rng, const RunParameters& params,
                               const SymbolSet& symbolSet, std::span<std::int32_t> codes,
                               std::span<char> symbols, std::span<double> constants = {});

}  // namespace gep::genome
