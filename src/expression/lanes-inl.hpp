// Work on the fitness cases kWidestLanes at a time in one register, so that
// arithmetic and tests are packed instructions; the last cases that fill no
// register go through the same operation in registers of half the lanes, a
// quarter, and so on down to one. A lane's result is the same IEEE operation
// on the same operands as one case at a time, so the values agree to the bit
// whatever the width. The vector types are the compiler's own, which keeps
// the code free of instruction-set intrinsics.
//
// Compiled once per width by expression/for_each_width-inl.hpp; no include guard.

template <std::size_t kLanes>
struct LaneTypes {
  typedef double Vector __attribute__((vector_size(kLanes * sizeof(double))));
  // What a comparison gives: all ones in a lane where it holds.
  typedef long long Mask __attribute__((vector_size(kLanes * sizeof(double))));
};
template <std::size_t kLanes>
using VectorOf = typename LaneTypes<kLanes>::Vector;

template <typename Vector>
constexpr std::size_t LaneCount() {
  return sizeof(Vector) / sizeof(double);
}

template <typename Vector>
using MaskOf = typename LaneTypes<LaneCount<Vector>()>::Mask;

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

// Every lane initialised from `value` itself: one broadcast.
template <typename Vector, std::size_t... kLane>
Vector SplatLanes(double value, std::index_sequence<kLane...>) {
  return Vector{(static_cast<void>(kLane), value)...};
}

template <typename Vector>
Vector Splat(double value) {
  return SplatLanes<Vector>(value, std::make_index_sequence<LaneCount<Vector>()>{});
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
MaskOf<Vector> Overflows(Vector value, double overflowLimit) {
  return (value == Splat<Vector>(overflowLimit)) | (value != value);
}

// The cases from `k` on that fill no register of twice kLanes lanes: one step
// of kLanes when they fill it, then the rest with half as many.
template <std::size_t kLanes, typename Cases, typename Step>
bool AnyTailLaneFails(Cases cases, std::size_t k, Step step) {
  if constexpr (kLanes == 0) {
    return false;
  } else {
    bool failed = false;
    if (k + kLanes <= cases.size()) {
      failed = AnyLane(step(k, VectorOf<kLanes>{}));
      k += kLanes;
    }
    return AnyTailLaneFails<kLanes / 2>(cases, k, step) || failed;
  }
}

// Calls step(k, width) for every register of cases from k = 0, width a vector
// of kWidestLanes, then for the last cases in narrower ones; each step returns
// the mask of its lanes that failed. The masks gather in a register and are
// looked at once, after the last step. Returns true when any lane of any step
// failed.
template <typename Cases, typename Step>
bool AnyLaneFails(Cases cases, Step step) {
  using Widest = VectorOf<kWidestLanes>;
  const std::size_t count = cases.size();
  MaskOf<Widest> failed{};
  std::size_t k = 0;
  for (; k + kWidestLanes <= count; k += kWidestLanes) failed |= step(k, Widest{});
  return AnyTailLaneFails<kWidestLanes / 2>(cases, k, step) || AnyLane(failed);
}
