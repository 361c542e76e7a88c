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

// Without domains the points count every position of the population.
MutationSite LocateInChromosomes(int point, const genome::RunParameters& params) {
  const int chromosome = (point - 1) / params.chromosomeLength;
  const int position = (point - 1) % params.chromosomeLength;
  return {chromosome, position, position % params.geneLength < params.headLength};
}

// Gives the code at a point a new one: any symbol in a head, a terminal in a tail.
struct CodeMutation {
  int firstTerminal;
  int lastCode;
  bool tailsMutate;

  void Apply(random::RandomSource& rng, std::int32_t& code, bool inHead) const {
    if (!inHead && !tailsMutate) return;
    code = DrawDifferentCode(rng, inHead ? 1 : firstTerminal, lastCode, code);
  }
};

}  // namespace

MutationSite LocateMutationPoint(int point, const genome::RunParameters& params) {
  if (params.domainLength == 0) return LocateInChromosomes(point, params);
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
  const CodeMutation mutation{params.functionCount + 1, params.symbolCount(),
                              params.terminalCount >= 2};
  // A point drawn twice mutates twice, the second time against the first's
  // result. Without domains a point is its code's index plus one.
  if (params.domainLength == 0) {
    for (const int point : drawn) {
      mutation.Apply(rng, codes[static_cast<std::size_t>(point - 1)],
                     LocateInChromosomes(point, params).inHead);
    }
    return;
  }
  for (const int point : drawn) {
    const MutationSite site = LocateMutationPoint(point, params);
    const auto index =
        static_cast<std::size_t>(site.chromosome * params.chromosomeLength + site.position);
    mutation.Apply(rng, codes[index], site.inHead);
  }
}

}  // namespace gep::operators
