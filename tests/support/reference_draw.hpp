#pragma once

// The range draw as first written: each raw value is reduced by the chain of
// conditional remainders, step by step. Tests hold the generator's direct
// remainder to it over every raw value and many draws.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "random/generator.hpp"

namespace gep::test_support::reference {

// Reduces a raw value by 30000, 20000, 10000, 1000, 100 and 10, as far as the
// variant with `digits` trailing digits goes.
inline int ReduceByChain(int raw, int digits) {
  constexpr std::array<int, 6> kSteps = {30000, 20000, 10000, 1000, 100, 10};
  const auto stepCount = static_cast<std::size_t>(7 - digits);
  for (const int step : std::span<const int>(kSteps).first(stepCount)) {
    if (raw >= step) raw %= step;
  }
  return raw;
}

// Above 32768: two raw values as the high and low 15 bits of a 30-bit value,
// drawn again while it lies in the last, incomplete run of n values.
inline int DrawWide(random::RandomSource& rng, int lo, int hi) {
  const long long n = static_cast<long long>(hi) - lo + 1;
  const long long values = 1LL << 30;
  const long long completeRuns = values / n;
  for (;;) {
    const long long high = rng.NextRandom();
    const long long low = rng.NextRandom();
    const long long value = high * 32768 + low;
    if (value / n < completeRuns) return lo + static_cast<int>(value % n);
  }
}

inline int DrawInRange(random::RandomSource& rng, int lo, int hi, int prev) {
  (void)prev;
  if (hi > 32768) return DrawWide(rng, lo, hi);
  int digits = 0;
  if (hi <= 9) {
    digits = 1;
  } else if (hi <= 99) {
    digits = 2;
  } else if (hi <= 999) {
    digits = 3;
  } else if (hi <= 9999) {
    digits = 4;
  }
  for (;;) {
    int value = rng.NextRandom();
    if (digits > 0) value = ReduceByChain(value, digits);
    if (value >= lo && value <= hi) return value;
  }
}

// The distinct draw as first written: each draw is looked for among the
// indices accepted so far, one by one. The draws are the program's own.
inline std::vector<int> DrawDistinctByScan(random::RandomSource& rng, int populationSize,
                                           int count) {
  std::vector<int> accepted;
  int previous = 0;
  while (accepted.size() < static_cast<std::size_t>(count)) {
    previous = rng.DrawInRange(0, populationSize - 1, previous);
    if (std::ranges::find(accepted, previous) == accepted.end()) accepted.push_back(previous);
  }
  return accepted;
}

}  // namespace gep::test_support::reference
