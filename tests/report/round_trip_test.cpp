/*
 * Checks that a report written by ReportWriter is parsed back by ParseReport into the experiment
 * that wrote it. ExperimentDraw yields seeded random experiments, HeaderOf writes only the header
 * of one into a string, and ExpectStates compares the parsed header field by field, allowing for
 * the 6-significant-digit printing of reals. Fixed experiments with named columns, random
 * constants or other fitness measures check exact header lines, then check that HeaderDisagreement
 * accepts the matching experiment and names the key of an altered one. The remaining tests splice
 * broken lines into a good header and check the refusal text ParseReport returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "genome/functions.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_text.hpp"
#include "report/reader.hpp"
#include "report/writer.hpp"

namespace gep::report {
namespace {

// `value` to 6 significant digits through the C library, apart from the
// report's own number formatting.
double Rounded(double value) {
  char text[64];
  // %.6g keeps 6 significant digits and strtod reads them back, e.g. 0.1234567 becomes 0.123457
  // and 1234567.0 becomes 1234570; 64 bytes is more than any %.6g text of a double needs.
  std::snprintf(text, sizeof text, "%.6g", value);
  return std::strtod(text, nullptr);
}

// Element by element, keeping order and length, for the case inputs and targets.
std::vector<double> Rounded(const std::vector<double>& values) {
  std::vector<double> rounded;
  for (const double value : values) rounded.push_back(Rounded(value));
  return rounded;
}

// Experiments that vary every key the header states, over the whole range a
// header can state: long and short sizes, any functions in any order, every
// linking function, rates and numbers from tiny to huge (the exponent form
// included), one to four terminals and up to 30 cases.
class ExperimentDraw {
 public:
  // Every draw advances the one engine, so the seed and the order of the draws below fix the whole
  // sequence of experiments; reordering them changes what the test covers.
  experiment::Experiment Next() {
    experiment::Experiment experiment;
    experiment.populationSize = Between(1, 2000);
    experiment.generations = Between(1, 100000);
    experiment.headLength = Between(1, 40);
    experiment.genes = Between(1, 12);
    std::string functions(genome::kFunctionVocabulary);
    // Shuffling the whole vocabulary and keeping a prefix gives distinct functions in random
    // order.
    std::shuffle(functions.begin(), functions.end(), engine_);
    experiment.functions = functions.substr(0, static_cast<std::size_t>(Between(1, 11)));
    // uniform_int_distribution includes both ends, hence size minus one as the top index.
    experiment.linkingFunction = genome::kTwoArgumentFunctions[static_cast<std::size_t>(
        Between(0, static_cast<int>(genome::kTwoArgumentFunctions.size()) - 1))];
    // Pointers to the seven rates let each take its own independent Rate draw.
    for (double* rate :
         {&experiment.mutationRate, &experiment.onePointRate, &experiment.twoPointRate,
          &experiment.geneRecombinationRate, &experiment.geneTranspositionRate, &experiment.isRate,
          &experiment.risRate}) {
      *rate = Rate();
    }
    // Each length is drawn no longer than the head.
    experiment.isLengths = Lengths(experiment.headLength);
    experiment.risLengths = Lengths(experiment.headLength);
    experiment.selectionRange = Magnitude(-3.0, 7.0);
    // One draw in five gives a precision of exactly 0; the rest lie from 1e-8 to 1e2.
    experiment.precision = Between(0, 4) == 0 ? 0.0 : Magnitude(-8.0, 2.0);
    // Derived from the population size rather than drawn.
    experiment.roulettePoints = 10 * experiment.populationSize;
    experiment.cases = Cases();
    return experiment;
  }

 private:
  // A fresh distribution each call; both ends are included and the member engine supplies the
  // bits.
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }

  // Uniform in the exponent, so every decade is equally likely, e.g. Magnitude(-3.0, 7.0) gives
  // 10^x for x in [-3, 7).
  double Magnitude(double lowestExponent, double highestExponent) {
    return std::pow(
        10.0, std::uniform_real_distribution<double>(lowestExponent, highestExponent)(engine_));
  }

  // The ends of the range, a short decimal, or any value between.
  double Rate() {
    // Cases 2 and 3 both fall to the default, so half the rates are arbitrary reals; case 0 yields
    // exactly 0 or 1 and case 1 a multiple of 0.001.
    switch (Between(0, 3)) {
      case 0: return Between(0, 1);
      case 1: return Between(0, 1000) / 1000.0;
      default: return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
    }
  }

  std::vector<int> Lengths(int headLength) {
    // One to five lengths, repeats allowed.
    std::vector<int> lengths(static_cast<std::size_t>(Between(1, 5)));
    for (int& length : lengths) length = Between(1, headLength);
    return lengths;
  }

  // Zero, or either sign from 1e-7 (exponent form) to 1e12 (wider than the field).
  double CaseValue() {
    // One value in ten is exactly zero.
    if (Between(0, 9) == 0) return 0.0;
    return (Between(0, 1) == 0 ? -1.0 : 1.0) * Magnitude(-7.0, 12.0);
  }

  genome::CaseTable Cases() {
    std::string letters = "abcdefghijklmnopqrstuvwxyz";
    // A prefix of the shuffled alphabet gives 1 to 4 distinct terminals.
    std::shuffle(letters.begin(), letters.end(), engine_);
    genome::CaseTable cases;
    cases.terminals = letters.substr(0, static_cast<std::size_t>(Between(1, 4)));
    const auto caseCount = static_cast<std::size_t>(Between(1, 30));
    // caseCount values per terminal in one flat vector, e.g. 3 terminals and 10 cases give 30
    // inputs.
    for (std::size_t value = 0; value < caseCount * cases.terminals.size(); ++value) {
      cases.inputs.push_back(CaseValue());
    }
    for (std::size_t k = 0; k < caseCount; ++k) cases.targets.push_back(CaseValue());
    return cases;
  }

  // A fixed seed makes every run check the same 300 experiments, so a failure reproduces.
  std::mt19937 engine_{20260113};
};

std::string HeaderOf(const experiment::Experiment& experiment) {
  std::ostringstream report;
  std::ostringstream console;
  // Console text goes to a stream nobody reads; only the report text is returned.
  ReportWriter writer(report, console, "round trip");
  // Symbols and run parameters come from the experiment through the same helpers the program uses,
  // so derived values such as gene length are the resolver's.
  writer.WriteReportHeader(experiment.cases, experiment::MakeSymbolSet(experiment),
                           experiment::ResolveRunParameters(experiment));
  return std::move(report).str();
}

// The header read back states the experiment that wrote it: whole numbers,
// functions, terminals and the link exactly, every other number to the 6
// significant digits it was printed with.
void ExpectStates(const ReportHeader& header, const experiment::Experiment& written) {
  // Whole numbers and strings compare exactly; each real compares with EXPECT_EQ against the C
  // library's rounding, so the reader must produce the very double strtod gives for the printed
  // text.
  const experiment::Experiment& read = header.experiment;
  EXPECT_EQ(read.populationSize, written.populationSize);
  EXPECT_EQ(read.generations, written.generations);
  EXPECT_EQ(read.headLength, written.headLength);
  EXPECT_EQ(read.genes, written.genes);
  EXPECT_EQ(read.functions, written.functions);
  EXPECT_EQ(read.linkingFunction, written.linkingFunction);
  EXPECT_EQ(read.mutationRate, Rounded(written.mutationRate));
  EXPECT_EQ(read.onePointRate, Rounded(written.onePointRate));
  EXPECT_EQ(read.twoPointRate, Rounded(written.twoPointRate));
  EXPECT_EQ(read.geneRecombinationRate, Rounded(written.geneRecombinationRate));
  EXPECT_EQ(read.geneTranspositionRate, Rounded(written.geneTranspositionRate));
  EXPECT_EQ(read.isRate, Rounded(written.isRate));
  EXPECT_EQ(read.isLengths, written.isLengths);
  EXPECT_EQ(read.risRate, Rounded(written.risRate));
  EXPECT_EQ(read.risLengths, written.risLengths);
  EXPECT_EQ(read.selectionRange, Rounded(written.selectionRange));
  EXPECT_EQ(read.precision, Rounded(written.precision));
  EXPECT_EQ(read.roulettePoints, written.roulettePoints);
  EXPECT_EQ(read.cases.terminals, written.cases.terminals);
  EXPECT_EQ(read.cases.inputs, Rounded(written.cases.inputs));
  EXPECT_EQ(read.cases.targets, Rounded(written.cases.targets));
  // The symbol set reads back as the functions followed by the terminals.
  EXPECT_EQ(header.symbols, written.functions + written.cases.terminals);
  EXPECT_EQ(header.geneLength, experiment::ResolveRunParameters(written).geneLength);
  EXPECT_EQ(header.chromosomeLength, experiment::ResolveRunParameters(written).chromosomeLength);
  // The draw leaves the measure at its default, whose maximum is selection range times case count,
  // e.g. 100 and 10 cases give 1000.
  EXPECT_EQ(header.maxFitness,
            Rounded(written.selectionRange * static_cast<double>(written.cases.caseCount())));
}

TEST(ReportHeaderRoundTripTest, ReadsBackTheExperimentThatWroteIt) {
  ExperimentDraw draw;
  // 300 draws over the ranges ExperimentDraw covers.
  for (int trial = 0; trial < 300; ++trial) {
    const experiment::Experiment written = draw.Next();
    const std::string text = HeaderOf(written);
    // A failure prints the whole header that caused it.
    SCOPED_TRACE(text);
    const auto runs = ParseReport(text);
    ASSERT_TRUE(runs) << runs.refusal().Text();
    // A header alone is exactly one run.
    ASSERT_EQ(runs->size(), 1U);
    const ReportRun& run = runs->front();
    // The run keeps the text it was parsed from, unchanged.
    EXPECT_EQ(run.text, text);
    // Nothing but the header was written, so no generation listings.
    EXPECT_TRUE(run.listings.empty());
    ExpectStates(run.header, written);
    // std::nullopt means no key of the header differs from the experiment.
    EXPECT_EQ(HeaderDisagreement(run.header, written), std::nullopt);
  }
}

// 30 named columns: terminals 'a' to 'z', then bytes 0x80 to 0x83.
experiment::Experiment NamedColumns() {
  experiment::Experiment experiment;
  experiment.populationSize = 2;
  experiment.roulettePoints = 20;
  experiment.genes = 2;
  experiment.headLength = 2;
  // Both element lengths stay within the head length of 2.
  experiment.isLengths = experiment.risLengths = {1};
  experiment.cases = genome::CaseTable{};
  for (int column = 0; column < 30; ++column) {
    experiment.cases.terminals += genome::TerminalAlphabetSymbol(column);
    experiment.cases.names.push_back("col_" + std::to_string(column));
  }
  // 30 columns times 2 cases gives 60 inputs.
  experiment.cases.inputs.assign(60, 0.5);
  experiment.cases.targets = {1.0, 2.0};
  return experiment;
}

TEST(ReportHeaderRoundTripTest, NamedColumnsAndTheirSymbolsReadBack) {
  const experiment::Experiment written = NamedColumns();
  // Two genes, each mixing bytes above 0x7F with letters.
  const std::string chromosomes =
      "*\x80"
      "a\x83"
      "b*\x81\x82"
      "z\x80";  // 2 genes of 5 symbols each
  const std::vector<double> fitnesses = {150.5, 12.0};
  std::ostringstream report, console;
  ReportWriter writer(report, console, "named");
  writer.WriteReportHeader(written.cases, experiment::MakeSymbolSet(written),
                           experiment::ResolveRunParameters(written));
  // Two copies make a listing of two chromosomes of 10 symbols, fitnesses 150.5 and 12.0.
  writer.WriteGenerationListing(0, std::string(chromosomes) + chromosomes, fitnesses);
  // Gene length 5 splits the 10 symbols into the two genes.
  writer.WriteBestOfRun(0, chromosomes, 5, 150.5);
  const std::string text = report.str();
  // Names follow the terminals in order, and the case lines start right after the names line.
  EXPECT_NE(text.find("\nNames: a = col_0, b = col_1, "), std::string::npos) << text;
  // A terminal byte above 0x7F appears in the report as the two-byte sequence shown, not as the
  // raw byte.
  EXPECT_NE(text.find(", \xC4\x83 = col_29\n    0.5\t"), std::string::npos) << text;
  // Listing row 0, in the same two-byte form.
  EXPECT_NE(text.find("\n*\xC4\x80"
                      "a\xC4\x83"
                      "b*\xC4\x81\xC4\x82"
                      "z\xC4\x80-[ 0] = 150.5\n"),
            std::string::npos);

  const auto runs = ParseReport(text);
  ASSERT_TRUE(runs) << runs.refusal().Text();
  const ReportRun& run = runs->front();
  EXPECT_EQ(run.header.experiment.cases.names, written.cases.names);
  ExpectStates(run.header, written);
  // The reader turns the two-byte sequences back into the single bytes the writer was given.
  EXPECT_EQ(run.listings.at(0).chromosomes.at(1).symbols, chromosomes);
  EXPECT_EQ(run.best->symbols, chromosomes);
  EXPECT_EQ(HeaderDisagreement(run.header, written), std::nullopt);

  experiment::Experiment renamed = written;
  renamed.cases.names[1] = "other";
  // Changing one name makes the disagreement quote the names as read.
  EXPECT_NE(
      HeaderDisagreement(run.header, renamed).value_or("").find("names (a = col_0, b = col_1"),
      std::string::npos);
  experiment::Experiment unnamed = written;
  unnamed.cases.names.clear();
  EXPECT_NE(
      HeaderDisagreement(run.header, unnamed).value_or("").find("where the experiment has (none)"),
      std::string::npos);
}

TEST(ReportHeaderRoundTripTest, ANamesLineThatDoesNotNameEachTerminalIsRefused) {
  const std::string header = HeaderOf(NamedColumns());
  // Start and end bound the names line without its newline.
  const std::size_t start = header.find("Names: ");
  const std::size_t end = header.find('\n', start);
  // "Names: a = col_0" is 16 bytes, so start + 16 continues the good line from ", b = col_1"; each
  // bad line changes only what comes before.
  const std::string kBadLines[] = {
      "Names: a = col_0",                                                // too few
      header.substr(start, end - start) + ", \xC4\x84 = col_30",         // one more
      "Names: b = col_0" + header.substr(start + 16, end - start - 16),  // out of order
      "Names: a = sin" + header.substr(start + 16, end - start - 16),    // a function's name
      "Names: a = 1x" + header.substr(start + 16, end - start - 16),     // not a name
  };
  for (const std::string& line : kBadLines) {
    SCOPED_TRACE(line.substr(0, 40));
    // Each bad line replaces the names line in an otherwise good header.
    const std::string text = header.substr(0, start) + line + header.substr(end);
    const auto runs = ParseReport(text);
    ASSERT_FALSE(runs);
    // Every kind of bad names line draws the same message, for the third line of this header.
    EXPECT_EQ(runs.refusal().Text(),
              "line 3: expected \"Names: \" and each terminal \" = \" its name, separated by "
              "\", \"");
  }
}

// An experiment of two genes with random constants, every key of theirs away
// from its default.
experiment::Experiment ConstantsExperiment() {
  experiment::Experiment experiment;
  experiment.populationSize = 2;
  experiment.headLength = 3;
  experiment.genes = 2;
  // Head 3 with a tail of 4 and a domain of 5 gives the gene length of 12 checked below.
  experiment.constants = 3;
  experiment.constantDomainLength = 5;
  // 1234567 prints at 6 digits as 1.23457e+006 and reads back as 1234570.
  experiment.constantRange = {-0.5, 1234567.0};
  experiment.constantKind = "integer";
  experiment.dcMutationRate = 0.05;
  experiment.dcInversionRate = 0.2;
  experiment.dcTranspositionRate = 0.3;
  experiment.constantMutationRate = 0.125;
  experiment.constantOptimization = "levenberg-marquardt";
  experiment.optimizationIterations = 7;
  experiment.optimizedPerGeneration = 2;
  return experiment;
}

// The constants' lines are written only with constants, read back, and
// compared with the experiment searched; the best of run shows the constants.
TEST(ReportHeaderRoundTripTest, StatesTheConstantsOnlyWithThem) {
  const experiment::Experiment written = ConstantsExperiment();
  std::string text = HeaderOf(written);
  // Each text must appear verbatim: '?' joins the symbol set after the terminals and the
  // constants' block sits between the RIS lengths and the case count.
  for (const char* line :
       {"Head length: 3\nConstants per gene: 3\nConstant domain length: 5\nGene length: 12\n",
        "Function and terminal set: \n*  +  -  /  a  ?  \n",
        "Lengths of RIS elements: 1, 2, 3\n\nConstant range: -0.5, 1.23457e+006\n"
        "Constant kind: integer\nDC mutation rate: 0.05\nDC inversion rate: 0.2\n"
        "DC transposition rate: 0.3\nConstant mutation rate: 0.125\n"
        "Constant optimization: levenberg-marquardt\nOptimization iterations: 7\n"
        "Optimized per generation: 2\n\nNumber of fitness cases: "}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nnot in\n" << text;
  }
  experiment::Experiment without = written;
  without.constants = 0;
  // Without constants no constants line and no '?' appear anywhere in the header.
  for (const char* label : {"Constant", "DC ", "Optimiz", "?"}) {
    EXPECT_EQ(HeaderOf(without).find(label), std::string::npos) << label;
  }

  std::ostringstream report;
  std::ostringstream console;
  ReportWriter writer(report, console, "best");
  // Two chromosomes of two 12-symbol genes each, 48 symbols.
  const std::string chromosomes = "+?aaaaa01201*a?aaaa22221+aaaaaa00000*?aaaaa11111";
  writer.WriteGenerationListing(0, chromosomes, std::vector<double>{10.0, 20.0});
  // Six constants, three per gene; each survives printing exactly, so they are compared without
  // rounding below.
  const std::vector<double> constants = {1.5, -0.0, 1e-300, 0.1, 2e300, -7.0};
  // The second chromosome, gene length 12, three constants per gene; the genes' constants are set
  // apart by "; ".
  writer.WriteBestOfRun(1, std::string_view(chromosomes).substr(24), 12, 20.0, constants, 3);
  text += report.str();
  EXPECT_NE(text.find("Best of run: \n+aaaaaa00000  *?aaaaa11111-[1] = 20\n"
                      "Constants: 1.5, -0, 1e-300; 0.1, 2e+300, -7\n"),
            std::string::npos)
      << text;

  const auto runs = ParseReport(text);
  ASSERT_TRUE(runs) << runs.refusal().Text();
  const ReportRun& run = runs->front();
  const experiment::Experiment& read = run.header.experiment;
  EXPECT_EQ(read.constants, 3);
  EXPECT_EQ(read.constantDomainLength, 5);
  EXPECT_EQ(read.constantRange, (std::vector<double>{-0.5, 1234570.0}));
  EXPECT_EQ(read.constantKind, "integer");
  EXPECT_EQ(read.dcTranspositionRate, 0.3);
  EXPECT_EQ(read.constantOptimization, "levenberg-marquardt");
  EXPECT_EQ(read.optimizedPerGeneration, 2);
  EXPECT_EQ(run.header.symbols, "*+-/a?012");
  ASSERT_TRUE(run.best.has_value());
  EXPECT_EQ(run.best->constants, constants);
  // -0.0 equals 0.0 under ==, so only signbit shows the sign was kept.
  EXPECT_TRUE(std::signbit(run.best->constants[1]));

  experiment::Experiment searched = written;
  // 1234567.5 prints the same as 1234567 at 6 digits, so it agrees with the header.
  searched.constantRange = {-0.5, 1234567.5};  // the same as printed
  EXPECT_EQ(HeaderDisagreement(run.header, searched), std::nullopt);
  searched.constantDomainLength = 0;  // the tail, 4
  EXPECT_EQ(HeaderDisagreement(run.header, searched),
            "constant domain length 5 where the experiment has 4");
  searched = written;
  searched.constantKind = "real";
  // Each message states the value read, then the experiment's.
  EXPECT_EQ(HeaderDisagreement(run.header, searched),
            "constant kind integer where the experiment has real");
  searched = written;
  searched.dcInversionRate = 0.25;
  EXPECT_EQ(HeaderDisagreement(run.header, searched),
            "DC inversion rate 0.2 where the experiment has 0.25");
  // The experiment without constants disagrees on the first constants key.
  EXPECT_EQ(HeaderDisagreement(run.header, without),
            "constants per gene 3 where the experiment has 0");
}

// Every measure but the absolute states its word before the maximum, the
// class measures their threshold too; the program's own header has neither.
TEST(ReportHeaderRoundTripTest, StatesAMeasureOtherThanTheAbsoluteAndItsMaximum) {
  struct Case {
    const char* fitness;
    const char* lines;
  };
  // Only the default absolute measure has no measure line; hits and accuracy have a maximum of 10,
  // the number of default cases, the others 100 times 10 cases.
  const Case kCases[] = {
      {"absolute", "Precision: 0.01\nMaximum fitness: 1000\n\n"},
      {"relative", "Precision: 0.01\nFitness measure: relative\nMaximum fitness: 1000\n\n"},
      {"rmse", "Precision: 0.01\nFitness measure: rmse\nMaximum fitness: 1000\n\n"},
      {"r2", "Precision: 0.01\nFitness measure: r2\nMaximum fitness: 1000\n\n"},
      {"hits", "Precision: 0.01\nFitness measure: hits\nMaximum fitness: 10\n\n"},
      {"accuracy",
       "Precision: 0.01\nFitness measure: accuracy\nThreshold: 0.25\nMaximum fitness: 10\n\n"},
      {"sensitivity",
       "Precision: 0.01\nFitness measure: sensitivity\nThreshold: 0.25\nMaximum fitness: "
       "1000\n\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fitness);
    experiment::Experiment written;
    written.populationSize = 2;
    written.fitness = c.fitness;
    // Set for every measure; only class measures write it.
    written.threshold = 0.25;
    std::string text = HeaderOf(written);
    EXPECT_TRUE(text.ends_with(c.lines)) << text;
    // A listing of two chromosomes, the second at the measure's maximum.
    std::ostringstream listing;
    std::ostringstream console;
    ReportWriter writer(listing, console, "listing");
    const double maximum = experiment::ResolveRunParameters(written).maxFitness;
    // Two chromosomes of the default length 39.
    const std::string chromosomes(78, 'a');
    writer.WriteGenerationListing(0, chromosomes, std::vector<double>{0.5, maximum});
    text += listing.str();

    const auto runs = ParseReport(text);
    ASSERT_TRUE(runs) << runs.refusal().Text();
    const ReportHeader& header = runs->front().header;
    EXPECT_EQ(header.experiment.fitness, c.fitness);
    EXPECT_EQ(header.maxFitness, maximum);
    EXPECT_EQ(runs->front().listings.at(0).chromosomes.at(1).fitness, maximum);
    const bool classes = genome::SortsIntoClasses(genome::FitnessMeasureNamed(c.fitness));
    // Without a threshold line the reader gives 0.5, so the searched experiment is set to 0.5 to
    // agree.
    EXPECT_EQ(header.experiment.threshold, classes ? 0.25 : 0.5);
    experiment::Experiment searched = written;
    if (!classes) searched.threshold = 0.5;
    EXPECT_EQ(HeaderDisagreement(header, searched), std::nullopt);
    searched.fitness = "mae";
    EXPECT_EQ(HeaderDisagreement(header, searched),
              "fitness measure " + std::string(c.fitness) + " where the experiment has mae");
  }
  experiment::Experiment logical;
  logical.fitness = "logical";
  logical.threshold = 0.25;
  // The logical measure states its threshold, since 0.25 is read back below.
  const auto runs = ParseReport(HeaderOf(logical));
  ASSERT_TRUE(runs) << runs.refusal().Text();
  logical.threshold = 0.75;
  EXPECT_EQ(HeaderDisagreement(runs->front().header, logical),
            "threshold 0.25 where the experiment has 0.75");
}

TEST(ReportHeaderRoundTripTest, RefusesABrokenMeasureLine) {
  experiment::Experiment written;
  written.fitness = "accuracy";
  const std::string text = HeaderOf(written);
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  const Case kCases[] = {
      {"Fitness measure: accuracy", "Fitness measure: absolute",
       "line 39: expected \"Fitness measure: \" and one of relative, rmse, mse, mae, r2, hits, "
       "accuracy, sensitivity, logical"},
      {"Threshold: 0.5\n", "", "line 40: expected \"Threshold: \" and its value"},
      {"Threshold: 0.5", "Threshold: half", "line 40: expected \"Threshold: \" and a number"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.to);
    std::string broken = text;
    // Each `from` must be present; replace throws std::out_of_range at npos.
    broken.replace(broken.find(c.from), std::string_view(c.from).size(), c.to);
    const auto runs = ParseReport(broken);
    ASSERT_FALSE(runs);
    EXPECT_EQ(runs.refusal().Text(), c.message);
  }
}

// A header with constants that a line of theirs breaks is refused where it breaks.
TEST(ReportHeaderRoundTripTest, RefusesBrokenConstantsLines) {
  const std::string good = HeaderOf(ConstantsExperiment());
  // Copies the good header and swaps the first occurrence of `from` for `to`.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case kCases[] = {
      {replaced("Constant kind: integer", "Constant kind: whole"),
       "expected \"Constant kind: \" and real or integer"},
      {replaced("Constant range: -0.5, 1.23457e+006", "Constant range: 3, 1"),
       "expected \"Constant range: \" and two numbers, the first below the second"},
      {replaced("Constant optimization: levenberg-marquardt", "Constant optimization: newton"),
       "expected \"Constant optimization: \" and none or levenberg-marquardt"},
      {replaced("Constant domain length: 5", "Constant domain length: 6"),
       "expected \"Gene length: 13\" for that head length and function set"},
      {replaced("a  ?  \n", "a  \n"),
       "the symbol set has '?' only when the header states constants"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);
    const auto runs = ParseReport(c.text);
    ASSERT_FALSE(runs);
    // Only the reason is checked, not the line number in front of it.
    EXPECT_NE(runs.refusal().Text().find(c.reason), std::string::npos) << runs.refusal().Text();
  }
}

}  // namespace
}  // namespace gep::report
