#pragma once

#include <cstddef>

namespace gep::expression {

// The number of cases a kernel works on, known when it is compiled or only at
// run time. The program's own experiment has ten cases, and its kernels are
// compiled for that count, which unrolls every loop; any other count takes the
// same code with a count read at run time.
template <std::size_t kCount>
struct FixedCases {
  static constexpr std::size_t size() { return kCount; }
};
struct AnyCases {
  std::size_t count;
  std::size_t size() const { return count; }
};
inline constexpr std::size_t kProgramCaseCount = 10;
using ProgramCases = FixedCases<kProgramCaseCount>;

}  // namespace gep::expression
