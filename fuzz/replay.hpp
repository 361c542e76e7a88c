#pragma once

// Replays saved inputs through a fuzz target without libFuzzer, so a corpus runs as an
// ordinary test in every build.

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>

namespace gep::fuzz {

using FuzzTarget = std::function<void(std::span<const std::uint8_t>)>;

// Hands `target` every input named by `paths`: a file is one input, a folder gives each
// regular file directly in it, in name order. Every path is read before the first input
// runs. Returns 0 after the last input; 2, with a line naming the path on `errors` and
// nothing run, when no path was given, a path cannot be read or a folder holds no file.
int ReplayInputs(std::span<const std::string> paths, const FuzzTarget& target, std::ostream& out,
                 std::ostream& errors);

}  // namespace gep::fuzz
