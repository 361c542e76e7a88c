#pragma once

#include <vector>

#include "expression/vector_width.hpp"

namespace gep::test_support {

// The vector widths this processor runs, the baseline first: tests run the
// kernels of each.
inline std::vector<expression::VectorWidth> RunnableVectorWidths() {
  std::vector<expression::VectorWidth> widths;
  for (const expression::VectorWidth width : expression::kVectorWidths) {
    if (expression::ProcessorRuns(width)) widths.push_back(width);
  }
  return widths;
}

}  // namespace gep::test_support
