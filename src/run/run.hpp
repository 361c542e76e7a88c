#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/experiment.hpp"
#include "expression/evaluate.hpp"
#include "expression/grid.hpp"
#include "genome/buffer.hpp"
#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"
#include "operators/distinct_draw.hpp"
#include "parallel/workers.hpp"
#include "random/generator.hpp"
#include "report/writer.hpp"
#include "selection/fitness.hpp"
#include "selection/statistics.hpp"
#include "tuning/tunable_chromosome.hpp"

namespace gep::run {

// How a run ended. Only the first three leave a result to study.
enum class Ending {
  kSolved,          // the best chromosome solved the cases (absolute: reached the maximum fitness)
  kLastGeneration,  // every generation ran
  kExtinct,         // a generation after the first scored nothing
  kOutOfMemory,
  kNothingScores,  // generation 0 scored nothing RunContext::recreationLimit + 1 times
  kStopped,        // RunContext::stop was set: asked to end before its last generation
};

// Chooses the fitness cases each evaluation is scored against. The run always
// uses its experiment's cases; tests substitute unreachable ones to make a
// generation score nothing.
class ScoringCases {
 public:
  virtual ~ScoringCases() = default;
  // `evaluation` counts the generations evaluated so far in this run, from 0,
  // repeated attempts at generation 0 included.
  virtual const genome::CaseTable& CasesFor(int evaluation,
                                            const genome::CaseTable& experimentCases) = 0;
};

// The report file as the making of a first population sees it: the file is
// held open a second time while the population is made, and nothing is
// written through it.
class ReportReopener {
 public:
  virtual ~ReportReopener() = default;
  virtual void Open() = 0;
  virtual void Close() = 0;
};

// The gene values of a block (chromosomes x genes x rows) from which a run
// splits a generation's evaluation over its workers; below it, a block takes
// less than about 0.3 ms and the run works on its calling thread alone, as it
// does with one thread. Constant tuning is split from the same work: tuned
// chromosomes x genes x cases.
inline constexpr std::size_t kLeastSplitWork = std::size_t{1} << 16;

// Where a run writes, what it may allocate and how long it tries. Every member
// may be left out; an empty context is a run that writes nothing.
struct RunContext {
  std::ostream* console = nullptr;                 // "Gen. N: g" lines and the memory message
  report::ReportWriter* report = nullptr;          // nullptr: no report
  ReportReopener* reopener = nullptr;              // nullptr: the report is not opened again
  genome::AllocationPolicy* allocation = nullptr;  // nullptr: the heap decides
  std::ostream* errors = nullptr;                  // "gep: out of memory"; nullptr: std::cerr
  // The line written on `errors` for a failed allocation that is not a named
  // buffer; empty: the program's own, "gep: out of memory".
  std::string_view outOfMemoryLine = {};
  ScoringCases* scoringCases = nullptr;  // nullptr: the experiment's cases
  // How many times a generation 0 that scored nothing is made anew before the
  // run gives up (Ending::kNothingScores); below 0, without end, as the
  // program does. An experiment can be such that no chromosome ever scores.
  int recreationLimit = -1;
  // Set by another thread (Ctrl-C in a caller): the run ends after its
  // current generation with Ending::kStopped. nullptr: it never stops early.
  const std::atomic<bool>* stop = nullptr;
  // Rows of a block of cases evaluated at once; tests ask for others to show
  // that results do not depend on it.
  std::size_t blockRows = expression::kBlockRows;
  // The width of the evaluation and fitness kernels, which the processor must
  // run; tests ask for each to show that results do not depend on it.
  expression::VectorWidth vectorWidth = expression::WidestVectorWidth();
  // The threads the run may split its evaluation and tuning over; nullptr:
  // the calling thread alone. Results do not depend on them.
  parallel::Workers* workers = nullptr;
  // The work from which it splits (see kLeastSplitWork); tests ask for others.
  std::size_t leastSplitWork = kLeastSplitWork;
};

struct RunSummary {
  Ending ending = Ending::kLastGeneration;
  // What the run resolved from its experiment: sizes, linking function,
  // maximum fitness. Absent only when memory ran out.
  std::optional<genome::RunParameters> parameters{};
  int generationsListed = 0;  // full generations, numbered 0 to generationsListed - 1
  int bestIndex = 0;          // of the last listed generation
  double bestFitness = 0.0;   // of the last listed generation
  // The symbols of chromosome bestIndex of the last listed generation: the
  // run's result, also after an extinction. One symbol per position.
  std::string bestChromosome{};
  // The constants of that chromosome, gene by gene (constantCount of each);
  // empty without constants.
  std::vector<double> bestConstants{};
  // Rows 0 to generationsListed - 1 of the run's statistics arrays: one per
  // listed generation.
  std::vector<double> bestFitnessByGeneration{};
  std::vector<double> averageFitnessByGeneration{};
  int recreations = 0;  // times generation 0 scored nothing and was made anew
};

// One search of an experiment, first generation to last. Holds all mutable
// state, so Runs can share a process.
class Run {
 public:
  Run(std::uint32_t seed, const experiment::Experiment& experiment, const RunContext& context);

  // Writes the header and runs every generation; call it once. Throws
  // genome::OutOfMemory when a named buffer cannot be created, std::bad_alloc
  // when any other allocation fails.
  RunSummary Execute();

 private:
  RunSummary Finish(Ending ending);  // hands the summary over: the run is done
  bool StopRequested() const;
  void CreateRunBuffers();
  void GeneratePopulation();
  bool RunGeneration();  // false when the generation scored nothing
  void ApplyElitism();
  selection::FitnessResult Score();
  selection::FitnessResult ScoreAgainst(const genome::CaseTable& cases);
  // Tunes the constants of the generation's best chromosomes; true when any changed.
  bool TuneBestConstants(const selection::FitnessResult& fitness, const genome::CaseTable& cases);
  tuning::TunableChromosome TunableChromosomeOf(std::size_t chromosome) const;
  void ReportAndRecord(const selection::FitnessResult& fitness);
  void Vary(const selection::FitnessResult& fitness);
  void WriteGenerationLine();
  // The workers to split `work` over, or nullptr to do it on the calling thread.
  parallel::Workers* WorkersFor(std::size_t work) const;

  // What the run resolved and what it found, handed over whole when it ends.
  // Declared first: every other member is sized from its parameters.
  RunSummary summary_;
  const genome::RunParameters& params_;  // *summary_.parameters
  // Copies: a Run never points at its experiment.
  genome::SymbolSet symbolSet_;
  genome::CaseTable cases_;
  double overflowLimit_;
  random::GeneratorState generator_;
  RunContext context_;
  genome::HeapAllocation heap_;  // decides when the context names no policy
  // The policy decides every creation; the storage of released buffers is
  // reused, so it is declared before every buffer it serves.
  genome::RecyclingAllocation allocation_;

  genome::Buffer<std::int32_t> codes_;  // pCromossomaNumerico
  genome::Buffer<char> symbols_;        // pCromossomaSimbolico
  // With random constants: constant j of gene g of chromosome i at
  // (i * geneCount + g) * constantCount + j. Empty without them.
  std::vector<double> constants_;
  selection::RunStatistics statistics_;
  // pParseTree: created for the run, as ever, but left unfilled; evaluation
  // works from the trees that translation reads.
  genome::Buffer<char> parseTree_;
  expression::GeneKeys geneKeys_;
  expression::GeneValueCache geneValueCache_;
  // The operators' choices, refilled every generation in storage made once.
  operators::ChromosomeList chosen_;
  std::vector<int> mutationPoints_;
  int generation_ = 0;
  int evaluations_ = 0;
  bool solved_ = false;  // the last listed generation's best solves the cases
};

// Executes one run and never throws for lack of memory: a named buffer that
// cannot be created ends it at once with the program's memory message on the
// console, any other failed allocation with "gep: out of memory" on the error
// stream; both return Ending::kOutOfMemory. The report stays line-complete.
RunSummary RunToCompletion(std::uint32_t seed, const experiment::Experiment& experiment,
                           const RunContext& context);

// Writes the line of a failed allocation that is not a named buffer: `line`,
// or the program's own when it is empty.
void WriteOutOfMemoryLine(std::ostream& errors, std::string_view line = {});

}  // namespace gep::run
