#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "expression/grid.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"

namespace gep::expression {

inline constexpr char kViable = 'T';
inline constexpr char kNonViable = 'E';

// The value of every gene at every fitness case, and a viability mark per chromosome.
struct Evaluation {
  // pResultadosModelo: gene g of chromosome i at case k is entry
  // (i * geneCount + g) * caseCount + k. Entries of a chromosome marked
  // non-viable are never read.
  genome::Buffer<double> geneValues;
  // pResultadosSimbolicos: 'T' for a viable chromosome, 'E' otherwise.
  genome::Buffer<char> marks;
  std::size_t geneCount = 0;
  std::size_t caseCount = 0;

  // Index of gene `gene` of chromosome `chromosome` at case `fitnessCase` in geneValues.
  std::size_t GeneValueIndex(std::size_t chromosome, std::size_t gene,
                             std::size_t fitnessCase) const {
    return (chromosome * geneCount + gene) * caseCount + fitnessCase;
  }
};

// Applies the function written as `symbol`, of one or two arguments, at every
// case: result[k] from x[k] (and y[k] for two arguments); the spans have one
// size, and `result` may be `x` itself. Returns false when the function rejects
// its arguments or its result at any case; `result` is then of no use.
bool ApplyAtEveryCase(char symbol, std::span<const double> x, std::span<const double> y,
                      double overflowLimit, std::span<double> result);

// The same for a function of any arity, z[k] being the third argument.
bool ApplyAtEveryCase(char symbol, std::span<const double> x, std::span<const double> y,
                      std::span<const double> z, double overflowLimit, std::span<double> result);

// Gene values kept from one generation to the next: the elite and every gene
// that selection copies and no operator changes come back unchanged. Keyed by
// the gene's symbols: taking them costs less than reading the tree, and the
// genes that share a tree without sharing their unread symbols are few.
// One entry per slot, a new gene taking the place of the one it meets there.
// Its storage is sized by the first generation of a run and kept after.
class GeneValueCache {
 public:
  GeneValueCache() = default;
  // Entries point into the cache's own copy of the inputs.
  GeneValueCache(const GeneValueCache&) = delete;
  GeneValueCache& operator=(const GeneValueCache&) = delete;

  // Forgets every entry unless it was worked out for these cases (the
  // terminals and their values) and this limit; sizes the entries for the
  // genes of `geneKeys`.
  void UseCases(const genome::CaseTable& cases, double overflowLimit, const GeneKeys& geneKeys);
  // Forgets every entry.
  void Forget();
  // Writes the values of every gene of `geneKeys`, each looked up and evaluated
  // when it is not kept, and marks 'E' every chromosome with a rejected gene.
  void EvaluateAll(const GeneKeys& geneKeys, Evaluation& evaluation);

 private:
  struct AnySizes;
  struct ProgramSizes;
  template <typename Sizes>
  void EvaluateAllAs(Sizes sizes, const GeneKeys& geneKeys, Evaluation& evaluation);
  template <typename Sizes>
  const double* Find(Sizes sizes, const char* key);
  template <typename Sizes>
  bool EvaluateTree(Sizes sizes, const char* gene, double* values);
  bool FillConstantLeaves(const char* gene, std::size_t symbolCount, std::size_t caseCount);
  // The values of the terminal written as `symbol` at every case; nullptr for
  // any other symbol.
  const double* LeafValues(char symbol) const {
    return leafValues_[static_cast<unsigned char>(symbol)];
  }
  void Resize(std::size_t slotCount, std::size_t keyWords, std::size_t caseCount,
              const GeneKeys& geneKeys);

  // Entry e takes `stride_` doubles: a word of era and rejection, the key's
  // words, then the gene's value at every case. Entries hold a gene only when
  // their era is the cache's; era 0 has no cases, so nothing is found in it.
  std::unique_ptr<double[]> entries_;
  std::size_t slotCount_ = 0;
  int slotBits_ = 0;
  std::size_t keyWords_ = 0;
  std::size_t caseCount_ = 0;
  std::size_t geneLength_ = 0;
  std::size_t expressedLength_ = 0;  // the positions a tree may take
  std::size_t constantCount_ = 0;    // per gene; 0 without random constants
  std::size_t constantsOffset_ = 0;  // where a key's constants begin
  std::size_t stride_ = 0;
  std::uint32_t era_ = 0;
  // The cases the entries were worked out for.
  std::string terminals_;
  std::vector<double> inputs_;  // terminal-major, as the case table holds them
  std::array<const double*, 256> leafValues_{};
  // The arity of every function, 0 for the terminals, kUnknownSymbol otherwise.
  std::array<std::uint32_t, 256> treeArity_{};
  double overflowLimit_ = 0.0;
  // One tree's values while it is evaluated: every position at every case.
  std::vector<double> cells_;
  // The positions of its functions, and where the arguments of each begin.
  std::vector<std::uint32_t> functionPositions_;
  std::vector<std::uint32_t> firstArguments_;
};

// Evaluates every gene of every chromosome at every fitness case. A chromosome is
// marked 'E' when a function of any of its genes rejects at any case; the values
// of the others are written, bit for bit what a case-by-case walk of the grids
// computes. Consumes the value layer, which ends with the evaluation.
Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation,
                              genome::Buffer<double> parseTreeValues, const GeneKeys& geneKeys,
                              const genome::CaseTable& cases, double overflowLimit,
                              GeneValueCache& cache);

}  // namespace gep::expression
