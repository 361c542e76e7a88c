#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "expression/grid.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"

namespace gep::expression {

inline constexpr char kViable = 'T';
inline constexpr char kNonViable = 'E';
inline constexpr auto kCaseCount = static_cast<std::size_t>(genome::kFitnessCaseCount);

// The value of every gene at every fitness case, and a viability mark per chromosome.
struct Evaluation {
  // pResultadosModelo: gene g of chromosome i at case j is entry (3i + g) * 10 + j.
  // Entries of a chromosome marked non-viable are never read.
  genome::Buffer<double> geneValues;
  // pResultadosSimbolicos: 'T' for a viable chromosome, 'E' otherwise.
  genome::Buffer<char> marks;
};

// Index of gene `gene` of chromosome `chromosome` at fitness case `fitnessCase`
// in Evaluation::geneValues.
constexpr std::size_t GeneValueIndex(std::size_t chromosome, std::size_t gene,
                                     std::size_t fitnessCase) {
  return (chromosome * genome::kGeneCount + gene) * genome::kFitnessCaseCount + fitnessCase;
}

// One value per fitness case, case 0 first.
using CaseValues = std::array<double, kCaseCount>;

// Applies the function written as `symbol` at every case: result[k] from x[k]
// (and y[k] for two arguments). Returns false when the function rejects its
// arguments or its result at any case; `result` is then of no use.
bool ApplyAtEveryCase(char symbol, const CaseValues& x, const CaseValues& y, double overflowLimit,
                      CaseValues& result);

// The value at every case, from the values of `a`, of the tree that a gene's
// symbols spell in level order; false when a function of the tree rejects at any
// case, or the tree holds a symbol outside the vocabulary.
bool EvaluateTree(const GeneKey& gene, const CaseValues& a, double overflowLimit,
                  CaseValues& value);

// Gene values kept from one generation to the next: the elite and every gene
// that selection copies and no operator changes come back unchanged. Keyed by
// the gene's symbols: taking them costs less than reading the tree, and the
// genes that share a tree without sharing their unread symbols are few.
// One entry per slot, a new gene taking the place of the one it meets there.
class GeneValueCache {
 public:
  struct Entry {
    GeneKey gene{};
    std::uint32_t era = 0;  // the entry holds a gene only when this is the cache's era
    bool rejected = false;
    // Left unset until the entry first holds a gene: a new cache then clears
    // only the marks of its entries, not their values.
    CaseValues values;
  };

  // Forgets every entry unless it was worked out for these values of `a` and
  // this limit.
  void UseCases(const genome::FitnessCases& fitnessCases, double overflowLimit);
  // Forgets every entry.
  void Forget();
  // The entry of `gene`, evaluated now when it is not kept.
  const Entry& Lookup(const GeneKey& gene);

 private:
  static constexpr std::size_t kSlotBits = 9;
  std::array<Entry, std::size_t{1} << kSlotBits> entries_;
  CaseValues a_{};
  double overflowLimit_ = 0.0;
  std::uint32_t era_ = 0;  // era 0 has no cases, so nothing is found in it
};

// Evaluates every gene of every chromosome at every fitness case. A chromosome is
// marked 'E' when a function of any of its genes rejects at any case; the values
// of the others are written, bit for bit what a case-by-case walk of the grids
// computes. Consumes the value layer, which ends with the evaluation.
Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation,
                              genome::Buffer<double> parseTreeValues, const TreeShapes& shapes,
                              const genome::FitnessCases& fitnessCases, double overflowLimit,
                              GeneValueCache& cache);

}  // namespace gep::expression
