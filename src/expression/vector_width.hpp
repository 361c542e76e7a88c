#pragma once

// The width of the vector registers the evaluation and fitness kernels work
// in, chosen at run time from what the processor has. The build targets the
// baseline (SSE2: no -march), and each kernel file is compiled once more for
// every wider set, in a namespace of its own with that set's instructions in
// force (expression/for_each_width-inl.hpp); a run picks one width when it
// starts and calls that width's kernels through pointers held for the run.
//
// Why GCC's target pragmas over the vector types the kernels already use,
// rather than target_clones or a portable vector library: every width must
// be reachable from a test on a machine that has it, not only the one an
// ifunc resolver picks; the kernels stay in the compiler's own vector types,
// whose lanes are plain IEEE operations; and the elementary functions keep
// their one scalar implementation, called lane by lane at every width, so no
// second implementation of exp or sin can give other bits. Every copy keeps
// -ffp-contract=off: a wider instruction set never turns a product and a sum
// into a multiply-add.
//
// Results do not depend on the width: each lane performs the same IEEE
// operation on the same operands as a case-by-case walk, and every sum keeps
// one accumulator in case order whatever the width.

#include <array>
#include <cstddef>
#include <string_view>

namespace gep::expression {

// Numbered from 0 in kVectorWidths' order, which indexes the tables of each
// width's kernels (KernelIndex).
enum class VectorWidth {
  kSse2,    // two cases in a 128-bit register: every x86-64 processor
  kAvx2,    // four in 256 bits
  kAvx512,  // eight in 512 bits
};

inline constexpr std::array<VectorWidth, 3> kVectorWidths = {VectorWidth::kSse2, VectorWidth::kAvx2,
                                                             VectorWidth::kAvx512};

constexpr std::size_t KernelIndex(VectorWidth width) { return static_cast<std::size_t>(width); }

// The cases one register holds.
constexpr std::size_t LaneCount(VectorWidth width) {
  switch (width) {
    case VectorWidth::kSse2: return 2;
    case VectorWidth::kAvx2: return 4;
    case VectorWidth::kAvx512: return 8;
  }
  return 2;
}

std::string_view VectorWidthName(VectorWidth width);

// True when this processor (and its operating system) runs the width's instructions.
bool ProcessorRuns(VectorWidth width);

// The widest width this processor runs, found once per process.
VectorWidth WidestVectorWidth();

}  // namespace gep::expression
