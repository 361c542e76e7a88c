#pragma once

#include <cstdint>
#include <span>

#include "genome/buffer.hpp"
#include "genome/parameters.hpp"
#include "random/generator.hpp"
#include "selection/fitness.hpp"

namespace gep::selection {

// Upper bounds of every chromosome's slice of the wheel: bound(i) is
// trunc(bound(i - 1) + fitness(i) * roulettePoints / (viabilitySum * averageFitness)).
void ComputeSliceBounds(std::span<const double> fitnesses, double averageFitness,
                        double viabilitySum, int roulettePoints, std::span<std::int32_t> bounds);

// The lowest index whose bound is at or above the spin; the bounds never fall,
// as ComputeSliceBounds makes them.
int SelectBySpin(std::span<const std::int32_t> bounds, int spin);

// Replaces the population with as many chromosomes drawn with replacement,
// each by a spin over the wheel of params.roulettePoints, in spin order; each
// takes its constants along (`constants`: empty without them).
void SelectByRoulette(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                      const genome::RunParameters& params, const FitnessResult& fitness,
                      std::span<std::int32_t> codes, std::span<double> constants = {});

}  // namespace gep::selection
