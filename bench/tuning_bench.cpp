#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "genome/fitness_case.hpp"
#include "tuning/tunable_chromosome.hpp"
#include "tuning/tune.hpp"

namespace {

using namespace gep;

// 2.5 sin(1.3a) + 0.7a^2 + 0.4a - 1.1 at 100 values of `a` in [-3, 3].
genome::CaseTable SineAndParabolaCases() {
  genome::CaseTable cases{.terminals = "a", .names = {}, .inputs = {}, .targets = {}};
  for (int k = 0; k < 100; ++k) {
    const double a = -3.0 + 0.06 * k;
    cases.inputs.push_back(a);
    cases.targets.push_back(2.5 * std::sin(1.3 * a) + 0.7 * a * a + 0.4 * a - 1.1);
  }
  return cases;
}

// c0 sin(c1 a) + c0 a^2 + (c0 + c1 a), heads of 5, from constants of the right
// sign but the wrong size.
tuning::TunableChromosome SineAndParabolaShape() {
  return {{"*?S*?aaaaaa010000", "*?*aaaaaaaa000000", "+?*?aaaaaaa010000"},
          {{1.0, 1.0}, {0.5}, {-0.5, 0.1}},
          5,
          6,
          6,
          '+'};
}

// Tuning one chromosome of three genes with five constants on 100 cases for
// 10 iterations.
void BM_TuneThreeGenes(benchmark::State& state) {
  const genome::CaseTable cases = SineAndParabolaCases();
  const tuning::TunableChromosome chromosome = SineAndParabolaShape();
  for (auto _ : state) {
    const tuning::TuningResult result = tuning::Tune(chromosome, cases, {10});
    benchmark::DoNotOptimize(result.constants.data());
  }
}
BENCHMARK(BM_TuneThreeGenes);

}  // namespace
