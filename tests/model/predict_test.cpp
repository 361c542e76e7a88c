/*
 * Checks that Predict, given a model and CSV data parsed by ParseData, returns the values that
 * scoring the chromosome gives, bit for bit, with NaN on the rows where a function fails. The CSV
 * text is built from case tables with the columns reversed and a text column added, so ParseData
 * must match columns by header name. The tests compare Predict with whole-table scoring of run
 * results and with row-by-row scoring of random chromosomes. They also check PredictionText's
 * output with and without a class column, list the refusals for bad data and predict a table of a
 * hundred thousand rows.
 */
#include "model/predict.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "experiment/digest.hpp"
#include "experiment/experiment_file.hpp"
#include "experiment/resolve.hpp"
#include "genome/symbol_set.hpp"
#include "genome/symbol_text.hpp"
#include "run/start.hpp"
#include "study/score.hpp"
#include "support/refusal.hpp"
#include "support/report_files.hpp"

namespace gep::model {
namespace {

using test_support::ExpectRefusal;

// The literal way: each row scored alone, NaN where the chromosome is not viable.
std::vector<double> RowByRow(const Model& model, const genome::CaseTable& rows) {
  std::vector<double> values;
  experiment::Experiment scoring = model.experiment;
  for (int k = 0; k < rows.caseCount(); ++k) {
    // Each pass puts one row into the copy: one input per terminal and one target. Viability is
    // then judged on that row alone, so a failure in another row cannot make this row NaN.
    scoring.cases.inputs.clear();
    for (int t = 0; t < rows.terminalCount(); ++t) scoring.cases.inputs.push_back(rows.Input(t, k));
    scoring.cases.targets = {rows.targets[static_cast<std::size_t>(k)]};
    const study::ChromosomeScore score =
        study::ScoreChromosome(model.chromosome, scoring, model.constants);
    values.push_back(score.viable ? score.linkedValues[0] : std::nan(""));
  }
  return values;
}

void ExpectSameBits(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t k = 0; k < actual.size(); ++k) {
    SCOPED_TRACE(k);
    // NaN is matched with isnan alone, since its sign and payload may differ; other values compare
    // by bits, which also tells -0 from 0.
    if (std::isnan(expected[k])) {
      EXPECT_TRUE(std::isnan(actual[k])) << actual[k];
    } else {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(actual[k]), std::bit_cast<std::uint64_t>(expected[k]))
          << actual[k] << " vs " << expected[k];
    }
  }
}

// The column name of each terminal of the model.
std::vector<std::string> Columns(const genome::CaseTable& cases) {
  std::vector<std::string> names;
  for (int t = 0; t < cases.terminalCount(); ++t) {
    // Without names, a terminal's column is its symbol as SymbolText writes it.
    names.push_back(cases.names.empty()
                        ? genome::SymbolText(cases.terminals.substr(static_cast<std::size_t>(t), 1))
                        : cases.names[static_cast<std::size_t>(t)]);
  }
  return names;
}

// The cases as CSV with the columns in reverse order, an extra column of text
// first and the target last, the numbers in 17 digits.
std::string DataText(const genome::CaseTable& cases) {
  // Reversed columns and a leading text column leave ParseData only the header names to match by,
  // and 17 significant digits give back each double exactly.
  const std::vector<std::string> names = Columns(cases);
  std::string text = "id";
  for (auto name = names.rbegin(); name != names.rend(); ++name) text += "," + *name;
  text += ",target\n";
  for (int k = 0; k < cases.caseCount(); ++k) {
    text += "row" + std::to_string(k);
    for (int t = cases.terminalCount() - 1; t >= 0; --t)
      text += fmt::format(",{:.17g}", cases.Input(t, k));
    text += fmt::format(",{:.17g}\n", cases.targets[static_cast<std::size_t>(k)]);
  }
  return text;
}

std::vector<double> PredictText(const Model& model, const std::string& text) {
  // A refusal fails the test and yields no predictions, so the comparisons that follow fail on
  // size instead of reading past the end.
  const auto data = ParseData(text, "data.csv", model);
  EXPECT_TRUE(data) << data.refusal().Text();
  return data ? Predict(model, *data) : std::vector<double>{};
}

experiment::Experiment Load(const std::vector<std::string>& settings,
                            std::optional<std::filesystem::path> file = std::nullopt) {
  auto loaded = experiment::LoadExperiment(file, settings);
  // On a refusal the failure is recorded and a default experiment is returned, so callers still
  // receive a value.
  if (!loaded) {
    ADD_FAILURE() << loaded.refusal().Text();
    return {};
  }
  return *loaded;
}

// A chromosome of the experiment drawn at random, with constants in [-3, 3].
Model RandomModel(const experiment::Experiment& experiment, std::mt19937& rng) {
  // The symbol set's first functionCount symbols are functions and the next terminalCount are
  // terminals; the parameters give the gene layout.
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  const genome::SymbolSet set = experiment::MakeSymbolSet(experiment);
  const std::string symbols =
      set.symbols.substr(0, static_cast<std::size_t>(set.functionCount + set.terminalCount));
  const std::string terminals = symbols.substr(static_cast<std::size_t>(set.functionCount));
  const auto pick = [&rng](const std::string& from) { return from[rng() % from.size()]; };
  std::string chromosome;
  // Head positions take any function or terminal, tail positions only terminals, and the rest take
  // constant indices from 0 to constantCount - 1.
  for (int gene = 0; gene < params.geneCount; ++gene) {
    for (int i = 0; i < params.geneLength; ++i) {
      if (i < params.headLength) {
        chromosome += pick(symbols);
      } else if (i < params.expressedLength()) {
        chromosome += pick(terminals);
      } else {
        chromosome += genome::ConstantIndexSymbol(
            static_cast<int>(rng() % static_cast<unsigned>(params.constantCount)));
      }
    }
  }
  std::vector<double> constants;
  for (int i = 0; i < params.geneCount * params.constantCount; ++i) {
    // rng() % 6001 ranges from 0 to 6000, so a constant lies between -3.000 and 3.000 in steps of
    // 0.001; for example, 4500 gives 1.5.
    constants.push_back(static_cast<double>(rng() % 6001) / 1000.0 - 3.0);
  }
  return MakeModel(1, experiment, chromosome, constants);
}

class PredictTest : public test_support::ScratchDirectoryTest {};

TEST_F(PredictTest, PredictionsAreTheRunsOwnValues) {
  const std::filesystem::path examples = std::filesystem::path(GEP_FIXTURE_DIR) / "../../examples";
  // The default experiment and three examples, each cut to 10 generations. falling-body runs
  // without constant optimization, and named-columns gets a wider function set.
  const experiment::Experiment experiments[] = {
      Load({"generations=10"}),
      Load({"generations=10"}, examples / "two-variables/experiment.toml"),
      Load({"generations=10", "constant_optimization=\"none\""},
           examples / "falling-body/experiment.toml"),
      Load({"generations=10", "functions=+-*/QLES"}, examples / "named-columns/experiment.toml"),
  };
  for (const experiment::Experiment& experiment : experiments) {
    // One seed is above 2147483647, so seeds beyond the signed 32-bit range are covered too.
    for (const std::uint32_t seed : {7u, 1234567u, 4000000000u}) {
      SCOPED_TRACE(testing::Message()
                   << experiment::CanonicalText(experiment).substr(0, 60) << " seed " << seed);
      const run::RunSummary summary = run::RunQuietly(seed, experiment);
      const Model model =
          MakeModel(seed, experiment, summary.bestChromosome, summary.bestConstants);
      const study::ChromosomeScore score =
          study::ScoreChromosome(summary.bestChromosome, experiment, summary.bestConstants);
      // The whole-table linked values serve as the expected predictions, and the comparison needs
      // the score to be viable.
      ASSERT_TRUE(score.viable);
      ExpectSameBits(PredictText(model, DataText(experiment.cases)), score.linkedValues);
    }
  }
}

TEST_F(PredictTest, RowsWhereAFunctionRejectsAreNotANumber) {
  // This case file only fixes the terminals a and b; the rows that are scored are built below.
  test_support::WriteFile(Path("c.csv"), "a,b,y\n1,2,3\n");
  const experiment::Experiment experiment = Load(
      {"functions=+-*/QLEP%", "constants=3", "genes=3", "head_length=5", "cases=" + Path("c.csv")},
      std::nullopt);
  std::mt19937 rng(12345);
  genome::CaseTable rows = experiment.cases;
  rows.inputs.clear();
  // 300 rows of two terminals need 600 inputs. The targets are zero, since only predictions are
  // compared.
  rows.targets.assign(300, 0.0);
  // Every 17th value is zero and the rest lie between -10 and 10 in steps of 0.01.
  for (int i = 0; i < 2 * 300; ++i) {
    // Zeros and negatives make roots, logarithms, quotients and remainders fail.
    rows.inputs.push_back(i % 17 == 0 ? 0.0 : static_cast<double>(rng() % 2001) / 100.0 - 10.0);
  }
  int failing = 0;
  // Sixty random chromosomes come from the same generator, and each is scored row by row and by
  // Predict.
  for (int trial = 0; trial < 60; ++trial) {
    const Model model = RandomModel(experiment, rng);
    SCOPED_TRACE(model.chromosome);
    const std::vector<double> expected = RowByRow(model, rows);
    failing +=
        static_cast<int>(std::ranges::count_if(expected, [](double v) { return std::isnan(v); }));
    ExpectSameBits(PredictText(model, DataText(rows)), expected);
  }
  EXPECT_GT(failing, 0);  // the table holds rows that fail
}

TEST_F(PredictTest, WritesThePredictionAndTheClass) {
  test_support::WriteFile(Path("c.csv"), "x,y\n1,0\n2,1\n");
  // The accuracy experiment has threshold 0.5. One gene with a head of 1 makes the chromosome
  // three symbols: a function and two terminals.
  const experiment::Experiment classes =
      Load({"cases=" + Path("c.csv"), "fitness=accuracy", "threshold=0.5", "functions=+-*/Q",
            "genes=1", "head_length=1", "is_lengths=[1]", "ris_lengths=[1]"});
  const Model root = MakeModel(1, classes, "Qxx", {});
  // The header has a space before x, lines end in CRLF and a blank line follows the header. The
  // output echoes each line as given and appends the prediction and the class. Q of 0.25 is 0.5,
  // which reaches the threshold, so its class is 1. Q of -1 gives NaN for both. Q of 0.1 is
  // 0.316..., below 0.5, so its class is 0.
  const auto data = ParseData("id, x\r\n\nfirst,0.25\nsecond, -1\nthird,0.1\n", "d.csv", root);
  ASSERT_TRUE(data) << data.refusal().Text();
  EXPECT_EQ(PredictionText(root, *data, Predict(root, *data)),
            "id, x,prediction,class\nfirst,0.25,0.5,1\nsecond, -1,NaN,NaN\n"
            "third,0.1,0.31622776601683794,0\n");
  const experiment::Experiment plain = Load(
      {"cases=" + Path("c.csv"), "genes=1", "head_length=1", "is_lengths=[1]", "ris_lengths=[1]"});
  // The plain experiment sets neither fitness nor threshold, and its output has no class column.
  // The cell keeps its text -0, while its prediction is written as 0.
  const Model sum = MakeModel(1, plain, "+xx", {});
  const auto one = ParseData("x\n-0\n", "d.csv", sum);
  ASSERT_TRUE(one);
  EXPECT_EQ(PredictionText(sum, *one, Predict(sum, *one)), "x,prediction\n-0,0\n");
}

TEST_F(PredictTest, RefusesDataWithoutTheModelsColumnsOrNumbers) {
  test_support::WriteFile(Path("c.csv"), "volume,pressure,energy\n1,2,3\n");
  const experiment::Experiment experiment = Load(
      {"cases=" + Path("c.csv"), "genes=1", "head_length=1", "is_lengths=[1]", "ris_lengths=[1]"});
  // Terminals a and b are named volume and pressure. Data without the energy column is still
  // accepted, as the cases below show.
  const Model model = MakeModel(1, experiment, "+ab", {});
  struct Case {
    std::string text;
    std::string refusal;
  };
  const Case kCases[] = {
      {"", "d.csv: no header: expected the model's columns"},
      {"volume\n1\n", "d.csv: line 1: no column \"pressure\", an input of the model"},
      {"volume,pressure,volume\n1,2,3\n", "d.csv: line 1: column \"volume\" comes more than once"},
      {"pressure,volume\n1,2\n\n3,x\n",
       "d.csv: line 4, column \"volume\": \"x\" is not a finite number"},
      {"pressure,volume\n1,inf\n",
       "d.csv: line 2, column \"volume\": \"inf\" is not a finite number"},
      {"pressure,volume\n1,\n", "d.csv: line 2, column \"volume\": \"\" is not a finite number"},
      {"pressure,volume\n1,2,3\n", "d.csv: line 2: 3 cells where the header has 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    ExpectRefusal(ParseData(c.text, "d.csv", model), c.refusal);
  }
  // A column the model does not use is ignored even when it holds text. The prediction is volume 1
  // plus pressure 2.
  const auto extra = ParseData("note,pressure,volume\nnot a number,2,1\n", "d.csv", model);
  ASSERT_TRUE(extra);
  EXPECT_EQ(Predict(model, *extra), std::vector<double>{3.0});
}

TEST_F(PredictTest, AHundredThousandRowsWithFailingOnesTakeLittleTime) {
  test_support::WriteFile(Path("c.csv"), "x,y\n1,1\n");
  // The single gene Lxx applies L to x. The rows holding -1 come out NaN: every thousandth row
  // from row 0, so 100 of the 100000.
  const Model model = MakeModel(1,
                                Load({"cases=" + Path("c.csv"), "functions=+-*/L", "genes=1",
                                      "head_length=1", "is_lengths=[1]", "ris_lengths=[1]"}),
                                "Lxx", {});
  std::string text = "x\n";
  for (int row = 0; row < 100000; ++row)
    text += row % 1000 == 0 ? "-1\n" : std::to_string(row) + "\n";
  const std::vector<double> predictions = PredictText(model, text);
  ASSERT_EQ(predictions.size(), 100000u);
  // Sampling every 997th row reaches rows on both sides of the failing ones; the count below
  // checks every row.
  for (int row = 0; row < 100000; row += 997) {
    SCOPED_TRACE(row);
    const auto k = static_cast<std::size_t>(row);
    EXPECT_EQ(std::isnan(predictions[k]), row % 1000 == 0) << predictions[k];
  }
  EXPECT_EQ(std::ranges::count_if(predictions, [](double v) { return std::isnan(v); }), 100);
}

}  // namespace
}  // namespace gep::model
