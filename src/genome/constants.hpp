#pragma once

#include <cstddef>
#include <span>

#include "genome/parameters.hpp"
#include "random/generator.hpp"

namespace gep::genome {

// The random constants of a population lie beside its codes, gene by gene:
// constant j of gene g of chromosome i at (i * geneCount + g) * constantCount + j.

// The constants of one chromosome.
template <typename T>
std::span<T> ChromosomeConstants(std::span<T> constants, const RunParameters& params,
                                 std::size_t chromosome) {
  const auto perChromosome = static_cast<std::size_t>(params.geneCount * params.constantCount);
  return constants.subspan(chromosome * perChromosome, perChromosome);
}

// The constants of gene `gene` of one chromosome.
template <typename T>
std::span<T> GeneConstants(std::span<T> constants, const RunParameters& params,
                           std::size_t chromosome, std::size_t gene) {
  const auto perGene = static_cast<std::size_t>(params.constantCount);
  return ChromosomeConstants(constants, params, chromosome).subspan(gene * perGene, perGene);
}

// The code of domain index `index`: the indices are coded after every symbol.
inline int ConstantIndexCode(const RunParameters& params, int index) {
  return params.symbolCount() + 1 + index;
}

// A new constant, uniform over the experiment's range. A real one takes four
// generator steps: the 53 high bits of their 60 make u in [0, 1), and the
// constant is low * (1 - u) + high * u. An integer one is one range draw over
// the whole numbers from ceil(low) to floor(high).
double DrawConstant(random::RandomSource& rng, const RunParameters& params);

}  // namespace gep::genome
