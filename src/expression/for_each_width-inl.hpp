// Compiles the kernels of the file named by GEP_WIDTH_KERNELS once for every
// vector width (see expression/vector_width.hpp): in namespaces sse2, avx2 and
// avx512 of the including namespace, each with that width's instruction set in
// force and kWidestLanes, the cases of one of its registers, declared first,
// after the lane helpers of expression/lanes-inl.hpp (which use <cstring> and
// <utility>). Include it inside an
// unnamed namespace, after every header the kernels use: each copy is the
// including file's own, so no function compiled for a wider set can stand in
// for a baseline one elsewhere. The instruction sets are those that
// ProcessorRuns checks.
//
// No include guard: each kernel file includes it once.

namespace sse2 {
inline constexpr std::size_t kWidestLanes = 2;
#include "expression/lanes-inl.hpp"
#include GEP_WIDTH_KERNELS
}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
inline constexpr std::size_t kWidestLanes = 4;
#include "expression/lanes-inl.hpp"
#include GEP_WIDTH_KERNELS
}  // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq")
namespace avx512 {
inline constexpr std::size_t kWidestLanes = 8;
#include "expression/lanes-inl.hpp"
#include GEP_WIDTH_KERNELS
}  // namespace avx512
#pragma GCC pop_options
