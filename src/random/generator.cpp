#include "random/generator.hpp"

#include <cassert>

namespace gep::random {

namespace {

constexpr int kRawLimit = 32768;
constexpr std::uint32_t kWideValues = std::uint32_t{1} << 30;

// Draws until a raw value, reduced to its trailing digits, falls in range.
// Reducing a value below 32768 by 30000, 20000, 10000, 1000, ... in turn keeps
// exactly its last digits, which is the value modulo a power of ten. Every
// attempt costs one generator step, accepted or not; consumers' later draws
// depend on that count.
template <int kModulus>
int DrawTrailingDigits(RandomSource& rng, int lo, int hi) {
  for (;;) {
    const int value = rng.NextRandom() % kModulus;
    if (value >= lo && value <= hi) return value;
  }
}

// The raw variant keeps the value whole.
int DrawRaw(RandomSource& rng, int lo, int hi) {
  for (;;) {
    const int value = rng.NextRandom();
    if (value >= lo && value <= hi) return value;
  }
}

// Two raw values make one of 30 bits; a value in the incomplete last block of
// n is drawn again, so every residue comes from the same number of values.
int DrawWide(RandomSource& rng, int lo, int hi) {
  assert(0 <= lo && lo <= hi && static_cast<std::uint32_t>(hi) < kWideValues);
  const auto n = static_cast<std::uint32_t>(hi - lo) + 1U;
  const std::uint32_t limit = kWideValues - kWideValues % n;
  for (;;) {
    const auto high = static_cast<std::uint32_t>(rng.NextRandom());
    const auto value = high * 32768U + static_cast<std::uint32_t>(rng.NextRandom());
    if (value < limit) return lo + static_cast<int>(value % n);
  }
}

}  // namespace

std::uint32_t GeneratorState::Advance() {
  value_ = value_ * 214013U + 2531011U;
  return value_;
}

int RandomSource::NextRandom() { return static_cast<int>((state_->Advance() >> 16) & 0x7FFFU); }

int RandomSource::DrawInRange(int lo, int hi, int prev) {
  (void)prev;
  if (hi > kRawLimit) return DrawWide(*this, lo, hi);
  assert(0 <= lo && lo <= hi);
  if (hi <= 9) return DrawTrailingDigits<10>(*this, lo, hi);
  if (hi <= 99) return DrawTrailingDigits<100>(*this, lo, hi);
  if (hi <= 999) return DrawTrailingDigits<1000>(*this, lo, hi);
  if (hi <= 9999) return DrawTrailingDigits<10000>(*this, lo, hi);
  return DrawRaw(*this, lo, hi);
}

}  // namespace gep::random
