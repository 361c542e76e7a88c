#pragma once

#include <cstdint>

namespace gep::random {

// The one generator state of a run. It cannot be copied, so a stream of draws
// cannot be duplicated by accident.
class GeneratorState {
 public:
  explicit GeneratorState(std::uint32_t seed) : value_(seed) {}
  GeneratorState(const GeneratorState&) = delete;
  GeneratorState& operator=(const GeneratorState&) = delete;

  // Advances the state by one step of the linear congruential generator.
  std::uint32_t Advance();
  std::uint32_t value() const { return value_; }

 private:
  std::uint32_t value_;
};

// A view onto a run's generator state: every RandomSource over the same state
// draws from one sequence, in program order.
class RandomSource {
 public:
  explicit RandomSource(GeneratorState& state) : state_(&state) {}

  // Advances the state and returns an integer from 0 to 32767.
  int NextRandom();

  // Returns a value from lo to hi inclusive. Up to hi = 32768 it keeps as many
  // trailing decimal digits of a raw value as hi has, drawing again until the
  // value falls in range; prev has no effect. Above 32768 one raw value is too
  // narrow, so two steps make a 30-bit value v = first * 32768 + second, drawn
  // again (two more steps) while v >= 2^30 - (2^30 mod n), n = hi - lo + 1, so
  // that every value of the range is equally likely; the result is
  // lo + v mod n. hi must stay below 2^30. prev is kept for the callers that
  // chain their draws and has no effect on the result.
  int DrawInRange(int lo, int hi, int prev);

 private:
  GeneratorState* state_;
};

}  // namespace gep::random
