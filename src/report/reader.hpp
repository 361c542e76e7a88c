#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/refusal.hpp"

namespace gep::report {

// What a run's header states about its experiment, read back as printed: the
// whole numbers, functions, terminals and linking function exactly; the
// values of the cases, the rates, the selection range, the precision and the
// maximum fitness to their 6 significant digits (kHeaderDigits). A report
// does not state the roulette points: they keep 10 x the population size.
// The lines of random constants are there only when the run had them; the
// domain length is read as resolved (the tail length when unstated).
struct ReportHeader {
  experiment::Experiment experiment;
  std::string symbols;  // the function and terminal set line, e.g. "*+-/a"
  int geneLength = 0;
  int chromosomeLength = 0;
  double maxFitness = 0.0;
};

// One row of a generation listing: the chromosome's symbols and its fitness
// as printed (7 significant digits) and as read back.
struct ListedChromosome {
  std::string symbols;
  std::string fitnessText;
  double fitness = 0.0;
};

// The report's listing of one scored generation: the whole population in index order.
struct GenerationListing {
  int generation = 0;
  int firstLine = 0;  // line number of "Generation N: ", from 1
  std::vector<ListedChromosome> chromosomes;
};

// The "Best of run: " block: the chromosome (without the spaces between its
// genes), its index in the last listing and its fitness as printed.
struct BestOfRun {
  std::string symbols;
  // With random constants, those of the "Constants: " line, gene by gene.
  std::vector<double> constants;
  int index = 0;
  std::string fitnessText;
  double fitness = 0.0;
};

// How a run's report ends: with the best of run, with the extinction line, or
// nowhere (the program was stopped, or a buffer could not be created).
enum class ReportEnding { kBestOfRun, kExtinction, kUnfinished };

// One run of a report file, from its header line to the next run's header.
struct ReportRun {
  int firstLine = 0;  // line number of "Fitness cases: ", from 1
  std::string text;   // every byte of the run, as the program wrote it
  ReportHeader header;
  std::vector<GenerationListing> listings;  // every whole listing
  // The listing an unfinished run stopped in, with the rows it got to.
  std::optional<GenerationListing> cutListing;
  ReportEnding ending = ReportEnding::kUnfinished;
  std::optional<BestOfRun> best;
};

// Splits a report's text into runs and each run into its header, listings and
// ending. Every line must be one the program writes, in the order it writes
// them, for the experiment that the run's own header states; a run may stop
// early after its header and any whole line that follows it, in the middle of
// a listing too. The refusal names the first line that is not ("line N:
// reason"); the caller names the file.
experiment::Expected<std::vector<ReportRun>> ParseReport(std::string_view text);

// The first thing the run's header states that `experiment` does not, as
// "population size 30 where the experiment has 50", or nothing when the header
// states exactly this experiment. Numbers are compared as the header prints them.
std::optional<std::string> HeaderDisagreement(const ReportHeader& header,
                                              const experiment::Experiment& experiment);

// The listing whose rows begin the run's generation 0 as far as the report
// shows it: the first whole listing, or else the one the run stopped in;
// nullptr when the run shows no row.
const GenerationListing* FirstListing(const ReportRun& run);

// The best fitness of each listed generation of a run, in generation order,
// from the printed values.
std::vector<double> BestFitnessByGeneration(const ReportRun& run);

// The average fitness of each listed generation of a run, in generation order,
// from the printed values (so within the rounding of 7 significant digits).
std::vector<double> AverageFitnessByGeneration(const ReportRun& run);

}  // namespace gep::report
