#include "driver/run.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <new>
#include <span>
#include <string_view>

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

// Enough for the longest name in one allocation; a longer one grows as it is read.
constexpr std::size_t kNameCapacity = 256;

void WriteUnableToOpen(std::ostream& console, std::string_view name) {
  console << "Unable to open ";
  WriteNameForConsole(console, name);
  console << " for appending.\n";
}

// Opens `name` for appending into a buffer the caller owns (none at all for a
// stream that writes each piece straight to the file), so that opening needs
// no memory of its own. A name with a NUL byte names no file (the file
// system would see only the part before it), so it is refused like any name
// that cannot be opened: the stream is left failed.
bool OpenForAppending(std::ofstream& stream, std::span<char> buffer, const std::string& name) {
  if (name.find('\0') != std::string::npos) {
    stream.setstate(std::ios::failbit);
    return false;
  }
  stream.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  errno = 0;
  stream.open(name, std::ios::app);
  // The C library needs a little memory to open a file; without it the name
  // is fine and the heap is not.
  if (!stream.is_open() && errno == ENOMEM) throw std::bad_alloc();
  return stream.is_open();
}

// The initial population holds the report file open beside the driver's
// stream while it works, and says so on the console when it cannot.
class ReportFileReopener final : public genome::ReportReopener {
 public:
  ReportFileReopener(const std::string& name, std::ostream& console)
      : name_(name), console_(console) {}
  void Open() override {
    if (!OpenForAppending(stream_, buffer_, name_)) WriteUnableToOpen(console_, name_);
  }
  void Close() override { stream_.close(); }

 private:
  const std::string& name_;
  std::ostream& console_;
  std::array<char, 1> buffer_{};  // nothing is written through this stream
  std::ofstream stream_;
};

// One word, as the report name. A read that stops part-way (the name could not
// grow) would leave a shorter name that points at another file: it is a
// failure, not a name.
std::string ReadReportName(std::istream& input) {
  std::string name;
  name.reserve(kNameCapacity);
  input >> name;
  if (input.bad()) throw std::bad_alloc();
  return name;
}

void WriteOutOfMemoryLine(std::ostream& errors) {
  errors << "gep: out of memory\n";
  errors.flush();
}

int PromptAndRun(std::istream& input, std::ostream& console, std::ostream& errors,
                 std::uint32_t seed, genome::AllocationPolicy& allocation) {
  console << "Enter file name: ";
  console.flush();
  const std::string reportName = ReadReportName(input);
  // Every report line is flushed as it is written, so the report stream keeps
  // no buffer: each line goes to the file in one write, without first being
  // copied into a buffer and then flushed from it.
  std::ofstream reportFile;
  if (!OpenForAppending(reportFile, {}, reportName)) {
    WriteUnableToOpen(console, reportName);
  }
  ReportWriter report(reportFile, console, reportName);
  ReportFileReopener reopener(reportName, console);
  const RunSummary summary =
      RunToCompletion(seed, RunContext{console, report, reopener, allocation, nullptr, &errors});
  reportFile.close();
  if (summary.ending == RunEnding::kOutOfMemory) return 1;
  return report.lostOutput() ? 2 : 0;
}

}  // namespace

Run::Run(std::uint32_t seed, const RunContext& context)
    : Run(seed, context,
          context.experiment != nullptr ? *context.experiment : genome::Experiment{}) {}

Run::Run(std::uint32_t seed, const RunContext& context, const genome::Experiment& experiment)
    : params_(genome::ResolveRunParameters(experiment)),
      symbolSet_(genome::MakeSymbolSet(experiment)),
      cases_(experiment.cases),
      overflowLimit_(genome::ComputeOverflowLimit()),
      generator_(seed),
      context_(context),
      allocation_(context.allocation),
      chosen_(params_.populationSize),
      mutationPoints_(static_cast<std::size_t>(params_.mutationPointCount)) {
  summary_.bestFitnessByGeneration.resize(static_cast<std::size_t>(params_.generationCount));
  summary_.averageFitnessByGeneration.resize(static_cast<std::size_t>(params_.generationCount));
  summary_.bestChromosome.resize(static_cast<std::size_t>(params_.chromosomeLength));
}

RunSummary Run::Execute() {
  context_.report.WriteReportHeader(cases_, symbolSet_, params_);
  CreateRunBuffers();
  for (;;) {
    const GenerationEnd end = RunGeneration();
    if (end == GenerationEnd::kScoredNothing) {
      if (generation_ > 0) {
        context_.report.WriteExtinctionLine();
        summary_.ending = RunEnding::kExtinction;
        return summary_;
      }
      if (summary_.recreations == context_.recreationLimit) {
        summary_.ending = RunEnding::kNothingScores;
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

void Run::CreateRunBuffers() {
  const auto populationCodes = static_cast<std::size_t>(params_.populationCodeCount());
  codes_ = genome::CreateBuffer<std::int32_t>(allocation_, populationCodes, "pCromossomaNumerico");
  symbols_ = genome::CreateBuffer<char>(allocation_, populationCodes, "pCromossomaSimbolico");
  GeneratePopulation();
  statistics_ = selection::CreateRunStatistics(allocation_, params_);
  parseTree_ = genome::CreateBuffer<char>(allocation_, expression::ParseTreeCellCount(params_),
                                          "pParseTree");
}

void Run::GeneratePopulation() {
  random::RandomSource rng(generator_);
  genome::GenerateInitialPopulation(rng, context_.reopener, params_, symbolSet_, codes_.span(),
                                    symbols_.span());
}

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
  const auto rowLength = static_cast<std::size_t>(params_.chromosomeLength);
  const auto best = selection::BestProgram(statistics_, generation_ - 1);
  const auto eliteSymbols = genome::Row(symbols_.span(), 0, rowLength);
  std::ranges::copy(best, eliteSymbols.begin());
  genome::SymbolsToCodes(eliteSymbols, genome::Row(codes_.span(), 0, rowLength), symbolSet_);
}

selection::FitnessResult Run::Score() {
  const genome::CaseTable& cases =
      context_.scoringCases == nullptr
          ? cases_
          : context_.scoringCases->CasesFor(evaluations_, cases_);
  ++evaluations_;
  auto values =
      expression::TranslateToParseTree(allocation_, symbols_.span(), params_, treeShapes_);
  auto evaluation = expression::EvaluateParseTrees(allocation_, std::move(values), treeShapes_,
                                                   cases, overflowLimit_, geneValueCache_);
  return selection::ComputeFitness(allocation_, std::move(evaluation), cases, params_,
                                   overflowLimit_);
}

void Run::ReportAndRecord(const selection::FitnessResult& fitness) {
  context_.report.WriteGenerationListing(generation_, symbols_.span(), fitness.fitnesses.span());
  selection::RecordGenerationStatistics(generation_, fitness.bestIndex, fitness.bestFitness,
                                        fitness.averageFitness, symbols_.span(), statistics_);
  summary_.generationsListed = generation_ + 1;
  summary_.bestIndex = fitness.bestIndex;
  summary_.bestFitness = fitness.bestFitness;
  const auto scoredBest =
      genome::Row(std::span<const char>(symbols_.span()),
                  static_cast<std::size_t>(fitness.bestIndex),
                  static_cast<std::size_t>(params_.chromosomeLength));
  std::ranges::copy(scoredBest, summary_.bestChromosome.begin());
  const auto row = static_cast<std::size_t>(generation_);
  summary_.bestFitnessByGeneration[row] = fitness.bestFitness;
  summary_.averageFitnessByGeneration[row] = fitness.averageFitness;
  // Exactly the maximum: a fitness that only prints as 1000 does not end the run.
  if (fitness.bestFitness == params_.maxFitness || generation_ == params_.generationCount - 1) {
    context_.report.WriteBestOfRun(fitness.bestIndex, scoredBest, params_.geneLength,
                                   fitness.bestFitness);
  }
}

// Selection and the seven operators, in this order, each reading the
// population as the one before it left it.
void Run::Vary(const selection::FitnessResult& fitness) {
  random::RandomSource rng(generator_);
  auto& allocation = allocation_;
  const auto codes = codes_.span();
  selection::SelectByRoulette(rng, allocation, params_, fitness, codes);
  operators::TransposeRisElements(rng, allocation, params_, chosen_, codes);
  operators::TransposeIsElements(rng, allocation, params_, chosen_, codes);
  operators::MutatePopulation(rng, params_, mutationPoints_, codes);
  operators::TransposeGene(rng, allocation, params_, chosen_, codes);
  operators::RecombineOnePoint(rng, allocation, params_, chosen_, codes);
  operators::RecombineTwoPoint(rng, allocation, params_, chosen_, codes);
  operators::RecombineGene(rng, allocation, params_, chosen_, codes);
}

RunSummary RunToCompletion(std::uint32_t seed, const RunContext& context) {
  RunSummary outOfMemory;
  outOfMemory.ending = RunEnding::kOutOfMemory;
  try {
    Run run(seed, context);
    return run.Execute();
  } catch (const genome::OutOfMemory& failure) {
    failure.WriteMessage(context.console);
    context.console.flush();
  } catch (const std::bad_alloc&) {
    WriteOutOfMemoryLine(context.errors == nullptr ? std::cerr : *context.errors);
  }
  return outOfMemory;
}

int RunProgram(std::istream& input, std::ostream& console, std::ostream& errors, std::uint32_t seed,
               genome::AllocationPolicy& allocation) {
  try {
    return PromptAndRun(input, console, errors, seed, allocation);
  } catch (const std::bad_alloc&) {
    WriteOutOfMemoryLine(errors);
    return 1;
  }
}

int RunProgram(std::istream& input, std::ostream& console, std::uint32_t seed,
               genome::AllocationPolicy& allocation) {
  return RunProgram(input, console, std::cerr, seed, allocation);
}

}  // namespace gep::driver
