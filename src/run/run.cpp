/*
 * Carries one search from its first generation to its end and turns what it found into a
 * RunSummary. The constructor resolves the parameters into the summary and sizes the long-lived
 * storage from them; Execute then writes the report header, creates the population buffers and
 * loops over generations. Each generation puts the previous best back at chromosome 0, scores the
 * population (tuning the best constants and scoring again when asked), records statistics and the
 * report, then varies the numeric codes and refreshes the symbols from them. The symbols are what
 * the next scoring reads. RunToCompletion wraps all of this so that a failed allocation becomes an
 * Ending::kOutOfMemory summary.
 */
#include "run/run.hpp"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <new>
#include <numeric>
#include <span>
#include <utility>

#include "experiment/resolve.hpp"
#include "expression/evaluate.hpp"
#include "genome/constants.hpp"
#include "genome/initial_population.hpp"
#include "genome/population.hpp"
#include "operators/constant_mutation.hpp"
#include "operators/domain_inversion.hpp"
#include "operators/domain_mutation.hpp"
#include "operators/domain_transposition.hpp"
#include "operators/gene_transposition.hpp"
#include "operators/is_transposition.hpp"
#include "operators/mutation.hpp"
#include "operators/recombination.hpp"
#include "operators/ris_transposition.hpp"
#include "selection/roulette.hpp"
#include "tuning/tune.hpp"

namespace gep::run {

namespace {

// Turns cacheMib into the gene-value cache's byte budget: cacheMib 64 gives 64 * 1048576 =
// 67108864 bytes.
constexpr std::size_t kMebibyte = std::size_t{1} << 20;

}  // namespace

// An empty `line` falls back to the program's fixed message, and the stream is flushed at once so
// the line is not left in its buffer.
void WriteOutOfMemoryLine(std::ostream& errors, std::string_view line) {
  errors << (line.empty() ? "gep: out of memory" : line) << '\n';
  errors.flush();
}

// Initialisation follows declaration order: summary_ comes first so that params_ can refer into
// its parameters, and the cache, chosen_ and mutationPoints_ are sized from params_. allocation_
// wraps the context's policy, or heap_ when the context names none.
Run::Run(std::uint32_t seed, const experiment::Experiment& experiment, const RunContext& context)
    : summary_{.parameters = experiment::ResolveRunParameters(experiment)},
      params_(*summary_.parameters),
      symbolSet_(experiment::MakeSymbolSet(experiment)),
      cases_(experiment.cases),
      overflowLimit_(genome::ComputeOverflowLimit()),
      generator_(seed),
      context_(context),
      allocation_(context.allocation != nullptr ? *context.allocation : heap_),
      geneValueCache_(static_cast<std::size_t>(params_.cacheMib) * kMebibyte, context.blockRows,
                      context.vectorWidth),
      chosen_(params_.populationSize),
      mutationPoints_(static_cast<std::size_t>(params_.mutationPointCount)) {
  // Rows are added as generations are listed: a run's memory follows the
  // generations it uses, not its limit.
  const std::size_t firstRows =
      std::min(static_cast<std::size_t>(params_.generationCount), selection::kFirstStatisticsRows);
  summary_.bestFitnessByGeneration.reserve(firstRows);
  summary_.averageFitnessByGeneration.reserve(firstRows);
  // One symbol per position and geneCount * constantCount constants, so that ReportAndRecord can
  // copy into both with ranges::copy and never grow them.
  summary_.bestChromosome.resize(static_cast<std::size_t>(params_.chromosomeLength));
  const auto constantsPerChromosome =
      static_cast<std::size_t>(params_.geneCount * params_.constantCount);
  summary_.bestConstants.resize(constantsPerChromosome);
  // Every chromosome's constants lie end to end: 100 chromosomes of 3 genes with 10 constants each
  // take 3000 doubles, and none are taken when constantCount is 0.
  constants_.resize(static_cast<std::size_t>(params_.populationSize) * constantsPerChromosome);
}

RunSummary Run::Execute() {
  if (context_.report != nullptr) context_.report->WriteReportHeader(cases_, symbolSet_, params_);
  CreateRunBuffers();
  for (;;) {
    // The flag is checked before each generation, so a stop set mid-generation ends the run only
    // after that generation has finished.
    if (StopRequested()) return Finish(Ending::kStopped);
    if (!RunGeneration()) {
      // generation_ only advances after a generation scores, so a value above 0 means an earlier
      // generation did score and this one is an extinction.
      if (generation_ > 0) {
        if (context_.report != nullptr) context_.report->WriteExtinctionLine();
        return Finish(Ending::kExtinct);
      }
      // With a limit of 2, failures at recreations 0 and 1 remake the population, and the third
      // failure ends the run: limit + 1 attempts in all. The default of -1 is never equalled, so
      // the run retries without end.
      if (summary_.recreations == context_.recreationLimit) return Finish(Ending::kNothingScores);
      // A first generation that scores nothing is replaced and run again.
      ++summary_.recreations;
      GeneratePopulation();
      continue;
    }
    // Solved is checked first, so a run solved on its final generation ends as kSolved rather than
    // kLastGeneration.
    if (solved_) return Finish(Ending::kSolved);
    if (generation_ >= params_.generationCount) return Finish(Ending::kLastGeneration);
  }
}

bool Run::StopRequested() const {
  // A relaxed load is enough here because only the flag itself is read; no other data is handed
  // over through it.
  return context_.stop != nullptr && context_.stop->load(std::memory_order_relaxed);
}

RunSummary Run::Finish(Ending ending) {
  summary_.ending = ending;
  // The summary is moved out, and params_ refers into it, so the Run must not be used after this.
  return std::move(summary_);
}

// The code and symbol buffers must exist before GeneratePopulation fills them. The statistics and
// the parse tree are created after it.
void Run::CreateRunBuffers() {
  const auto populationCodes = static_cast<std::size_t>(params_.populationCodeCount());
  codes_ = genome::CreateBuffer<std::int32_t>(allocation_, populationCodes, "pCromossomaNumerico");
  symbols_ = genome::CreateBuffer<char>(allocation_, populationCodes, "pCromossomaSimbolico");
  GeneratePopulation();
  statistics_ = selection::CreateRunStatistics(allocation_, params_);
  parseTree_ = genome::CreateBuffer<char>(allocation_, expression::ParseTreeCellCount(params_),
                                          "pParseTree");
}

// The report file is held open a second time while the population is made, as
// the program has always done; its console line is the only trace of it.
void Run::GeneratePopulation() {
  // Draws from generator_, the same state Vary draws from, so the seed fixes every draw of the
  // run.
  random::RandomSource rng(generator_);
  if (context_.reopener != nullptr) context_.reopener->Open();
  genome::GenerateInitialPopulation(rng, params_, symbolSet_, codes_.span(), symbols_.span(),
                                    constants_);
  if (context_.reopener != nullptr) context_.reopener->Close();
}

bool Run::RunGeneration() {
  WriteGenerationLine();
  // Generation 0 has no earlier best, so elitism begins at generation 1.
  if (generation_ >= 1) ApplyElitism();
  selection::FitnessResult fitness = Score();
  // Written as a negation so that a NaN average also counts as scoring nothing.
  if (!(fitness.averageFitness > 0.0)) return false;
  ReportAndRecord(fitness);
  Vary(fitness);
  // Vary changes only the numeric codes, so the symbols that scoring and the report read are
  // rebuilt from them here.
  genome::CodesToSymbols(codes_.span(), symbols_.span(), symbolSet_);
  ++generation_;
  return true;
}

void Run::WriteGenerationLine() {
  if (context_.console == nullptr) return;
  *context_.console << "Gen. N: " << generation_ << '\n';
  context_.console->flush();
}

// Chromosome 0 becomes the previous generation's best, in both
// representations, with its constants.
void Run::ApplyElitism() {
  // The statistics row of generation_ - 1 holds the symbols of its best, and bestConstants was
  // copied from the same chromosome in ReportAndRecord, so the two match. Chromosome 0's constants
  // start at index 0, and with no constants the copy moves nothing.
  const auto rowLength = static_cast<std::size_t>(params_.chromosomeLength);
  const auto best = selection::BestProgram(statistics_, generation_ - 1);
  const auto eliteSymbols = genome::Row(symbols_.span(), 0, rowLength);
  std::ranges::copy(best, eliteSymbols.begin());
  genome::SymbolsToCodes(eliteSymbols, genome::Row(codes_.span(), 0, rowLength), symbolSet_);
  std::ranges::copy(summary_.bestConstants, constants_.begin());
}

// With tuning, the best chromosomes' constants are tuned once they are scored,
// and the generation is scored again: selection, the report and the elite see
// the tuned constants, and the offspring inherit them.
selection::FitnessResult Run::Score() {
  // evaluations_ is read before it is incremented, so the first call passes 0, and repeated
  // attempts at generation 0 each count.
  const genome::CaseTable& cases = context_.scoringCases == nullptr
                                       ? cases_
                                       : context_.scoringCases->CasesFor(evaluations_, cases_);
  ++evaluations_;
  selection::FitnessResult fitness = ScoreAgainst(cases);
  // The population is scored again only when some constants actually changed, which saves a full
  // scoring pass otherwise.
  if (params_.tuneConstants && fitness.averageFitness > 0.0 && TuneBestConstants(fitness, cases)) {
    fitness = ScoreAgainst(cases);
  }
  return fitness;
}

parallel::Workers* Run::WorkersFor(std::size_t work) const {
  // With the default kLeastSplitWork of 65536, work of 3 genes x 256 rows = 768 stays on the
  // calling thread. A single worker thread never splits.
  const bool splits = context_.workers != nullptr && context_.workers->ThreadCount() > 1 &&
                      work >= context_.leastSplitWork;
  return splits ? context_.workers : nullptr;
}

selection::FitnessResult Run::ScoreAgainst(const genome::CaseTable& cases) {
  // Translation fills geneKeys_ and returns the values, which are moved into evaluation, whose
  // result is in turn moved into ComputeFitness.
  auto values = expression::TranslateToParseTree(allocation_, symbols_.span(), params_, geneKeys_,
                                                 constants_);
  const std::size_t blockWork =
      geneKeys_.geneCount() *
      geneValueCache_.BlockRowsFor(static_cast<std::size_t>(cases.caseCount()));
  auto evaluation =
      expression::EvaluateParseTrees(allocation_, std::move(values), geneKeys_, cases,
                                     overflowLimit_, geneValueCache_, WorkersFor(blockWork));
  return selection::ComputeFitness(allocation_, std::move(evaluation), cases, params_,
                                   overflowLimit_);
}

// The `optimized_per_generation` fittest chromosomes that score, the lower
// index first among equals, each tuned on its own (on the workers, when the
// run splits its work), then their constants taken in that order; nothing is
// drawn.
bool Run::TuneBestConstants(const selection::FitnessResult& fitness,
                            const genome::CaseTable& cases) {
  const auto population = static_cast<std::size_t>(params_.populationSize);
  const std::span<const double> fitnesses = fitness.fitnesses.span();
  std::vector<std::size_t> order(population);
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto tuned = std::min(population, static_cast<std::size_t>(params_.optimizedPerGeneration));
  // Only the first `tuned` entries are ordered: fittest first, with the lower index first among
  // equals. With fitnesses {5, 9, 9, 0} and 3 to tune, the order begins 1, 2, 0.
  std::ranges::partial_sort(
      order, order.begin() + static_cast<std::ptrdiff_t>(tuned), [&](std::size_t x, std::size_t y) {
        return fitnesses[x] > fitnesses[y] || (fitnesses[x] == fitnesses[y] && x < y);
      });
  std::size_t scoring = 0;
  while (scoring < tuned && fitnesses[order[scoring]] > 0.0) ++scoring;
  const tuning::TuningSettings settings{params_.optimizationIterations};
  std::vector<tuning::TuningResult> results(scoring);
  // Each rank writes only its own results slot, and constants_ is written only after every tuning
  // has finished. So ranges on different threads share no output, and every chromosome is tuned
  // from the constants it was scored with.
  const auto tuneRanks = [&](std::size_t begin, std::size_t end, int) {
    for (std::size_t rank = begin; rank < end; ++rank) {
      results[rank] = tuning::Tune(TunableChromosomeOf(order[rank]), cases, settings);
    }
  };
  // For example, 3 chromosomes x 4 genes x 10000 cases = 120000, which reaches the default 65536
  // and splits.
  const std::size_t work = scoring * static_cast<std::size_t>(params_.geneCount) *
                           static_cast<std::size_t>(cases.caseCount());
  if (parallel::Workers* const workers = WorkersFor(work)) {
    workers->ForEachRange(scoring, 1, tuneRanks);
  } else {
    tuneRanks(0, scoring, 0);
  }
  bool changed = false;
  for (std::size_t rank = 0; rank < scoring; ++rank) {
    // A result that did not improve leaves the chromosome's constants as scored; order[rank] maps
    // each rank back to its chromosome.
    if (!results[rank].improved) continue;
    for (std::size_t gene = 0; gene < results[rank].constants.size(); ++gene) {
      std::ranges::copy(
          results[rank].constants[gene],
          genome::GeneConstants(std::span<double>(constants_), params_, order[rank], gene).begin());
    }
    changed = true;
  }
  return changed;
}

tuning::TunableChromosome Run::TunableChromosomeOf(std::size_t chromosome) const {
  tuning::TunableChromosome tunable;
  tunable.headLength = params_.headLength;
  tunable.tailLength = params_.tailLength;
  tunable.domainLength = params_.domainLength;
  tunable.linkingFunction = params_.linkingFunction;
  const auto geneLength = static_cast<std::size_t>(params_.geneLength);
  const auto symbols = genome::Row(std::span<const char>(symbols_.span()), chromosome,
                                   static_cast<std::size_t>(params_.chromosomeLength));
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params_.geneCount); ++gene) {
    // Gene g's symbols start at g * geneLength within the chromosome's row: with geneLength 13,
    // gene 2 starts at offset 26.
    tunable.geneExpressions.emplace_back(symbols.data() + gene * geneLength, geneLength);
    const auto constants =
        genome::GeneConstants(std::span<const double>(constants_), params_, chromosome, gene);
    tunable.constants.emplace_back(constants.begin(), constants.end());
  }
  return tunable;
}

void Run::ReportAndRecord(const selection::FitnessResult& fitness) {
  if (context_.report != nullptr) {
    context_.report->WriteGenerationListing(generation_, symbols_.span(), fitness.fitnesses.span());
  }
  // The statistics row is reserved before it is recorded, so the statistics grow one generation at
  // a time.
  selection::ReserveStatisticsRow(allocation_, generation_, statistics_);
  selection::RecordGenerationStatistics(generation_, fitness.bestIndex, fitness.bestFitness,
                                        fitness.averageFitness, symbols_.span(), statistics_);
  // generation_ has not yet been incremented, so after listing generation 4 the summary counts 5
  // listed generations.
  summary_.generationsListed = generation_ + 1;
  summary_.bestIndex = fitness.bestIndex;
  summary_.bestFitness = fitness.bestFitness;
  const auto scoredBest = genome::Row(std::span<const char>(symbols_.span()),
                                      static_cast<std::size_t>(fitness.bestIndex),
                                      static_cast<std::size_t>(params_.chromosomeLength));
  std::ranges::copy(scoredBest, summary_.bestChromosome.begin());
  std::ranges::copy(genome::ChromosomeConstants(std::span<const double>(constants_), params_,
                                                static_cast<std::size_t>(fitness.bestIndex)),
                    summary_.bestConstants.begin());
  // Generations are listed in order, each once: its row is the next.
  summary_.bestFitnessByGeneration.push_back(fitness.bestFitness);
  summary_.averageFitnessByGeneration.push_back(fitness.averageFitness);
  solved_ = fitness.bestSolved;
  // With generationCount 50, the best of the run is written at generation 49, or earlier if a
  // generation solves the cases.
  const bool lastListing = solved_ || generation_ == params_.generationCount - 1;
  if (lastListing && context_.report != nullptr) {
    context_.report->WriteBestOfRun(fitness.bestIndex, scoredBest, params_.geneLength,
                                    fitness.bestFitness, summary_.bestConstants,
                                    params_.constantCount);
  }
}

// Selection and the seven operators, in this order, each reading the
// population as the one before it left it; then the four that work on the
// constants' domains and the constants themselves, each drawing nothing when
// its count is 0, as all four are without constants.
void Run::Vary(const selection::FitnessResult& fitness) {
  random::RandomSource rng(generator_);
  auto& allocation = allocation_;
  const auto codes = codes_.span();
  const std::span<double> constants = constants_;
  // Selection rewrites both the codes and the constants, and every later operator reads what it
  // left. The symbols stay stale until RunGeneration rebuilds them.
  selection::SelectByRoulette(rng, allocation, params_, fitness, codes, constants);
  operators::TransposeRisElements(rng, allocation, params_, chosen_, codes);
  operators::TransposeIsElements(rng, allocation, params_, chosen_, codes);
  operators::MutatePopulation(rng, params_, mutationPoints_, codes);
  operators::TransposeGene(rng, allocation, params_, chosen_, codes, constants);
  operators::RecombineOnePoint(rng, allocation, params_, chosen_, codes, constants);
  operators::RecombineTwoPoint(rng, allocation, params_, chosen_, codes, constants);
  operators::RecombineGene(rng, allocation, params_, chosen_, codes, constants);
  operators::MutateDomains(rng, params_, codes);
  operators::InvertDomains(rng, params_, chosen_, codes);
  operators::TransposeDomains(rng, params_, chosen_, codes);
  operators::MutateConstants(rng, params_, constants);
}

RunSummary RunToCompletion(std::uint32_t seed, const experiment::Experiment& experiment,
                           const RunContext& context) {
  // This summary has no parameters, as the header says of a run that ran out of memory. The Run in
  // the try block is destroyed before either handler runs, so its buffers are released before the
  // message is written.
  RunSummary outOfMemory;
  outOfMemory.ending = Ending::kOutOfMemory;
  try {
    Run run(seed, experiment, context);
    return run.Execute();
  } catch (const genome::OutOfMemory& failure) {
    // The named-buffer failure writes its own message, and only when a console was given; any
    // other bad_alloc is reported on `errors`, or on std::cerr when none was given.
    if (context.console != nullptr) {
      failure.WriteMessage(*context.console);
      context.console->flush();
    }
  } catch (const std::bad_alloc&) {
    WriteOutOfMemoryLine(context.errors == nullptr ? std::cerr : *context.errors,
                         context.outOfMemoryLine);
  }
  return outOfMemory;
}

}  // namespace gep::run
