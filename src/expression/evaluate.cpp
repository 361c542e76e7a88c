#include "expression/evaluate.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "expression/case_count.hpp"
#include "expression/elementary.hpp"
#include "genome/functions.hpp"
#include "genome/symbol_set.hpp"

namespace gep::expression {

namespace {

// One tree at one block of rows, as its functions are applied: the positions
// of its functions with where the arguments of each begin, and where the
// values of every position are.
struct TreeBlock {
  const char* gene;
  const std::uint32_t* functionPositions;
  const std::uint32_t* firstArguments;
  std::size_t functionCount;
  // The values of each terminal at every case, nullptr for other symbols.
  const std::array<const double*, 256>* leafValues;
  std::size_t firstCase;
  // Every position's values at the block's rows, for the positions that are no terminal.
  double* cells;
  double overflowLimit;

  const double* ValuesAt(std::size_t position, std::size_t rows) const {
    const double* const leaf = (*leafValues)[static_cast<unsigned char>(gene[position])];
    return leaf != nullptr ? leaf + firstCase : cells + position * rows;
  }
};

#define GEP_WIDTH_KERNELS "expression/kernels-inl.hpp"
#include "expression/for_each_width-inl.hpp"
#undef GEP_WIDTH_KERNELS

struct WidthKernels {
  bool (*applyTreeFunctions)(const TreeBlock& tree, std::size_t rows);
  bool (*apply)(char symbol, const double* x, const double* y, const double* z,
                double overflowLimit, double* result, std::size_t rows);
};

const WidthKernels& KernelsOf(VectorWidth width) {
  static constexpr std::array<WidthKernels, kVectorWidths.size()> kKernels = {{
      {sse2::ApplyTreeFunctionsToRows, sse2::ApplyToRows},
      {avx2::ApplyTreeFunctionsToRows, avx2::ApplyToRows},
      {avx512::ApplyTreeFunctionsToRows, avx512::ApplyToRows},
  }};
  return kKernels[KernelIndex(width)];
}

constexpr double kSmallestSlotCount = 512;
// The trees and the chromosomes a worker takes at a time in a split block: a
// few microseconds of work each at a block of 512 rows.
constexpr std::size_t kSplitTrees = 4;
constexpr std::size_t kSplitChromosomes = 16;
constexpr std::size_t kSplitGenes = 64;
// More arguments than any gene has positions.
constexpr std::uint32_t kUnknownSymbol = 0xFFFFFFFF;
// An entry's first word: the era in the low 32 bits, then the rejection, then the block.
constexpr std::uint64_t kRejectedBit = std::uint64_t{1} << 32;
constexpr int kBlockShift = 33;

// The hash of a key's words; for a one-block key, (w0 * c0) ^ (w1 * c1).
std::uint64_t MixWord(std::uint64_t word, std::size_t index) {
  constexpr std::uint64_t kMultipliers[] = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL};
  return std::rotl(word * kMultipliers[index % 2], static_cast<int>(23 * (index / 2)));
}

// What a split block's lookup found in a gene's entry before the block.
constexpr std::uint8_t kNotFound = 0;
constexpr std::uint8_t kFoundViable = 1;
constexpr std::uint8_t kFoundRejected = 2;

std::uint8_t Lookup(const double* entry, std::uint64_t tag, const char* key, std::size_t keyWords) {
  std::uint64_t state;
  std::memcpy(&state, entry, sizeof state);
  if ((state & ~kRejectedBit) != tag ||
      std::memcmp(entry + 1, key, keyWords * sizeof(std::uint64_t)) != 0) {
    return kNotFound;
  }
  return (state & kRejectedBit) != 0 ? kFoundRejected : kFoundViable;
}

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// The entries of a large cache are touched all over within a generation: on
// pages of 2 MiB, where the system offers them, that is one page fault where
// small pages take 512. Only the whole large pages within the storage are
// asked for, and a refusal leaves the small ones.
void AdviseLargePages(void* storage, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(storage);
  const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void ClearEras(double* entries, std::size_t slotCount, std::size_t stride) {
  for (std::size_t slot = 0; slot < slotCount; ++slot) {
    const std::uint64_t empty = 0;
    std::memcpy(&entries[slot * stride], &empty, sizeof empty);
  }
}

}  // namespace

// The sizes of a block: the words of a key, the rows, the doubles of an
// entry, and where the block lies.
struct GeneValueCache::AnySizes {
  static constexpr bool kMayHoldConstants = true;
  static constexpr bool kMayKeepNothing = true;
  std::size_t keyWords;
  std::size_t rows;
  std::size_t stride;
  std::size_t block;
  std::size_t firstCase;
  // The run's width.
  bool (*applyTreeFunctions)(const TreeBlock& tree, std::size_t rows);
  std::size_t KeyWords() const { return keyWords; }
  AnyCases Cases() const { return AnyCases{rows}; }
  std::size_t Stride() const { return stride; }
  std::size_t Block() const { return block; }
  std::size_t FirstCase() const { return firstCase; }
  bool ApplyTreeFunctions(const TreeBlock& tree) const { return applyTreeFunctions(tree, rows); }
};

// Genes that fit one key block, ten cases in one block, and a cache: the
// program's own experiment, whose kernels are compiled for these sizes.
struct GeneValueCache::ProgramSizes {
  static constexpr bool kMayHoldConstants = false;
  static constexpr bool kMayKeepNothing = false;
  static constexpr std::size_t KeyWords() { return GeneKeys::kKeyBlock / 8; }
  static constexpr ProgramCases Cases() { return {}; }
  static constexpr std::size_t Stride() { return 1 + KeyWords() + Cases().size(); }
  static constexpr std::size_t Block() { return 0; }
  static constexpr std::size_t FirstCase() { return 0; }
  // Ten cases fill five registers of the baseline's two lanes, whatever the
  // run's width, and the kernels are expanded here: a call through a pointer
  // would cost the program's own run.
  static bool ApplyTreeFunctions(const TreeBlock& tree) {
    return sse2::ApplyTreeFunctions(tree, Cases());
  }
};

bool ApplyAtEveryCase(VectorWidth width, char symbol, std::span<const double> x,
                      std::span<const double> y, double overflowLimit, std::span<double> result) {
  assert(x.size() == result.size() && y.size() == result.size());
  assert(Arity(symbol) < 3);
  return KernelsOf(width).apply(symbol, x.data(), y.data(), y.data(), overflowLimit, result.data(),
                                result.size());
}

bool ApplyAtEveryCase(VectorWidth width, char symbol, std::span<const double> x,
                      std::span<const double> y, std::span<const double> z, double overflowLimit,
                      std::span<double> result) {
  assert(x.size() == result.size() && y.size() == result.size() && z.size() == result.size());
  return KernelsOf(width).apply(symbol, x.data(), y.data(), z.data(), overflowLimit, result.data(),
                                result.size());
}

double GeneValueCacheSlots(double geneCount, double blockCount, double entryBytes,
                           double budgetBytes) {
  const double affordable = std::floor(budgetBytes / entryBytes);
  if (affordable < 2) return 0;
  const double wanted = std::max(kSmallestSlotCount, 2 * geneCount * blockCount);
  // Bounded by the budget, which is finite: at most 64 doublings.
  double slots = 2;
  while (slots < wanted && 2 * slots <= affordable) slots *= 2;
  return slots;
}

void GeneValueCache::Resize(std::size_t slotCount, std::size_t keyWords, std::size_t caseCount,
                            const GeneKeys& geneKeys) {
  const std::size_t geneLength = geneKeys.geneLength();
  geneCount_ = geneKeys.geneCount();
  slotCount_ = slotCount;
  slotBits_ = std::countr_zero(slotCount);
  keyWords_ = keyWords;
  caseCount_ = caseCount;
  blockRows_ = BlockRowsFor(caseCount);
  blockCount_ = BlockCountFor(caseCount);
  geneLength_ = geneLength;
  expressedLength_ = geneKeys.expressedLength();
  constantCount_ = geneKeys.constantCount();
  constantsOffset_ = geneKeys.constantsOffset();
  stride_ = 1 + keyWords + blockRows_;
  // Values are written before they are read, so only the era words need be
  // 0. A large cache takes zeroed storage, which the system hands out
  // untouched: its pages are first touched when an entry is written, by
  // whichever thread evaluates it, not all before the first generation. A
  // small one clears its era words, cheaper than zeroing every value. Without
  // slots one entry holds the gene at hand.
  const std::size_t entryCount = std::max<std::size_t>(slotCount, 1);
  const std::size_t doubles = entryCount * stride_;
  const std::size_t bytes = doubles * sizeof(double);
  const bool large = bytes >= kLargePage;
  entries_.reset();  // the old storage goes before the new is taken
  entries_.reset(
      static_cast<double*>(large ? std::calloc(doubles, sizeof(double)) : std::malloc(bytes)));
  if (!entries_) throw std::bad_alloc();
  if (large) {
    AdviseLargePages(entries_.get(), bytes);
  } else {
    ClearEras(entries_.get(), entryCount, stride_);
  }
  scratch_.cells.resize(geneLength * blockRows_);
  scratch_.functionPositions.resize(geneLength);
  scratch_.firstArguments.resize(geneLength);
  workerScratch_.clear();
  slotTakers_.clear();
  splitBlocks_ = 0;
  era_ = 0;
}

void GeneValueCache::UseCases(const genome::CaseTable& cases, double overflowLimit,
                              const GeneKeys& geneKeys) {
  const std::size_t keyWords = geneKeys.keyBytes() / 8;
  const auto caseCount = static_cast<std::size_t>(cases.caseCount());
  if (geneKeys.geneCount() != geneCount_ || keyWords != keyWords_ || caseCount != caseCount_ ||
      geneKeys.geneLength() != geneLength_ || geneKeys.expressedLength() != expressedLength_ ||
      geneKeys.constantCount() != constantCount_) {
    const auto slotCount = static_cast<std::size_t>(GeneValueCacheSlots(
        static_cast<double>(geneKeys.geneCount()), static_cast<double>(BlockCountFor(caseCount)),
        static_cast<double>((1 + keyWords + BlockRowsFor(caseCount)) * sizeof(double)),
        static_cast<double>(budgetBytes_)));
    Resize(slotCount, keyWords, caseCount, geneKeys);
  }
  // Compared bit for bit: a NaN input is the same case as itself.
  const bool same =
      era_ != 0 && terminals_ == cases.terminals && inputs_.size() == cases.inputs.size() &&
      std::memcmp(inputs_.data(), cases.inputs.data(), inputs_.size() * sizeof(double)) == 0 &&
      std::bit_cast<std::uint64_t>(overflowLimit) == std::bit_cast<std::uint64_t>(overflowLimit_);
  if (same) return;
  terminals_ = cases.terminals;
  inputs_ = cases.inputs;
  leafValues_.fill(nullptr);
  for (std::size_t symbol = 0; symbol < treeArity_.size(); ++symbol) {
    treeArity_[symbol] = kArities[symbol] == 0 ? kUnknownSymbol : kArities[symbol];
  }
  for (std::size_t terminal = 0; terminal < terminals_.size(); ++terminal) {
    const auto symbol = static_cast<unsigned char>(terminals_[terminal]);
    leafValues_[symbol] = inputs_.data() + terminal * caseCount;
    treeArity_[symbol] = 0;
  }
  // The constant's leaf values come from each gene's own constants.
  if (constantCount_ > 0) treeArity_[static_cast<unsigned char>(genome::kConstantSymbol)] = 0;
  overflowLimit_ = overflowLimit;
  Forget();
}

void GeneValueCache::Forget() {
  ++era_;
  // After 2^32 eras the count would meet the entries of earlier ones again.
  if (era_ == 0) {
    ClearEras(entries_.get(), std::max<std::size_t>(slotCount_, 1), stride_);
    era_ = 1;
  }
}

// The first pass reads the tree: the symbols up to the one where every argument
// has its symbol, which is where the level-order reading of the gene stops, and
// lists the positions of its functions with the position of their first
// argument. The functions are then applied from the last to the first: every
// argument of a function lies after it in level order, so it has its values by
// then. The order of the functions does not change any value, and a rejection
// anywhere marks the chromosome whichever function is met first.
template <typename Sizes>
bool GeneValueCache::EvaluateTree(Sizes sizes, const char* gene, double* values,
                                  TreeScratch& scratch) const {
  std::uint32_t* const functionPositions = scratch.functionPositions.data();
  std::uint32_t* const firstArguments = scratch.firstArguments.data();
  // A symbol outside the vocabulary asks for more arguments than any gene
  // holds, so one test finds both a tree cut short by its gene's end and an
  // unknown symbol.
  const std::size_t expressedLength = expressedLength_;
  std::size_t symbolCount = 0;
  std::size_t functionCount = 0;
  for (std::size_t needed = 1; symbolCount < needed; ++symbolCount) {
    const std::uint32_t arity = treeArity_[static_cast<unsigned char>(gene[symbolCount])];
    // Written at every position, kept only past a function.
    functionPositions[functionCount] = static_cast<std::uint32_t>(symbolCount);
    firstArguments[functionCount] = static_cast<std::uint32_t>(needed);
    functionCount += arity != 0 ? 1 : 0;
    needed += arity;
    if (needed > expressedLength) return false;
  }
  const auto cases = sizes.Cases();
  const std::size_t rows = cases.size();
  if constexpr (Sizes::kMayHoldConstants) {
    if (constantCount_ > 0 && !FillConstantLeaves(gene, symbolCount, rows, scratch.cells.data())) {
      return false;
    }
  }
  const TreeBlock tree{gene,         functionPositions, firstArguments,       functionCount,
                       &leafValues_, sizes.FirstCase(), scratch.cells.data(), overflowLimit_};
  if (!sizes.ApplyTreeFunctions(tree)) return false;
  std::memcpy(values, tree.ValuesAt(0, rows), rows * sizeof(double));
  return true;
}

// The k-th `?` of the tree, in reading order, stands for the constant that
// the k-th domain position names (the domain read again from its start when
// the tree holds more `?` than it has positions); its cells hold that value at
// every row. An index the gene has no constant for rejects the gene.
bool GeneValueCache::FillConstantLeaves(const char* gene, std::size_t symbolCount, std::size_t rows,
                                        double* cells) const {
  const std::size_t domainLength = geneLength_ - expressedLength_;
  std::size_t next = 0;
  for (std::size_t position = 0; position < symbolCount; ++position) {
    if (gene[position] != genome::kConstantSymbol) continue;
    const int index = gene[expressedLength_ + next % domainLength] - genome::ConstantIndexSymbol(0);
    ++next;
    if (index < 0 || static_cast<std::size_t>(index) >= constantCount_) return false;
    double constant;
    std::memcpy(&constant,
                gene + constantsOffset_ + static_cast<std::size_t>(index) * sizeof constant,
                sizeof constant);
    std::fill_n(cells + position * rows, rows, constant);
  }
  return true;
}

// An entry holds a gene's values when its era and block are the cache's and
// its key's words are the gene's. A cache that keeps nothing works every gene
// out in its one entry and never finds it there.
template <typename Sizes>
std::size_t GeneValueCache::SlotOf(Sizes sizes, const char* key) const {
  const std::size_t keyWords = sizes.KeyWords();
  std::uint64_t hash = 0;
  for (std::size_t word = 0; word < keyWords; ++word) {
    std::uint64_t value;
    std::memcpy(&value, key + 8 * word, sizeof value);
    hash ^= MixWord(value, word);
  }
  hash ^= MixWord(sizes.Block(), keyWords);
  return static_cast<std::size_t>(hash >> (64 - slotBits_));
}

template <typename Sizes>
const double* GeneValueCache::Find(Sizes sizes, const char* key) {
  const std::size_t keyWords = sizes.KeyWords();
  const bool keeps = !Sizes::kMayKeepNothing || slotCount_ != 0;
  const std::size_t slot = keeps ? SlotOf(sizes, key) : 0;
  double* const entry = &entries_[slot * sizes.Stride()];
  double* const values = entry + 1 + keyWords;
  const std::uint64_t tag = era_ | (static_cast<std::uint64_t>(sizes.Block()) << kBlockShift);
  std::uint64_t state;
  std::memcpy(&state, entry, sizeof state);
  if (keeps && (state & ~kRejectedBit) == tag &&
      std::memcmp(entry + 1, key, keyWords * sizeof(std::uint64_t)) == 0) {
    return (state & kRejectedBit) != 0 ? nullptr : values;
  }
  std::memcpy(entry + 1, key, keyWords * sizeof(std::uint64_t));
  const bool viable = EvaluateTree(sizes, key, values, scratch_);
  state = tag | (viable ? 0 : kRejectedBit);
  std::memcpy(entry, &state, sizeof state);
  return viable ? values : nullptr;
}

template <typename Sizes>
void GeneValueCache::EvaluateBlockAs(Sizes sizes, const GeneKeys& geneKeys,
                                     Evaluation& evaluation) {
  const std::size_t genes = geneKeys.genesPerChromosome();
  const std::size_t rows = sizes.Cases().size();
  const std::size_t keyBytes = sizes.KeyWords() * sizeof(std::uint64_t);
  const char* key = geneKeys.Key(0);
  double* geneValues = evaluation.geneValues.data();
  for (std::size_t chromosome = 0; chromosome < geneKeys.chromosomeCount(); ++chromosome) {
    if (evaluation.marks[chromosome] == kViable) {
      for (std::size_t gene = 0; gene < genes; ++gene) {
        const double* const values = Find(sizes, key + gene * keyBytes);
        // The genes after a rejected one are never read, so they are not looked at.
        if (values == nullptr) {
          evaluation.marks[chromosome] = kNonViable;
          break;
        }
        std::memcpy(geneValues + gene * rows, values, rows * sizeof(double));
      }
    }
    key += genes * keyBytes;
    geneValues += genes * rows;
  }
}

void GeneValueCache::PrepareWorkerScratch(int threadCount) {
  workerScratch_.resize(static_cast<std::size_t>(threadCount - 1));
  for (TreeScratch& scratch : workerScratch_) {
    scratch.cells.resize(scratch_.cells.size());
    scratch.functionPositions.resize(scratch_.functionPositions.size());
    scratch.firstArguments.resize(scratch_.firstArguments.size());
  }
}

// The serial part of a split block, in the order of the serial evaluation:
// each gene of a viable chromosome is looked up, a rejection kept marks its
// chromosome at once, and a gene not kept takes its slot's entry and is
// listed for evaluation. A gene met again later in the block finds the entry
// its first meeting took; a gene whose slot an earlier gene of the block took
// is evaluated in its own place and kept nowhere. Which genes are kept never
// changes a value, only how often one is evaluated.
void GeneValueCache::PlanSplitBlock(const AnySizes& sizes, const GeneKeys& geneKeys,
                                    Evaluation& evaluation) {
  const std::size_t genes = geneKeys.genesPerChromosome();
  const std::size_t keyBytes = sizes.KeyWords() * sizeof(std::uint64_t);
  // Made at the first split block: a run that splits none never needs them.
  if (slotTakers_.size() != slotCount_) {
    slotTakers_.assign(slotCount_, 0);
    slotTakerGenes_.assign(slotCount_, 0);
  }
  if (++splitBlocks_ == 0) {
    std::ranges::fill(slotTakers_, 0);
    splitBlocks_ = 1;
  }
  splitSources_.resize(geneKeys.geneCount());
  splitTrees_.clear();
  for (std::size_t chromosome = 0; chromosome < geneKeys.chromosomeCount(); ++chromosome) {
    if (evaluation.marks[chromosome] != kViable) continue;
    for (std::size_t gene = 0; gene < genes; ++gene) {
      const std::size_t index = chromosome * genes + gene;
      const char* const key = geneKeys.Key(index);
      GeneSource& source = splitSources_[index];
      double* const ownPlace =
          evaluation.geneValues.data() + gene * sizes.rows + chromosome * genes * sizes.rows;
      if (slotCount_ == 0) {
        source = {nullptr, splitTrees_.size()};
        splitTrees_.push_back({key, ownPlace, nullptr});
        continue;
      }
      const std::size_t slot = splitSlots_[index];
      double* const entry = &entries_[slot * sizes.stride];
      if (slotTakers_[slot] == splitBlocks_) {
        // The entry holds the gene that took it in this block, without a
        // rejection yet.
        if (std::memcmp(geneKeys.Key(slotTakerGenes_[slot]), key, keyBytes) == 0) {
          source = {entry, 0};
        } else {
          source = {nullptr, splitTrees_.size()};
          splitTrees_.push_back({key, ownPlace, nullptr});
        }
        continue;
      }
      // The entry is as the block found it.
      if (splitFound_[index] == kFoundRejected) {
        evaluation.marks[chromosome] = kNonViable;
        break;
      }
      slotTakers_[slot] = splitBlocks_;
      slotTakerGenes_[slot] = static_cast<std::uint32_t>(index);
      source = {entry, 0};
      if (splitFound_[index] == kNotFound)
        splitTrees_.push_back({key, entry + 1 + sizes.keyWords, entry});
    }
  }
}

// Copies a viable chromosome's gene values to its place from their entries,
// or marks it 'E' at its first rejected gene.
void GeneValueCache::GatherSplitBlock(const AnySizes& sizes, std::size_t chromosome,
                                      Evaluation& evaluation) const {
  const std::size_t genes = evaluation.geneCount;
  for (std::size_t gene = 0; gene < genes; ++gene) {
    const GeneSource& source = splitSources_[chromosome * genes + gene];
    if (source.entry == nullptr) {
      if (splitViable_[source.tree] == 0) {
        evaluation.marks[chromosome] = kNonViable;
        return;
      }
      continue;
    }
    std::uint64_t state;
    std::memcpy(&state, source.entry, sizeof state);
    if ((state & kRejectedBit) != 0) {
      evaluation.marks[chromosome] = kNonViable;
      return;
    }
    std::memcpy(evaluation.geneValues.data() + (chromosome * genes + gene) * sizes.rows,
                source.entry + 1 + sizes.keyWords, sizes.rows * sizeof(double));
  }
}

// Planned on the calling thread, then every listed tree evaluated on the
// workers, each into its own place with scratch of its worker's, then each
// chromosome's genes gathered. The same values and marks as the serial
// evaluation whatever the workers: a gene's values and rejection follow from
// its key alone.
void GeneValueCache::EvaluateBlockSplit(AnySizes sizes, const GeneKeys& geneKeys,
                                        Evaluation& evaluation, parallel::Workers& workers) {
  PrepareWorkerScratch(workers.ThreadCount());
  // Every gene is looked up in the entries as the block finds them on the
  // workers; the calling thread then reads no entry, only who took each slot
  // before the gene in the serial order.
  const std::uint64_t tag = era_ | (static_cast<std::uint64_t>(sizes.block) << kBlockShift);
  if (slotCount_ != 0) {
    splitSlots_.resize(geneKeys.geneCount());
    splitFound_.resize(geneKeys.geneCount());
    workers.ForEachRange(
        geneKeys.geneCount(), kSplitGenes, [&](std::size_t begin, std::size_t end, int) {
          for (std::size_t gene = begin; gene < end; ++gene) {
            const char* const key = geneKeys.Key(gene);
            const std::size_t slot = SlotOf(sizes, key);
            splitSlots_[gene] = slot;
            splitFound_[gene] = Lookup(&entries_[slot * sizes.stride], tag, key, sizes.keyWords);
          }
        });
  }
  PlanSplitBlock(sizes, geneKeys, evaluation);
  splitViable_.resize(splitTrees_.size());
  workers.ForEachRange(
      splitTrees_.size(), kSplitTrees, [&](std::size_t begin, std::size_t end, int worker) {
        TreeScratch& scratch = ScratchOf(worker);
        for (std::size_t tree = begin; tree < end; ++tree) {
          const TreeTask& task = splitTrees_[tree];
          const bool viable = EvaluateTree(sizes, task.key, task.values, scratch);
          if (task.entry == nullptr) {
            splitViable_[tree] = viable ? 1 : 0;
            continue;
          }
          const std::uint64_t state = tag | (viable ? 0 : kRejectedBit);
          std::memcpy(task.entry, &state, sizeof state);
          std::memcpy(task.entry + 1, task.key, sizes.keyWords * sizeof(std::uint64_t));
        }
      });
  workers.ForEachRange(geneKeys.chromosomeCount(), kSplitChromosomes,
                       [&](std::size_t begin, std::size_t end, int) {
                         for (std::size_t chromosome = begin; chromosome < end; ++chromosome) {
                           if (evaluation.marks[chromosome] == kViable) {
                             GatherSplitBlock(sizes, chromosome, evaluation);
                           }
                         }
                       });
}

void GeneValueCache::EvaluateBlock(const GeneKeys& geneKeys, std::size_t block,
                                   Evaluation& evaluation) {
  assert(geneKeys.keyBytes() / 8 == keyWords_ && block < blockCount_);
  const std::size_t firstCase = block * blockRows_;
  const std::size_t rows = std::min(blockRows_, caseCount_ - firstCase);
  evaluation.firstCase = firstCase;
  evaluation.caseCount = rows;
  const AnySizes sizes{keyWords_, rows,      stride_,
                       block,     firstCase, KernelsOf(width_).applyTreeFunctions};
  if (evaluation.workers != nullptr) {
    EvaluateBlockSplit(sizes, geneKeys, evaluation, *evaluation.workers);
  } else if (keyWords_ == ProgramSizes::KeyWords() && caseCount_ == kProgramCaseCount &&
             blockCount_ == 1 && constantCount_ == 0 && slotCount_ != 0) {
    EvaluateBlockAs(ProgramSizes{}, geneKeys, evaluation);
  } else {
    EvaluateBlockAs(sizes, geneKeys, evaluation);
  }
}

Evaluation EvaluateParseTrees(genome::AllocationPolicy& allocation,
                              genome::Buffer<double> parseTreeValues, const GeneKeys& geneKeys,
                              const genome::CaseTable& cases, double overflowLimit,
                              GeneValueCache& cache, parallel::Workers* workers) {
  const std::size_t chromosomes = geneKeys.chromosomeCount();
  const std::size_t genes = geneKeys.genesPerChromosome();
  const std::size_t rows = cache.BlockRowsFor(static_cast<std::size_t>(cases.caseCount()));
  Evaluation evaluation{
      genome::CreateBuffer<double>(allocation, chromosomes * genes * rows, "pResultadosModelo"),
      genome::CreateBuffer<char>(allocation, chromosomes, "pResultadosSimbolicos"),
      genes,
      rows,
      0,
      &geneKeys,
      &cache,
      cache.Width(),
      workers};
  std::ranges::fill(evaluation.marks.span(), kViable);
  cache.UseCases(cases, overflowLimit, geneKeys);
  cache.EvaluateBlock(geneKeys, 0, evaluation);
  parseTreeValues = {};
  return evaluation;
}

bool HasNextBlock(const Evaluation& evaluation) {
  return evaluation.cache != nullptr &&
         evaluation.firstCase + evaluation.caseCount < evaluation.cache->CaseCount();
}

// Every block but the last is full, so the next begins a whole block further.
void EvaluateNextBlock(Evaluation& evaluation) {
  assert(HasNextBlock(evaluation));
  const std::size_t block = evaluation.firstCase / evaluation.caseCount + 1;
  evaluation.cache->EvaluateBlock(*evaluation.geneKeys, block, evaluation);
}

}  // namespace gep::expression
