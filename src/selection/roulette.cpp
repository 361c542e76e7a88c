/*
 * Replaces the population by fitness-proportional selection. ComputeSliceBounds turns the
 * fitnesses into rising integer bounds on a wheel, and Spin draws one chained spin per chromosome,
 * up to the last bound. SelectBySpin maps each spin to the first slice that holds it. The chosen
 * rows of codes, and of constants when they are given, are then copied over the population in spin
 * order. Both copies go through a snapshot, so a row can still be drawn after its own slot has
 * been overwritten.
 */
#include "selection/roulette.hpp"

#include <algorithm>
#include <cassert>
#include <vector>

#include "genome/constants.hpp"
#include "genome/population.hpp"

namespace gep::selection {

namespace {

// Spins chain their previous value, as every chained draw of the program does.
void Spin(random::RandomSource& rng, int wheelSize, std::span<std::int32_t> spins) {
  // Each draw is passed the draw before it; the first one is passed 0.
  int previous = 0;
  for (auto& spin : spins) {
    previous = rng.DrawInRange(1, wheelSize, previous);
    spin = previous;
  }
}

}  // namespace

void ComputeSliceBounds(std::span<const double> fitnesses, double averageFitness,
                        double viabilitySum, int roulettePoints, std::span<std::int32_t> bounds) {
  assert(fitnesses.size() == bounds.size());
  const auto points = static_cast<double>(roulettePoints);
  std::int32_t previous = 0;
  for (std::size_t chromosome = 0; chromosome < fitnesses.size(); ++chromosome) {
    // Example: fitnesses {2, 1, 1}, roulettePoints 10, viabilitySum 3 and average 4/3 give shares
    // 5, 2.5 and 2.5. The bounds are then 5, trunc(7.5) = 7 and trunc(9.5) = 9, so the wheel spans
    // 1 to 9, not 10.
    const double share = (fitnesses[chromosome] * points) / (viabilitySum * averageFitness);
    // Each slice drops its own fraction; nothing carries to the next one.
    previous = static_cast<std::int32_t>(static_cast<double>(previous) + share);
    bounds[chromosome] = previous;
  }
}

int SelectBySpin(std::span<const std::int32_t> bounds, int spin) {
  // The bounds never fall (every share is at least 0 and each bound keeps the
  // one before whole), so the first bound at or above the spin can be found
  // by halving instead of walking the slices.
  assert(std::ranges::is_sorted(bounds));
  // With bounds {5, 7, 9}, spins 1 to 5 pick 0, spins 6 and 7 pick 1, and spins 8 and 9 pick 2. A
  // zero share repeats the bound before it, and lower_bound stops at the earlier index, so that
  // chromosome is never picked.
  const auto found = std::ranges::lower_bound(bounds, spin);
  assert(found != bounds.end() && "a spin never exceeds the last bound");
  if (found == bounds.end()) return static_cast<int>(bounds.size()) - 1;
  return static_cast<int>(found - bounds.begin());
}

namespace {

void CopySelectedConstants(const genome::RunParameters& params,
                           std::span<const std::int32_t> selected, std::span<double> constants) {
  // A snapshot is needed because chromosome k's constants are written in place while a later k may
  // still select row k's old constants.
  const std::vector<double> before(constants.begin(), constants.end());
  for (std::size_t k = 0; k < selected.size(); ++k) {
    std::ranges::copy(genome::ChromosomeConstants(std::span<const double>(before), params,
                                                  static_cast<std::size_t>(selected[k])),
                      genome::ChromosomeConstants(constants, params, k).begin());
  }
}

}  // namespace

void SelectByRoulette(random::RandomSource& rng, genome::AllocationPolicy& allocation,
                      const genome::RunParameters& params, const FitnessResult& fitness,
                      std::span<std::int32_t> codes, std::span<double> constants) {
  const auto chromosomes = static_cast<std::size_t>(params.populationSize);
  const auto rowLength = static_cast<std::size_t>(params.chromosomeLength);
  auto bounds = genome::CreateBuffer<std::int32_t>(allocation, chromosomes, "pFatiaRoleta");
  auto spins =
      genome::CreateBuffer<std::int32_t>(allocation, chromosomes, "pArrayResultadosRoleta");
  auto selected = genome::CreateBuffer<std::int32_t>(allocation, chromosomes, "pIndicesCromSort");
  auto drawn =
      genome::CreateWorkCopy<std::uint16_t>(allocation, codes.size(), "pCromossomaSorteado");
  ComputeSliceBounds(fitness.fitnesses.span(), fitness.averageFitness, fitness.viabilitySum,
                     params.roulettePoints, bounds.span());
  // Spins run from 1 to the last bound, which is the wheel as truncation left it.
  Spin(rng, bounds[chromosomes - 1], spins.span());
  for (std::size_t k = 0; k < chromosomes; ++k) selected[k] = SelectBySpin(bounds.span(), spins[k]);
  // The slices and spins are no longer needed once `selected` holds the indices.
  bounds = {};
  spins = {};
  // Rows are copied into `drawn` rather than straight into `codes`, because a chromosome can be
  // selected after its own row has been replaced. Each code is cast to 16 bits on the way, and
  // WriteBack returns the whole population at once.
  genome::WithRowLength(rowLength, [&](auto length) {
    for (std::size_t k = 0; k < chromosomes; ++k) {
      const auto source = genome::Row(std::span<const std::int32_t>(codes),
                                      static_cast<std::size_t>(selected[k]), length);
      const auto target = genome::Row(drawn.span(), k, length);
      for (std::size_t position = 0; position < length; ++position) {
        target[position] = static_cast<std::uint16_t>(source[position]);
      }
    }
  });
  genome::WriteBack(std::span<const std::uint16_t>(drawn.span()), codes);
  // The constants follow the same indices, so each chosen chromosome keeps its own constants.
  if (!constants.empty()) CopySelectedConstants(params, selected.span(), constants);
}

}  // namespace gep::selection
