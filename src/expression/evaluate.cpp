#include "expression/evaluate.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace gep::expression {

namespace {

constexpr double kRemainderBound = 2147483647.0;

// Each function works on the ten cases together, two at a time in one SSE2
// register, so the arithmetic and the tests are packed instructions. A lane's
// result is the same IEEE operation on the same operands as in a case-by-case
// evaluation, so the values agree to the bit. Domain tests run over all cases
// before anything is computed, because a rejected case may hold operands that
// must not be computed on (a remainder of a value beyond the integer range).

// Two neighbouring cases. The vector types are the compiler's own, which keeps
// the code free of instruction-set intrinsics.
typedef double CasePair __attribute__((vector_size(16)));
typedef long long PairMask __attribute__((vector_size(16)));
constexpr std::size_t kPairCount = kCaseCount / 2;
static_assert(kCaseCount % 2 == 0);

CasePair LoadPair(const CaseValues& values, std::size_t pair) {
  CasePair loaded;
  std::memcpy(&loaded, values.data() + 2 * pair, sizeof loaded);
  return loaded;
}

void StorePair(CaseValues& values, std::size_t pair, CasePair stored) {
  std::memcpy(values.data() + 2 * pair, &stored, sizeof stored);
}

bool AnyLane(PairMask mask) { return (mask[0] | mask[1]) != 0; }

// A result equal to the limit (+infinity) or unordered with it (NaN) is
// rejected; negative infinity passes. `value != value` holds exactly for NaN.
PairMask Overflows(CasePair value, CasePair limit) { return (value == limit) | (value != value); }

template <typename Operation>
bool Checked(const CaseValues& x, const CaseValues& y, double overflowLimit, CaseValues& result,
             Operation operation) {
  const CasePair limit = {overflowLimit, overflowLimit};
  PairMask rejected = {0, 0};
  for (std::size_t pair = 0; pair < kPairCount; ++pair) {
    const CasePair value = operation(LoadPair(x, pair), LoadPair(y, pair));
    StorePair(result, pair, value);
    rejected |= Overflows(value, limit);
  }
  return !AnyLane(rejected);
}

// The library functions, one case at a time.
template <typename Operation>
bool CheckedEach(const CaseValues& x, const CaseValues& y, double overflowLimit, CaseValues& result,
                 Operation operation) {
  bool rejected = false;
  for (std::size_t k = 0; k < kCaseCount; ++k) {
    result[k] = operation(x[k], y[k]);
    rejected = rejected || result[k] == overflowLimit || std::isnan(result[k]);
  }
  return !rejected;
}

template <typename Operation>
void Unchecked(const CaseValues& x, CaseValues& result, Operation operation) {
  for (std::size_t k = 0; k < kCaseCount; ++k) result[k] = operation(x[k]);
}

// True when `outside` holds for the argument of any case.
template <typename Test>
bool AnyOutside(const CaseValues& x, Test outside) {
  unsigned found = 0;
  for (std::size_t k = 0; k < kCaseCount; ++k) found |= static_cast<unsigned>(outside(x[k]));
  return found != 0;
}

bool IsWholeNumber(double value) { return std::fmod(value, 1.0) == 0.0; }

// A NaN or infinite exponent never counts as fractional.
bool HasFractionalPart(double value) {
  const double fraction = std::fmod(value, 1.0);
  return fraction != 0.0 && !std::isnan(fraction);
}

bool FitsRemainderRange(double value) {
  return IsWholeNumber(value) && value >= -kRemainderBound && value <= kRemainderBound;
}

bool Divide(const CaseValues& x, const CaseValues& y, double overflowLimit, CaseValues& result) {
  const CasePair zero = {0.0, 0.0};
  PairMask outside = {0, 0};
  for (std::size_t pair = 0; pair < kPairCount; ++pair) {
    const CasePair divisor = LoadPair(y, pair);
    outside |= (divisor == zero) | (divisor != divisor);
  }
  if (AnyLane(outside)) return false;
  return Checked(x, y, overflowLimit, result, [](CasePair u, CasePair v) { return u / v; });
}

bool Remainder(const CaseValues& x, const CaseValues& y, CaseValues& result) {
  for (std::size_t k = 0; k < kCaseCount; ++k) {
    if (!FitsRemainderRange(x[k]) || !FitsRemainderRange(y[k]) || y[k] == 0.0) return false;
  }
  for (std::size_t k = 0; k < kCaseCount; ++k) {
    result[k] =
        static_cast<double>(static_cast<std::int32_t>(x[k]) % static_cast<std::int32_t>(y[k]));
  }
  return true;
}

// A NaN base counts both as zero and as negative, a NaN exponent as negative.
bool Power(const CaseValues& x, const CaseValues& y, double overflowLimit, CaseValues& result) {
  for (std::size_t k = 0; k < kCaseCount; ++k) {
    const bool baseZero = x[k] == 0.0 || std::isnan(x[k]);
    const bool baseNegative = x[k] < 0.0 || std::isnan(x[k]);
    const bool exponentNegative = y[k] < 0.0 || std::isnan(y[k]);
    if (baseZero && exponentNegative) return false;
    if (baseNegative && HasFractionalPart(y[k])) return false;
  }
  return CheckedEach(x, y, overflowLimit, result,
                     [](double u, double v) { return std::pow(u, v); });
}

bool Exponential(const CaseValues& x, double overflowLimit, CaseValues& result) {
  // e to an infinite power, of either sign, is taken as NaN and rejected.
  if (AnyOutside(x, [](double v) { return std::isinf(v); })) return false;
  return CheckedEach(x, x, overflowLimit, result, [](double u, double) { return std::exp(u); });
}

// Symbols that are neither a function nor the terminal end a tree's evaluation.
constexpr bool IsKnownLeaf(char symbol) { return symbol == 'a'; }

// The seven functions the run's own set never holds, out of the common path.
bool ApplyOtherFunction(char symbol, const CaseValues& x, const CaseValues& y,
                        double overflowLimit, CaseValues& result) {
  switch (symbol) {
    case 'Q':
      if (AnyOutside(x, [](double v) { return v < 0.0 || std::isnan(v); })) return false;
      Unchecked(x, result, [](double v) { return std::sqrt(v); });
      return true;
    case 'L':
      if (AnyOutside(x, [](double v) { return v <= 0.0 || std::isnan(v); })) return false;
      Unchecked(x, result, [](double v) { return std::log(v); });
      return true;
    case 'F': Unchecked(x, result, [](double v) { return std::floor(v); }); return true;
    case 'T': Unchecked(x, result, [](double v) { return std::ceil(v); }); return true;
    case 'E': return Exponential(x, overflowLimit, result);
    case '%': return Remainder(x, y, result);
    case 'P': return Power(x, y, overflowLimit, result);
    default: return false;
  }
}

// The run's four functions without a call: most trees hold nothing else.
inline bool Apply(char symbol, const CaseValues& x, const CaseValues& y, double overflowLimit,
                  CaseValues& result) {
  switch (symbol) {
    case '+':
      return Checked(x, y, overflowLimit, result, [](CasePair u, CasePair v) { return u + v; });
    case '-':
      return Checked(x, y, overflowLimit, result, [](CasePair u, CasePair v) { return u - v; });
    case '*':
      return Checked(x, y, overflowLimit, result, [](CasePair u, CasePair v) { return u * v; });
    case '/': return Divide(x, y, overflowLimit, result);
    default: return ApplyOtherFunction(symbol, x, y, overflowLimit, result);
  }
}

}  // namespace

bool ApplyAtEveryCase(char symbol, const CaseValues& x, const CaseValues& y, double overflowLimit,
                      CaseValues& result) {
  return Apply(symbol, x, y, overflowLimit, result);
}

// The first pass reads the tree: the symbols up to the one where every argument
// has its symbol, which is where the level-order reading of the gene stops.
// Positions are then visited from the last to the first: every argument of a
// function lies after it in level order, so it has its values by then. The
// order of the functions does not change any value, and a rejection anywhere
// marks the chromosome whichever function is met first.
bool EvaluateTree(const GeneKey& gene, const CaseValues& a, double overflowLimit,
                  CaseValues& value) {
  std::array<std::uint8_t, kMaxTreeSymbols> firstArgument{};
  std::size_t symbolCount = 0;
  for (std::size_t needed = 1; symbolCount < needed; ++symbolCount) {
    if (symbolCount == kMaxTreeSymbols) return false;  // a tree cut short by its gene's end
    const char symbol = gene[symbolCount];
    const int arity = Arity(symbol);
    if (arity == 0 && !IsKnownLeaf(symbol)) return false;
    firstArgument[symbolCount] = static_cast<std::uint8_t>(needed);
    needed += static_cast<std::size_t>(arity);
  }
  std::array<CaseValues, kMaxTreeSymbols> cells;
  const auto valuesAt = [&](std::size_t position) -> const CaseValues& {
    return IsKnownLeaf(gene[position]) ? a : cells[position];
  };
  for (std::size_t position = symbolCount; position-- > 0;) {
    const char symbol = gene[position];
    if (IsKnownLeaf(symbol)) continue;
    const std::size_t argument = firstArgument[position];
    const CaseValues& x = valuesAt(argument);
    const CaseValues& y = Arity(symbol) == 2 ? valuesAt(argument + 1) : x;
    if (!Apply(symbol, x, y, overflowLimit, cells[position])) return false;
  }
  value = valuesAt(0);
  return true;
}

void GeneValueCache::UseCases(const genome::FitnessCases& fitnessCases, double overflowLimit) {
  CaseValues a{};
  for (std::size_t k = 0; k < kCaseCount; ++k) a[k] = fitnessCases[k].a;
  // Compared bit for bit: a NaN value of `a` is the same case as itself.
  const bool same =
      era_ != 0 &&
      std::bit_cast<std::array<std::uint64_t, kCaseCount>>(a) ==
          std::bit_cast<std::array<std::uint64_t, kCaseCount>>(a_) &&
      std::bit_cast<std::uint64_t>(overflowLimit) == std::bit_cast<std::uint64_t>(overflowLimit_);
  if (same) return;
  a_ = a;
  overflowLimit_ = overflowLimit;
  Forget();
}

void GeneValueCache::Forget() {
  ++era_;
  // After 2^32 eras the count would meet the entries of earlier ones again.
  if (era_ == 0) {
    for (Entry& entry : entries_) entry.era = 0;
    era_ = 1;
  }
}

const GeneValueCache::Entry& GeneValueCache::Lookup(const GeneKey& gene) {
  const auto words = std::bit_cast<std::array<std::uint64_t, 2>>(gene);
  const std::uint64_t hash =
      (words[0] * 0x9E3779B97F4A7C15ULL) ^ (words[1] * 0xC2B2AE3D27D4EB4FULL);
  Entry& entry = entries_[static_cast<std::size_t>(hash >> (64 - kSlotBits))];
  if (entry.era == era_ && entry.gene == gene) return entry;
  entry.gene = gene;
  entry.era = era_;
  entry.rejected = !EvaluateTree(gene, a_, overflowLimit_, entry.values);
  return entry;
}

Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation,
                              genome::Buffer<double> parseTreeValues, const TreeShapes& shapes,
                              const genome::FitnessCases& fitnessCases, double overflowLimit,
                              GeneValueCache& cache) {
  constexpr auto kChromosomes = static_cast<std::size_t>(genome::kPopulationSize);
  constexpr auto kGenes = static_cast<std::size_t>(genome::kGeneCount);
  Evaluation evaluation{
      genome::CreateBuffer<double>(allocation, kChromosomes * kGenes * kCaseCount,
                                   "pResultadosModelo"),
      genome::CreateBuffer<char>(allocation, kChromosomes, "pResultadosSimbolicos")};
  std::ranges::fill(evaluation.marks.span(), kViable);
  cache.UseCases(fitnessCases, overflowLimit);
  for (std::size_t chromosome = 0; chromosome < kChromosomes; ++chromosome) {
    for (std::size_t gene = 0; gene < kGenes; ++gene) {
      const GeneValueCache::Entry& entry = cache.Lookup(shapes.genes[chromosome * kGenes + gene]);
      // The genes after a rejected one are never read, so they are not looked at.
      if (entry.rejected) {
        evaluation.marks[chromosome] = kNonViable;
        break;
      }
      std::memcpy(evaluation.geneValues.data() + GeneValueIndex(chromosome, gene, 0),
                  entry.values.data(), sizeof entry.values);
    }
  }
  parseTreeValues = {};
  return evaluation;
}

}  // namespace gep::expression
