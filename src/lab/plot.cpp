/*
 * Implements the plot command, which draws either one run of a report file or the success
 * statistics of folded result files, and writes the image through gnuplot. Plot checks the
 * options, builds a Chart with RunChart or ResultsChart, turns it into a gnuplot script for the
 * format the output name implies, runs gnuplot and writes the bytes through a ResultFile committed
 * at the end. Refusals go out through Refuse with status 2. A failed allocation while parsing a
 * report names that file through AskingFor, and any other one names "the chart" under GuardMemory.
 */
#include "lab/plot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "experiment/text_file.hpp"
#include "genome/parameters.hpp"
#include "lab/command.hpp"
#include "lab/gnuplot.hpp"
#include "lab/memory.hpp"
#include "lab/options.hpp"
#include "lab/result_file.hpp"
#include "lab/result_reader.hpp"
#include "report/reader.hpp"
#include "study/result.hpp"
#include "study/success.hpp"
#include "study/summary.hpp"

namespace gep::lab {

namespace {

ChartSeries Series(std::string title, std::vector<double> x, std::vector<double> y) {
  ChartSeries series;
  series.title = std::move(title);
  series.x = std::move(x);
  series.y = std::move(y);
  return series;
}

experiment::Expected<Chart> RunChart(const std::string& name,
                                     const std::optional<std::string>& runText) {
  const auto text = experiment::ReadTextFile(name, name, "", "cannot be read");
  if (!text) return text.refusal();
  // Memory that runs out while parsing is reported as the report file's, not as the chart's.
  const auto parsed = AskingFor(name, [&] { return report::ParseReport(*text); });
  if (!parsed) {
    experiment::Refusal refusal = parsed.refusal();
    // The parse refusal's place is set to the file name, so the message points at the file.
    refusal.where = name;
    return refusal;
  }
  const std::vector<report::ReportRun>& runs = *parsed;
  if (runs.empty()) return experiment::Refusal{name, "", "holds no run"};
  // Without --run the last run is drawn; with it, the 1-based bounds keep runNumber - 1 inside
  // runs.
  std::size_t runNumber = runs.size();
  if (runText) {
    const auto chosen = ParseWholeNumber(*runText, 1, runs.size(), "--run");
    if (!chosen) return chosen.refusal();
    runNumber = static_cast<std::size_t>(*chosen);
  }
  const report::ReportRun& run = runs[runNumber - 1];
  // A run with no listing is refused here, which leaves generations with at least one value for
  // front() and back() below.
  if (run.listings.empty()) {
    return experiment::Refusal{name, "", fmt::format("run {} has no listing", runNumber)};
  }
  Chart chart;
  std::vector<double> generations;
  for (const report::GenerationListing& listing : run.listings) {
    generations.push_back(listing.generation);
  }
  chart.title = fmt::format("Run {} of {}", runNumber, name);
  chart.xLabel = "generation";
  chart.yLabel = "fitness";
  ChartSeries best = Series("best", generations, report::BestFitnessByGeneration(run));
  best.style = "linespoints pointtype 7 pointsize 0.5 linewidth 2 linecolor rgb '#08519c'";
  ChartSeries average = Series("average", generations, report::AverageFitnessByGeneration(run));
  average.style = "linespoints pointtype 7 pointsize 0.5 linecolor rgb '#d94801'";
  // The maximum of the run's measure, as its header states it.
  const double maxFitness = run.header.maxFitness;
  const std::string& measure = run.header.experiment.fitness;
  // The measure's name is added only when it is not the absolute measure.
  const std::string label =
      genome::FitnessMeasureNamed(measure) == genome::FitnessMeasure::kAbsolute
          ? fmt::format("maximum fitness {}", maxFitness)
          : fmt::format("maximum fitness {} ({})", maxFitness, measure);
  // The dashed level line spans the listed generations, but reaches at least 1, so a run listing
  // only generation 0 still draws a line from 0 to 1.
  ChartSeries maximum = Series(label, {generations.front(), std::max(generations.back(), 1.0)},
                               {maxFitness, maxFitness});
  maximum.style = "lines dashtype 2 linecolor rgb '#636363'";
  // The series are pushed in this order, so the level line comes first, then best, then average.
  chart.series.push_back(std::move(maximum));
  chart.series.push_back(std::move(best));
  chart.series.push_back(std::move(average));
  return chart;
}

// Builds the cumulative success P(g), its Clopper-Pearson band and the individuals to process I(g)
// from a study summary. addGeneration appends one point to each at once and reads solvedSoFar as
// it stands when called, so the count must be brought up to g before each call.
Chart SuccessChart(const study::StudySummary& summary, int populationSize) {
  const std::vector<double> success =
      study::CumulativeSuccess(summary.solvedAtGeneration, summary.runs);
  std::vector<double> generations;
  std::vector<double> generationsWithEffort;
  std::vector<double> individuals;
  ChartSeries band = Series("95% interval (Clopper-Pearson)", {}, {});
  band.style = "filledcurves fillcolor rgb '#c6dbef'";
  std::vector<double> probabilities;
  std::uint64_t solvedSoFar = 0;
  const auto addGeneration = [&](int g, double probability) {
    const study::Interval interval = study::ClopperPearsonInterval(solvedSoFar, summary.runs);
    generations.push_back(g);
    probabilities.push_back(probability);
    band.x.push_back(g);
    band.y.push_back(interval.lower);
    band.yHigh.push_back(interval.upper);
    // When IndividualsToProcess gives no value, the generation is left out of I(g) only, which is
    // why I(g) keeps its own generations.
    const auto processed = study::IndividualsToProcess(g, probability, populationSize);
    if (processed) {
      generationsWithEffort.push_back(g);
      individuals.push_back(static_cast<double>(*processed));
    }
  };
  for (std::size_t g = 0; g < success.size(); ++g) {
    // solvedSoFar becomes the runs solved by generation g, matching success[g], before the band
    // for g is computed.
    solvedSoFar += summary.solvedAtGeneration[g];
    addGeneration(static_cast<int>(g), success[g]);
  }
  // After the last generation any run was solved in, P(g) stays level and
  // I(g) rises in a straight line: the last generation alone draws them, so a
  // limit of many generations costs no more than the results it holds.
  if (success.empty()) addGeneration(0, 0.0);
  const auto drawn = static_cast<int>(generations.size());
  // A study of 1000 generations whose success covers 40 draws points 0 to 39, then one at 999
  // carrying the last P and the same band, since solvedSoFar no longer changes.
  if (drawn < summary.generations) {
    addGeneration(summary.generations - 1, success.empty() ? 0.0 : success.back());
  }
  Chart chart;
  // With no effort, the title reads "none solved".
  const auto effort = study::ComputationalEffort(success, populationSize);
  chart.title = effort ? fmt::format("{} runs; effort E = {} at generation {}", summary.runs,
                                     effort->individuals, effort->generation)
                       : fmt::format("{} runs; none solved", summary.runs);
  chart.xLabel = "generation";
  chart.yLabel = "P(g), probability of success by generation g";
  // The band goes in first, ahead of the curves.
  chart.series.push_back(std::move(band));
  ChartSeries successCurve = Series("P(g)", generations, std::move(probabilities));
  successCurve.style = "lines linewidth 2 linecolor rgb '#08519c'";
  chart.series.push_back(std::move(successCurve));
  // The right axis and its label appear only when I(g) has points.
  if (!individuals.empty()) {
    chart.rightLabel = "I(g), individuals to process";
    ChartSeries effortCurve = Series("I(g)", generationsWithEffort, individuals);
    effortCurve.rightAxis = true;
    effortCurve.style = "linespoints pointtype 7 pointsize 0.5 linecolor rgb '#d94801'";
    chart.series.push_back(std::move(effortCurve));
  }
  return chart;
}

experiment::Expected<Chart> ResultsChart(const std::vector<std::string>& names) {
  FoldedResults folded;
  // A refusal from folding the files is returned as it stands.
  if (experiment::Verdict refusal = FoldResultFiles(names, folded)) return std::move(*refusal);
  if (folded.summary.runs == 0) {
    return experiment::Refusal{"--results", "", "the result files hold no result"};
  }
  // I(g) counts the individuals of the folded results' own population.
  return SuccessChart(folded.summary, folded.summary.populationSize);
}

// The image is written as raw bytes; a null file means Create has already put its reason in
// `error`.
bool WriteImage(const std::string& target, const std::string& image, std::string& error) {
  const auto file = ResultFile::Create(target, /*replace=*/true, error);
  if (file == nullptr) return false;
  file->stream().write(image.data(), static_cast<std::streamsize>(image.size()));
  return file->Commit(error);
}

}  // namespace

int Plot(const PlotOptions& options, std::ostream& err) {
  const auto refuse = [&err](std::optional<std::string> where, std::string reason) {
    return Refuse("plot", {std::move(where), "", std::move(reason)}, err);
  };
  // Exactly one source is allowed: having a report equals having results both when both are given
  // and when neither is.
  if (options.report.has_value() == !options.results.empty()) {
    return refuse(std::nullopt, "give either a report file or --results, not both or neither");
  }
  if (options.run && !options.report) {
    return refuse(std::nullopt, "--run applies to a report file only");
  }
  // Refusals about the output are stated at "-o" followed by the name.
  const std::string outputOption = "-o " + options.output;
  const auto format = ImageFormatFor(options.output);
  // The format comes from the name's ending and is checked before any file is read.
  if (!format) return refuse(outputOption, "the name must end in .svg or .png");
  const experiment::Expected<Chart> made =
      options.report ? RunChart(*options.report, options.run) : ResultsChart(options.results);
  if (!made) return Refuse("plot", made.refusal(), err);
  const experiment::Expected<std::string> image = RunGnuplot(GnuplotScript(*made, *format));
  if (!image) return Refuse("plot", image.refusal(), err);
  std::string error;
  if (!WriteImage(options.output, *image, error)) return refuse(outputOption, error);
  return 0;
}

void AddPlotCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "plot", "Draw a run's best and average fitness by generation, or a study's P(g) and effort");
  auto options = std::make_shared<PlotOptions>();
  command->add_option("report", options->report, "A report file written by gep or gep-lab run")
      ->type_name("REPORT");
  command->add_option("--results", options->results, "Result files written by batch --out")
      ->type_name("FILE.jsonl");
  command->add_option("-o,--output", options->output, "The image to write: .svg or .png")
      ->type_name("FILE")
      ->required();
  command
      ->add_option("--run", options->run,
                   "Which run of the report, counting from 1 (default: the last)")
      ->type_name("K");
  command->callback([&status, options] {
    // Memory that runs out anywhere in Plot ends it with status 1, naming "the chart" unless an
    // OutOfMemoryFor names something else, such as the report file.
    status = GuardMemory("plot", "the chart", std::cerr, [&] { return Plot(*options, std::cerr); });
  });
}

}  // namespace gep::lab
