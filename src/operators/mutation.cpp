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
  if (params.domainLength == 0) {
    const int chromosome = (point - 1) / params.chromosomeLength;
    const int position = (point - 1) % params.chromosomeLength;
    return {chromosome, position, position % params.geneLength < params.headLength};
  }
  const int expressed = params.expressedLength();
  const int gene = (point - 1) / expressed;  // of the whole population
  const int offset = (point - 1) % expressed;
  return {gene / params.geneCount, gene % params.geneCount * params.geneLength + offset,
          offset < params.headLength};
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
  DrawMutationPoints(rng, params.populationSize * params.geneCount * params.expressedLength(),
                     drawn);
  const int firstTerminal = params.functionCount + 1;
  const int lastCode = params.symbolCount();
  const bool tailsMutate = params.terminalCount >= 2;
  for (const int point : drawn) {
    const MutationSite site = LocateMutationPoint(point, params);
    if (!site.inHead && !tailsMutate) continue;
    // A point drawn twice mutates twice, the second time against the first's result.
    const int index = params.domainLength == 0
                          ? point - 1
                          : site.chromosome * params.chromosomeLength + site.position;
    std::int32_t& code = codes[static_cast<std::size_t>(index)];
    code = DrawDifferentCode(rng, site.inHead ? 1 : firstTerminal, lastCode, code);
  }
}

}  // namespace gep::operators
