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

  // Returns a value from lo to hi inclusive by keeping as many trailing decimal
  // digits of a raw value as hi has, drawing again until it falls in range.
  // For hi above 32768 it returns prev without drawing.
  int DrawInRange(int lo, int hi, int prev);

 private:
  GeneratorState* state_;
};

}  // namespace gep::random
