#pragma once

#include <cstdint>

#include "driver/run.hpp"

namespace gep::lab {

// Runs the search for `seed` in `experiment` (nullptr: the program's own)
// with no report and no console lines. Throws genome::OutOfMemory when a
// buffer cannot be created.
driver::RunSummary RunSilently(std::uint32_t seed, const genome::Experiment* experiment = nullptr);

}  // namespace gep::lab
