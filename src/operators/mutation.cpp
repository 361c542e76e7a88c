#include "operators/mutation.hpp"

#include <cassert>
#include <cstddef>

namespace gep::operators {

namespace {

// All points are drawn before any code changes; repeats are kept.
void DrawMutationPoints(random::RandomSource& rng, int pointRange, std::span<int> points) {
  int previous = 0;
  for (int& point : points) {
    previous = rng.DrawInRange(1, pointRange, previous);
    point = previous;
  }
}

}  // namespace

MutationSite LocateMutationPoint(int point, const genome::RunParameters& params) {
  const int chromosome = (point - 1) / params.chromosomeLength;
  const int position = (point - 1) % params.chromosomeLength;
  return {chromosome, position, position % params.geneLength < params.headLength};
}

std::int32_t DrawDifferentCode(random::RandomSource& rng, int firstCode, int lastCode,
                               std::int32_t current) {
  for (;;) {
    const int code = rng.DrawInRange(firstCode, lastCode, 0);
    if (code != current) return code;
  }
}

void MutatePopulation(random::RandomSource& rng, const genome::RunParameters& params,
                      std::span<int> points, std::span<std::int32_t> codes) {
  assert(points.size() >= static_cast<std::size_t>(params.mutationPointCount));
  const auto drawn = points.first(static_cast<std::size_t>(params.mutationPointCount));
  DrawMutationPoints(rng, params.populationCodeCount(), drawn);
  const int firstTerminal = params.functionCount + 1;
  const int lastCode = params.symbolCount();
  const bool tailsMutate = params.terminalCount >= 2;
  for (const int point : drawn) {
    const MutationSite site = LocateMutationPoint(point, params);
    if (!site.inHead && !tailsMutate) continue;
    // A point drawn twice mutates twice, the second time against the first's result.
    std::int32_t& code = codes[static_cast<std::size_t>(point - 1)];
    code = DrawDifferentCode(rng, site.inHead ? 1 : firstTerminal, lastCode, code);
  }
}

}  // namespace gep::operators
