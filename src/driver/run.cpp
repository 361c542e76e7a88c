/*
 * Drives one evolutionary search. RunProgram asks for a report name, opens that file for appending
 * and passes a ReportWriter, a reopener and the allocation policy to RunToCompletion, which builds
 * a Run and turns a genome::OutOfMemory into an out-of-memory summary. Run::Execute writes the
 * header, allocates the population buffers and repeats RunGeneration. RunGeneration scores,
 * reports and varies a population held in two parallel forms, integer codes and symbols. The
 * operators change only the codes, and the symbols are rebuilt from them after each generation.
 */
#include "driver/run.hpp"

#include <algorithm>
#include <fstream>

#include "expression/evaluate.hpp"
#include "genome/population.hpp"
#include "operators/gene_transposition.hpp"
#include "operators/is_transposition.hpp"
#include "operators/mutation.hpp"
#include "operators/recombination.hpp"
#include "operators/ris_transposition.hpp"
#include "selection/roulette.hpp"

namespace gep::driver {

namespace {

// The initial population holds the report file open beside the driver's
// stream while it works, and says so on the console when it cannot.
class ReportFileReopener final : public genome::ReportReopener {
 public:
  ReportFileReopener(std::string name, std::ostream& console)
      : name_(std::move(name)), console_(console) {}
  // Opens a second append stream on the report file, beside the one RunProgram holds. A failure is
  // only announced on the console, with the name as it stands, and Open returns normally.
  void Open() override {
    stream_.open(name_, std::ios::app);
    if (!stream_.is_open()) console_ << "Unable to open " << name_ << " for appending.\n";
  }
  void Close() override { stream_.close(); }

 private:
  std::string name_;
  std::ostream& console_;
  std::ofstream stream_;
};

}  // namespace

Run::Run(std::uint32_t seed, const RunContext& context)
    : fitnessCases_(genome::MakeFitnessCases()),
      overflowLimit_(genome::ComputeOverflowLimit()),
      generator_(seed),
      context_(context) {}

// generation_ rises only at the end of a scored generation. With generationCount 50, generations 0
// to 49 run, and the check after 49 sees 50. The maximum-fitness check comes first, so reaching it
// in the last generation ends the run as kMaxFitness.
RunSummary Run::Execute() {
  context_.report.WriteReportHeader(fitnessCases_, symbolSet_, params_);
  CreateRunBuffers();
  for (;;) {
    const GenerationEnd end = RunGeneration();
    if (end == GenerationEnd::kScoredNothing) {
      if (generation_ > 0) {
        context_.report.WriteExtinctionLine();
        summary_.ending = RunEnding::kExtinction;
        return summary_;
      }
      // A first generation that scores nothing is replaced and run again.
      ++summary_.recreations;
      GeneratePopulation();
      continue;
    }
    if (summary_.bestFitness == params_.maxFitness) {
      summary_.ending = RunEnding::kMaxFitness;
      return summary_;
    }
    if (generation_ >= params_.generationCount) {
      summary_.ending = RunEnding::kLastGeneration;
      return summary_;
    }
  }
}

// The population is generated as soon as both of its buffers exist, before the statistics and the
// parse-tree buffer are allocated.
void Run::CreateRunBuffers() {
  codes_ = genome::CreateBuffer<std::int32_t>(context_.allocation, genome::kPopulationCodes,
                                              "pCromossomaNumerico");
  symbols_ = genome::CreateBuffer<char>(context_.allocation, genome::kPopulationCodes,
                                        "pCromossomaSimbolico");
  GeneratePopulation();
  statistics_ = selection::CreateRunStatistics(context_.allocation);
  parseTree_ =
      genome::CreateBuffer<char>(context_.allocation, expression::kParseTreeCells, "pParseTree");
}

// Generation receives the reopener, so the report file may be opened beside the driver's stream
// while the population is made. This same path replaces a first generation that scored nothing.
void Run::GeneratePopulation() {
  random::RandomSource rng(generator_);
  genome::GenerateInitialPopulation(rng, context_.reopener, params_, symbolSet_, codes_.span(),
                                    symbols_.span());
}

// Elitism runs before scoring, so the copied best is scored with the rest. A zero, negative or NaN
// average fails the test: nothing is then listed or varied, and generation_ stays put. Vary
// changes only the codes, so the symbols are rebuilt before the next translation.
Run::GenerationEnd Run::RunGeneration() {
  WriteGenerationLine();
  if (generation_ >= 1) ApplyElitism();
  selection::FitnessResult fitness = Score();
  if (!(fitness.averageFitness > 0.0)) return GenerationEnd::kScoredNothing;
  ReportAndRecord(fitness);
  Vary(fitness);
  genome::CodesToSymbols(codes_.span(), symbols_.span(), symbolSet_);
  ++generation_;
  return GenerationEnd::kFull;
}

void Run::WriteGenerationLine() {
  context_.console << "Gen. N: " << generation_ << '\n';
  context_.console.flush();
}

// Chromosome 0 becomes the previous generation's best, in both representations.
void Run::ApplyElitism() {
  // The best chromosome recorded for the previous generation was saved before Vary changed the
  // population. Its symbols are written first and the codes derived from them, so row 0 agrees in
  // both forms.
  const auto best = selection::BestProgram(statistics_, generation_ - 1);
  const auto eliteSymbols = genome::Row(symbols_.span(), 0);
  std::ranges::copy(best, eliteSymbols.begin());
  genome::SymbolsToCodes(eliteSymbols, genome::Row(codes_.span(), 0), symbolSet_);
}

// evaluations_ is passed before it rises, so the first call asks CasesFor for evaluation 0. Every
// later call, a repeated first generation included, gets the next number.
selection::FitnessResult Run::Score() {
  const genome::FitnessCases& cases =
      context_.scoringCases == nullptr
          ? fitnessCases_
          : context_.scoringCases->CasesFor(evaluations_, fitnessCases_);
  ++evaluations_;
  auto values = expression::TranslateToParseTree(context_.allocation, symbols_.span(),
                                                 codes_.span(), parseTree_.span(), treeShapes_);
  auto evaluation =
      expression::EvaluateParseTrees(context_.allocation, parseTree_.span(), std::move(values),
                                     treeShapes_, cases, overflowLimit_);
  return selection::ComputeFitness(context_.allocation, std::move(evaluation), cases,
                                   overflowLimit_);
}

void Run::ReportAndRecord(const selection::FitnessResult& fitness) {
  context_.report.WriteGenerationListing(generation_, symbols_.span(), fitness.fitnesses.span());
  selection::RecordGenerationStatistics(generation_, fitness.bestIndex, fitness.bestFitness,
                                        fitness.averageFitness, symbols_.span(), statistics_);
  summary_.generationsListed = generation_ + 1;
  summary_.bestIndex = fitness.bestIndex;
  summary_.bestFitness = fitness.bestFitness;
  // The best row is copied now, before Vary and the symbol rebuild overwrite it, so the summary
  // keeps the chromosome that earned bestFitness.
  const auto scoredBest = genome::Row(std::span<const char>(symbols_.span()),
                                      static_cast<std::size_t>(fitness.bestIndex));
  std::ranges::copy(scoredBest, summary_.bestChromosome.begin());
  const auto row = static_cast<std::size_t>(generation_);
  summary_.bestFitnessByGeneration[row] = fitness.bestFitness;
  summary_.averageFitnessByGeneration[row] = fitness.averageFitness;
  // Exactly the maximum: a fitness that only prints as 1000 does not end the run.
  if (fitness.bestFitness == params_.maxFitness || generation_ == params_.generationCount - 1) {
    context_.report.WriteBestOfRun(fitness.bestIndex, scoredBest, fitness.bestFitness);
  }
}

// Selection and the seven operators, in this order, each reading the
// population as the one before it left it.
void Run::Vary(const selection::FitnessResult& fitness) {
  // Selection rewrites the codes from the fitness result. Each later operator changes the codes
  // only, leaving the symbols stale until RunGeneration rebuilds them.
  random::RandomSource rng(generator_);
  auto& allocation = context_.allocation;
  const auto codes = codes_.span();
  selection::SelectByRoulette(rng, allocation, fitness, codes);
  operators::TransposeRisElements(rng, allocation, codes);
  operators::TransposeIsElements(rng, allocation, codes);
  operators::MutatePopulation(rng, codes);
  operators::TransposeGene(rng, allocation, codes);
  operators::RecombineOnePoint(rng, allocation, codes);
  operators::RecombineTwoPoint(rng, allocation, codes);
  operators::RecombineGene(rng, allocation, codes);
}

// Only genome::OutOfMemory is caught. Its message goes to the console, and the summary returned
// holds defaults apart from its ending, whatever the run had recorded, while the report keeps
// lines already written.
RunSummary RunToCompletion(std::uint32_t seed, const RunContext& context) {
  try {
    Run run(seed, context);
    return run.Execute();
  } catch (const genome::OutOfMemory& failure) {
    context.console << failure.Message();
    context.console.flush();
    RunSummary summary;
    summary.ending = RunEnding::kOutOfMemory;
    return summary;
  }
}

// A file that cannot be opened is announced and the run goes on. The writer skips lines for a
// stream that is not good and lostOutput stays false, so such a run exits 0. Status 1 takes
// precedence over 2. reportName is declared before the writer, which only views it.
int RunProgram(std::istream& input, std::ostream& console, std::uint32_t seed,
               genome::AllocationPolicy& allocation) {
  console << "Enter file name: ";
  console.flush();
  std::string reportName;
  input >> reportName;
  std::ofstream reportFile(reportName, std::ios::app);
  if (!reportFile.is_open()) console << "Unable to open " << reportName << " for appending.\n";
  ReportWriter report(reportFile, console, reportName);
  ReportFileReopener reopener(reportName, console);
  const RunSummary summary =
      RunToCompletion(seed, RunContext{console, report, reopener, allocation});
  reportFile.close();
  if (summary.ending == RunEnding::kOutOfMemory) return 1;
  return report.lostOutput() ? 2 : 0;
}

}  // namespace gep::driver
