#pragma once

// Work on all the fitness cases together, two at a time in one SSE2 register,
// so that arithmetic and tests are packed instructions; an odd last case goes
// through the same operation in a one-lane vector. A lane's result is the same
// IEEE operation on the same operands as one case at a time, so the values
// agree to the bit. The vector types are the compiler's own, which keeps the
// code free of instruction-set intrinsics.

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace gep::expression::lanes {

typedef double CasePair __attribute__((vector_size(16)));
typedef double CaseOne __attribute__((vector_size(8)));
// What a comparison of each type gives: all ones in a lane where it holds.
typedef long long PairMask __attribute__((vector_size(16)));
typedef long long OneMask __attribute__((vector_size(8)));

// The number of cases, known when a kernel is compiled or only at run time.
// The program's own experiment has ten cases, and its kernels are compiled for
// that count, which unrolls every loop; any other count takes the same code
// with a count read at run time.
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

template <typename Vector>
Vector Load(const double* values) {
  Vector loaded;
  std::memcpy(&loaded, values, sizeof loaded);
  return loaded;
}

template <typename Vector>
void Store(double* values, Vector stored) {
  std::memcpy(values, &stored, sizeof stored);
}

template <typename Vector>
constexpr std::size_t LaneCount() {
  return sizeof(Vector) / sizeof(double);
}

template <typename Vector>
Vector Splat(double value) {
  if constexpr (LaneCount<Vector>() == 2) {
    return Vector{value, value};
  } else {
    return Vector{value};
  }
}

template <typename Mask>
bool AnyLane(Mask mask) {
  long long any = 0;
  for (std::size_t lane = 0; lane < sizeof(Mask) / sizeof(mask[0]); ++lane) any |= mask[lane];
  return any != 0;
}

// A result equal to the limit (+infinity) or unordered with it (NaN) is
// rejected; negative infinity passes. `value != value` holds exactly for NaN.
template <typename Vector>
using MaskOf = std::conditional_t<LaneCount<Vector>() == 2, PairMask, OneMask>;

template <typename Vector>
MaskOf<Vector> Overflows(Vector value, double overflowLimit) {
  return (value == Splat<Vector>(overflowLimit)) | (value != value);
}

// Calls step(k, width) for every pair of cases from k = 0, width a CasePair,
// then for an odd last case with width a CaseOne; each step returns the mask
// of its lanes that failed. Returns true when any lane of any step failed.
template <typename Cases, typename Step>
bool AnyLaneFails(Cases cases, Step step) {
  const std::size_t count = cases.size();
  PairMask failed = {0, 0};
  std::size_t k = 0;
  for (; k + 2 <= count; k += 2) failed |= step(k, CasePair{});
  if (k < count) failed[0] |= step(k, CaseOne{})[0];
  return AnyLane(failed);
}

}  // namespace gep::expression::lanes
