#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "genome/buffer.hpp"

namespace gep::driver {

// Everything the program does once: prompt for the report name, open it for
// appending, run the search of its own experiment and report it. Returns the
// exit status: 0 after a run, 1 when memory ran out (a failed read of the
// name included, with "gep: out of memory" on `errors` for any allocation but
// a named buffer's), 2 when the report lost lines.
int RunProgram(std::istream& input, std::ostream& console, std::ostream& errors, std::uint32_t seed,
               genome::AllocationPolicy& allocation);

}  // namespace gep::driver
