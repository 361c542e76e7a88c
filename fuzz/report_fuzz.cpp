// Feeds any bytes to the report reader as a report file's text. The reader
// must accept or refuse without a fault; what it accepts must be runs whose
// texts make up the whole input, whose headers state their own experiment
// without disagreement, and whose listings hold the stated population in
// order, each chromosome of the stated length and symbols with a fitness from
// 0 to the maximum.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "report/reader.hpp"

namespace {

using namespace gep;

// A printed fitness may pass the maximum by the rounding of its sixth digit.
constexpr double kRounding = 1.0 + 5e-6;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool IsChromosome(const std::string& symbols, const report::ReportHeader& header) {
  return symbols.size() == static_cast<std::size_t>(header.chromosomeLength) &&
         symbols.find_first_not_of(header.symbols) == std::string::npos;
}

void CheckListings(const report::ReportRun& run) {
  const report::ReportHeader& header = run.header;
  const auto population = static_cast<std::size_t>(header.experiment.populationSize);
  for (std::size_t g = 0; g < run.listings.size(); ++g) {
    const report::GenerationListing& listing = run.listings[g];
    Check(listing.generation == static_cast<int>(g));
    Check(listing.chromosomes.size() == population);
    for (const report::ListedChromosome& chromosome : listing.chromosomes) {
      Check(IsChromosome(chromosome.symbols, header));
      Check(chromosome.fitness >= 0.0 && chromosome.fitness <= header.maxFitness * kRounding);
    }
  }
  Check(report::BestFitnessByGeneration(run).size() == run.listings.size());
  Check(report::AverageFitnessByGeneration(run).size() == run.listings.size());
}

void CheckRun(const report::ReportRun& run) {
  const report::ReportHeader& header = run.header;
  Check(header.chromosomeLength == header.experiment.genes * header.geneLength);
  Check(!report::HeaderDisagreement(header, header.experiment));
  CheckListings(run);
  Check((run.ending == report::ReportEnding::kBestOfRun) == run.best.has_value());
  if (run.ending != report::ReportEnding::kUnfinished) Check(!run.listings.empty());
  if (run.best) {
    Check(IsChromosome(run.best->symbols, header));
    Check(run.best->index >= 0 && run.best->index < header.experiment.populationSize);
    Check(run.best->constants.size() ==
          static_cast<std::size_t>(header.experiment.genes * header.experiment.constants));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto runs = report::ParseReport(text);
  if (!runs) {
    Check(runs.refusal().reason.starts_with("line "));
    return 0;
  }
  std::string whole;
  for (const report::ReportRun& run : *runs) {
    CheckRun(run);
    whole += run.text;
  }
  Check(whole == text);
  return 0;
}
