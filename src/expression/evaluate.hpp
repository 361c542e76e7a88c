#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "expression/grid.hpp"
#include "expression/vector_width.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"
#include "parallel/workers.hpp"

namespace gep::expression {

inline constexpr char kViable = 'T';
inline constexpr char kNonViable = 'E';

class GeneValueCache;

// The rows (fitness cases) a block holds unless a test asks for another
// number: a case count up to this is one block, evaluated at once as ever.
inline constexpr std::size_t kBlockRows = 512;

// The value of every gene at the fitness cases of one block of rows, and a
// viability mark per chromosome. Blocks follow one another from case 0 on,
// each over the same buffers; a chromosome once marked non-viable is not
// evaluated again.
struct Evaluation {
  // pResultadosModelo: gene g of chromosome i at case firstCase + k is entry
  // (i * geneCount + g) * caseCount + k. Entries of a chromosome marked
  // non-viable are never read.
  genome::Buffer<double> geneValues;
  // pResultadosSimbolicos: 'T' for a viable chromosome, 'E' otherwise.
  genome::Buffer<char> marks;
  std::size_t geneCount = 0;
  std::size_t caseCount = 0;  // the rows of this block
  std::size_t firstCase = 0;  // the case of its first row
  // What the next block is evaluated from; none when this block holds every case.
  const GeneKeys* geneKeys = nullptr;
  GeneValueCache* cache = nullptr;
  // The width of the kernels that link and score it.
  VectorWidth vectorWidth = VectorWidth::kSse2;
  // The threads each block's work is split over; nullptr: the calling thread alone.
  parallel::Workers* workers = nullptr;

  // Index of gene `gene` of chromosome `chromosome` at row `fitnessCase` of the block in
  // geneValues.
  std::size_t GeneValueIndex(std::size_t chromosome, std::size_t gene,
                             std::size_t fitnessCase) const {
    return (chromosome * geneCount + gene) * caseCount + fitnessCase;
  }
};

// Applies the function written as `symbol`, of one or two arguments, at every
// case with the kernels of `width` (which the processor must run; every width
// gives the same bits): result[k] from x[k] (and y[k] for two arguments); the
// spans have one size, and `result` may be `x` itself. Returns false when the
// function rejects its arguments or its result at any case; `result` is then
// of no use.
bool ApplyAtEveryCase(VectorWidth width, char symbol, std::span<const double> x,
                      std::span<const double> y, double overflowLimit, std::span<double> result);

// The same for a function of any arity, z[k] being the third argument.
bool ApplyAtEveryCase(VectorWidth width, char symbol, std::span<const double> x,
                      std::span<const double> y, std::span<const double> z, double overflowLimit,
                      std::span<double> result);

// The slots a gene-value cache takes for `geneCount` genes over `blockCount`
// blocks when an entry takes `entryBytes`: room for twice the genes of every
// block, at least 2^9, as a power of two; fewer when that passes
// `budgetBytes`, and 0 (no cache) when not even two entries fit. In floating
// point, so that memory estimates can ask for any size.
double GeneValueCacheSlots(double geneCount, double blockCount, double entryBytes,
                           double budgetBytes);

// Gene values kept from one generation to the next: the elite and every gene
// that selection copies and no operator changes come back unchanged. An entry
// is one gene at one block of rows, keyed by the gene's symbols and the block:
// taking them costs less than reading the tree, and the genes that share a
// tree without sharing their unread symbols are few. One entry per slot, a new
// gene taking the place of the one it meets there: values are pure, so which
// entry goes never changes a result, only how often a gene is evaluated again.
// Its storage is sized by the first generation of a run, within its byte
// budget, and kept after. Evaluating in blocks is its work too: a budget of 0
// keeps nothing and evaluates every gene afresh.
class GeneValueCache {
 public:
  // No budget: room for every gene of every block, blocks of kBlockRows, the
  // widest kernels the processor runs.
  GeneValueCache() = default;
  // `blockRows` is at least 1.
  explicit GeneValueCache(std::size_t budgetBytes, std::size_t blockRows = kBlockRows)
      : GeneValueCache(budgetBytes, blockRows, WidestVectorWidth()) {}
  // Kernels of `width`, which the processor must run.
  GeneValueCache(std::size_t budgetBytes, std::size_t blockRows, VectorWidth width)
      : budgetBytes_(budgetBytes), blockRowsLimit_(blockRows), width_(width) {}
  // Entries point into the cache's own copy of the inputs.
  GeneValueCache(const GeneValueCache&) = delete;
  GeneValueCache& operator=(const GeneValueCache&) = delete;

  // The rows of a full block for `caseCount` cases.
  std::size_t BlockRowsFor(std::size_t caseCount) const {
    return caseCount < blockRowsLimit_ ? caseCount : blockRowsLimit_;
  }
  // The blocks of `caseCount` cases: no cases are one empty block.
  std::size_t BlockCountFor(std::size_t caseCount) const {
    return caseCount == 0 ? 1 : (caseCount + blockRowsLimit_ - 1) / blockRowsLimit_;
  }
  // Forgets every entry unless it was worked out for these cases (the
  // terminals and their values) and this limit; sizes the entries for the
  // genes of `geneKeys`.
  void UseCases(const genome::CaseTable& cases, double overflowLimit, const GeneKeys& geneKeys);
  // Forgets every entry.
  void Forget();
  // The cases in use, and the number of their blocks.
  std::size_t CaseCount() const { return caseCount_; }
  std::size_t BlockCount() const { return blockCount_; }
  // Slots of the entries; 0 when nothing is kept.
  std::size_t SlotCount() const { return slotCount_; }
  VectorWidth Width() const { return width_; }
  // Writes the values at the rows of block `block` of every gene of every
  // chromosome still marked viable, each looked up and evaluated when it is not
  // kept, and marks 'E' every chromosome with a rejected gene; split over the
  // evaluation's workers when it has them.
  void EvaluateBlock(const GeneKeys& geneKeys, std::size_t block, Evaluation& evaluation);

 private:
  struct AnySizes;
  struct ProgramSizes;
  // One tree's values while it is evaluated, every position at every row of
  // a block, and the positions of its functions with where the arguments of
  // each begin: one set for each thread that evaluates trees.
  struct TreeScratch {
    std::vector<double> cells;
    std::vector<std::uint32_t> functionPositions;
    std::vector<std::uint32_t> firstArguments;
  };
  // Where a gene of a split block finds its values: the entry that holds
  // them once the block's trees are evaluated, or, without one, the tree
  // evaluation that writes them in the gene's own place.
  struct GeneSource {
    const double* entry;
    std::size_t tree;
  };
  // A tree a split block evaluates: its key, where its values go, and the
  // entry it takes over, whose key and first word it writes (nullptr: none,
  // the tree's viability is kept in splitViable_).
  struct TreeTask {
    const char* key;
    double* values;
    double* entry;
  };
  template <typename Sizes>
  void EvaluateBlockAs(Sizes sizes, const GeneKeys& geneKeys, Evaluation& evaluation);
  void EvaluateBlockSplit(AnySizes sizes, const GeneKeys& geneKeys, Evaluation& evaluation,
                          parallel::Workers& workers);
  void PlanSplitBlock(const AnySizes& sizes, const GeneKeys& geneKeys, Evaluation& evaluation);
  void GatherSplitBlock(const AnySizes& sizes, std::size_t chromosome,
                        Evaluation& evaluation) const;
  void PrepareWorkerScratch(int threadCount);
  TreeScratch& ScratchOf(int worker) {
    return worker == 0 ? scratch_ : workerScratch_[static_cast<std::size_t>(worker - 1)];
  }
  template <typename Sizes>
  std::size_t SlotOf(Sizes sizes, const char* key) const;
  template <typename Sizes>
  const double* Find(Sizes sizes, const char* key);
  // Expanded in its callers: a call per gene costs the program's own run
  // a fiftieth of its instructions.
  template <typename Sizes>
  [[gnu::always_inline]] inline bool EvaluateTree(Sizes sizes, const char* gene, double* values,
                                                  TreeScratch& scratch) const;
  bool FillConstantLeaves(const char* gene, std::size_t symbolCount, std::size_t rows,
                          double* cells) const;
  // The values of the terminal written as `symbol` at every case; nullptr for
  // any other symbol.
  const double* LeafValues(char symbol) const {
    return leafValues_[static_cast<unsigned char>(symbol)];
  }
  void Resize(std::size_t slotCount, std::size_t keyWords, std::size_t caseCount,
              const GeneKeys& geneKeys);

  std::size_t budgetBytes_ = static_cast<std::size_t>(-1);
  std::size_t blockRowsLimit_ = kBlockRows;
  VectorWidth width_ = WidestVectorWidth();
  // Entry e takes `stride_` doubles: a word of era, block and rejection, the
  // key's words, then the gene's value at every row of its block. Entries hold
  // a gene only when their era is the cache's; era 0 has no cases, so nothing
  // is found in it.
  struct FreeStorage {
    void operator()(double* storage) const { std::free(storage); }
  };
  std::unique_ptr<double[], FreeStorage> entries_;
  std::size_t geneCount_ = 0;  // of the population the entries were sized for
  std::size_t slotCount_ = 0;
  int slotBits_ = 0;
  std::size_t keyWords_ = 0;
  std::size_t caseCount_ = 0;
  std::size_t blockRows_ = 0;  // of a full block
  std::size_t blockCount_ = 0;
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
  // The calling thread's, and one for each further worker of a split block.
  TreeScratch scratch_;
  std::vector<TreeScratch> workerScratch_;
  // A split block's plan, kept from block to block: each gene's slot and what
  // its entry held before the block (looked up on the workers), each gene's
  // source, the trees to evaluate with the viability of those kept in no
  // entry, and the split block that last took each slot with the gene that
  // took it (an entry taken serves its block to the end, so no later gene of
  // the block may take its slot over).
  std::vector<std::size_t> splitSlots_;
  std::vector<std::uint8_t> splitFound_;
  std::vector<GeneSource> splitSources_;
  std::vector<TreeTask> splitTrees_;
  std::vector<char> splitViable_;
  std::vector<std::uint32_t> slotTakers_;
  std::vector<std::uint32_t> slotTakerGenes_;
  std::uint32_t splitBlocks_ = 0;
};

// Evaluates every gene of every chromosome at the cases of the first block of
// rows (every case when they fit one block; see GeneValueCache). A chromosome
// is marked 'E' when a function of any of its genes rejects at any case of the
// block; the values of the others are written, bit for bit what a case-by-case walk of
// the grids computes. Consumes the value layer, which ends with the evaluation.
// With `workers`, each block's work is split over them, with the same
// results to the bit.
Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation,
                              genome::Buffer<double> parseTreeValues, const GeneKeys& geneKeys,
                              const genome::CaseTable& cases, double overflowLimit,
                              GeneValueCache& cache, parallel::Workers* workers = nullptr);

// True when a block of cases follows the evaluation's.
bool HasNextBlock(const Evaluation& evaluation);

// Evaluates the block after the evaluation's in its place, as the first was;
// chromosomes marked 'E' by then are skipped. Call only when HasNextBlock.
void EvaluateNextBlock(Evaluation& evaluation);

}  // namespace gep::expression
