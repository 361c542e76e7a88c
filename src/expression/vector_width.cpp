#include "expression/vector_width.hpp"

namespace gep::expression {

std::string_view VectorWidthName(VectorWidth width) {
  switch (width) {
    case VectorWidth::kSse2: return "sse2";
    case VectorWidth::kAvx2: return "avx2";
    case VectorWidth::kAvx512: return "avx512";
  }
  return "sse2";
}

// The instruction sets named here are those for_each_width-inl.hpp compiles
// each width for; the checks include the operating system's saving of the
// wider registers.
bool ProcessorRuns(VectorWidth width) {
  switch (width) {
    case VectorWidth::kSse2: return true;
    case VectorWidth::kAvx2: return __builtin_cpu_supports("avx2") != 0;
    case VectorWidth::kAvx512:
      return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
             __builtin_cpu_supports("avx512dq") != 0;
  }
  return false;
}

VectorWidth WidestVectorWidth() {
  static const VectorWidth widest = [] {
    VectorWidth found = VectorWidth::kSse2;
    for (const VectorWidth width : kVectorWidths) {
      if (ProcessorRuns(width)) found = width;
    }
    return found;
  }();
  return widest;
}

}  // namespace gep::expression
