#include <cstdint>
#include <ctime>
#include <iostream>

#include "driver/run.hpp"
#include "genome/buffer.hpp"

// The seed is the calendar time in whole seconds, so a run is reproduced by
// starting the library with the same value.
int main() {
  gep::genome::HeapAllocation heap;
  const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
  return gep::driver::RunProgram(std::cin, std::cout, seed, heap);
}
