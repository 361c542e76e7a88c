#include "operators/mutation.hpp"

#include <array>

#include "genome/parameters.hpp"

namespace gep::operators {

namespace {

constexpr auto kPointCount = static_cast<std::size_t>(genome::kRunParameters.mutationPointCount);
constexpr int kSymbolCount =
    genome::kRunParameters.functionCount + genome::kRunParameters.terminalCount;

// All points are drawn before any code changes; repeats are kept.
std::array<int, kPointCount> DrawMutationPoints(random::RandomSource& rng) {
  std::array<int, kPointCount> points{};
  int previous = 0;
  for (int& point : points) {
    previous = rng.DrawInRange(1, genome::kPopulationCodeCount, previous);
    point = previous;
  }
  return points;
}

}  // namespace

MutationSite LocateMutationPoint(int point) {
  const int chromosome = (point - 1) / genome::kChromosomeLength;
  const int position = (point - 1) % genome::kChromosomeLength;
  return {chromosome, position, position % genome::kGeneLength < genome::kHeadLength};
}

std::int32_t DrawDifferentCode(random::RandomSource& rng, std::int32_t current) {
  for (;;) {
    const int code = rng.DrawInRange(1, kSymbolCount, 0);
    if (code != current) return code;
  }
}

void MutatePopulation(random::RandomSource& rng, std::span<std::int32_t> codes) {
  for (const int point : DrawMutationPoints(rng)) {
    const MutationSite site = LocateMutationPoint(point);
    if (!site.inHead) continue;
    // A point drawn twice mutates twice, the second time against the first's result.
    std::int32_t& code = codes[static_cast<std::size_t>(
        site.chromosome * genome::kChromosomeLength + site.position)];
    code = DrawDifferentCode(rng, code);
  }
}

}  // namespace gep::operators
