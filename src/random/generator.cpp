#include "random/generator.hpp"

#include <cassert>

namespace gep::random {

namespace {

constexpr int kRawLimit = 32768;

// The divisor that keeps the trailing digits of a raw value; 0 means the raw
// value is used as it is.
constexpr int TrailingDigitsModulus(int hi) {
  if (hi <= 9) return 10;
  if (hi <= 99) return 100;
  if (hi <= 999) return 1000;
  if (hi <= 9999) return 10000;
  return 0;
}

}  // namespace

std::uint32_t GeneratorState::Advance() {
  value_ = value_ * 214013U + 2531011U;
  return value_;
}

int RandomSource::NextRandom() {
  return static_cast<int>((state_->Advance() >> 16) & 0x7FFFU);
}

int RandomSource::DrawInRange(int lo, int hi, int prev) {
  if (hi > kRawLimit) return prev;
  assert(0 <= lo && lo <= hi);
  const int modulus = TrailingDigitsModulus(hi);
  // Every attempt costs one generator step, accepted or not; consumers' later
  // draws depend on that count.
  for (;;) {
    int value = NextRandom();
    if (modulus != 0) value %= modulus;
    if (value >= lo && value <= hi) return value;
  }
}

}  // namespace gep::random
