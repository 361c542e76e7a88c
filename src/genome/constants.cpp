#include "genome/constants.hpp"

#include <cassert>
#include <cmath>
#include <cstdint>

namespace gep::genome {

namespace {

constexpr int kRawBits = 15;
constexpr int kDrawnBits = 4 * kRawBits;
constexpr int kMantissaBits = 53;

// u in [0, 1) with a double's full precision.
double DrawUnit(random::RandomSource& rng) {
  std::uint64_t bits = 0;
  for (int step = 0; step < kDrawnBits / kRawBits; ++step) {
    bits = (bits << kRawBits) | static_cast<std::uint64_t>(rng.NextRandom());
  }
  return std::ldexp(static_cast<double>(bits >> (kDrawnBits - kMantissaBits)), -kMantissaBits);
}

}  // namespace

double DrawConstant(random::RandomSource& rng, const RunParameters& params) {
  if (params.integerConstants) {
    // The experiment reader keeps the count of whole numbers within one range draw.
    const double low = std::ceil(params.constantLow);
    const double high = std::floor(params.constantHigh);
    assert(low <= high && high - low < 1073741824.0);
    return low + static_cast<double>(rng.DrawInRange(0, static_cast<int>(high - low), 0));
  }
  const double u = DrawUnit(rng);
  // Weighted, not low + u * (high - low): the width of a wide range may overflow.
  return params.constantLow * (1.0 - u) + params.constantHigh * u;
}

}  // namespace gep::genome
