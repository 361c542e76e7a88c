#pragma once

// The range draw as first written: each raw value is reduced by the chain of
// conditional remainders, step by step. Tests hold the generator's direct
// remainder to it over every raw value and many draws.

#include <array>
#include <span>

#include "random/generator.hpp"

namespace gep::reference {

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

inline int DrawInRange(random::RandomSource& rng, int lo, int hi, int prev) {
  if (hi > 32768) return prev;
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

}  // namespace gep::reference
