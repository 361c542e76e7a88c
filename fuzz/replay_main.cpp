// Runs the fuzz target over saved inputs (files, or folders of them) without libFuzzer.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "fuzz/replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  const std::vector<std::string> paths(argv + 1, argv + argc);
  return gep::fuzz::ReplayInputs(
      paths,
      [](std::span<const std::uint8_t> input) {
        LLVMFuzzerTestOneInput(input.data(), input.size());
      },
      std::cout, std::cerr);
}
