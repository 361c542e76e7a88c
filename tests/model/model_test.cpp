/*
 * Checks that a model built from a run's best chromosome keeps that run's figures, that its JSON
 * text reads back into the same text and values, and that ParseModel and ReadModelFile refuse
 * malformed files with a message naming the file and the field. The fixture writes a four-row case
 * file into a scratch directory and loads an experiment from settings alone. It then runs that
 * experiment quietly with a seed and turns the best chromosome and constants into a Model through
 * MakeModel. Each refusal case starts from that valid model's JSON and changes one field, so the
 * refusal can only come from the changed field.
 */
#include "model/model.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "experiment/digest.hpp"
#include "experiment/experiment_file.hpp"
#include "genome/symbol_text.hpp"
#include "run/start.hpp"
#include "study/fit.hpp"
#include "study/result.hpp"
#include "support/refusal.hpp"
#include "support/report_files.hpp"

namespace gep::model {
namespace {

using Json = nlohmann::json;
using test_support::ExpectRefusal;
using test_support::RefusalMatch;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Figures equal bit for bit, NaN included.
void ExpectSameFit(const study::Fit& actual, const study::Fit& expected) {
  // Comparing bit patterns rather than values makes NaN equal to itself and tells -0.0 from 0.0,
  // which == would not.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.rmse), std::bit_cast<std::uint64_t>(expected.rmse));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.mae), std::bit_cast<std::uint64_t>(expected.mae));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.r2), std::bit_cast<std::uint64_t>(expected.r2));
  // ASSERT stops the check here when only one side has an accuracy, so the dereferences below
  // never meet an empty optional.
  ASSERT_EQ(actual.accuracy.has_value(), expected.accuracy.has_value());
  if (actual.accuracy) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*actual.accuracy),
              std::bit_cast<std::uint64_t>(*expected.accuracy));
  }
}

class ModelTest : public test_support::ScratchDirectoryTest {
 protected:
  // Classes of named columns, with constants and a function that can fail.
  experiment::Experiment ClassExperiment() {
    // The last column, label, holds only 0 and 1, which suits fitness=accuracy with its threshold
    // of 0.75.
    test_support::WriteFile(Path("classes.csv"),
                            "temperature,pressure,label\n0.5,1,0\n1.5,-2,1\n2.5,3,1\n-1,0.25,0\n");
    // These settings fix the sizes the refusal cases rely on: two genes with a head of 3 and two
    // constants per gene, giving chromosomes of 22 symbols and constant indices 0 to 1.
    const std::vector<std::string> settings = {"cases=" + Path("classes.csv"),
                                               "fitness=accuracy",
                                               "threshold=0.75",
                                               "constants=2",
                                               "genes=2",
                                               "head_length=3",
                                               "functions=+-*/Q",
                                               "population_size=10",
                                               "generations=3"};
    // No experiment file is given, so the settings alone define the experiment.
    auto loaded = experiment::LoadExperiment(std::nullopt, settings);
    EXPECT_TRUE(loaded) << loaded.refusal().Text();
    return *loaded;
  }

  // The model of the best chromosome of `seed`'s run of `experiment`.
  static Model ModelOfRun(std::uint32_t seed, const experiment::Experiment& experiment) {
    // The same seed goes to the run and to the model, so the model records which seed produced it.
    const run::RunSummary summary = run::RunQuietly(seed, experiment);
    return MakeModel(seed, experiment, summary.bestChromosome, summary.bestConstants);
  }

  // Text of a valid model; every refusal case edits a parse of it.
  std::string ValidText() { return ModelText(ModelOfRun(5, ClassExperiment())); }
};

// The model copies the run's chromosome and constants, records the experiment's digest and case
// count, and keeps the formula a run result prints with the case file's column names.
TEST_F(ModelTest, KeepsWhatTheRunFound) {
  const experiment::Experiment experiment = ClassExperiment();
  const run::RunSummary summary = run::RunQuietly(5, experiment);
  const Model model = MakeModel(5, experiment, summary.bestChromosome, summary.bestConstants);
  EXPECT_EQ(model.seed, 5u);
  EXPECT_EQ(model.digest, experiment::ExperimentDigest(experiment));
  EXPECT_EQ(model.caseCount, 4);
  EXPECT_EQ(model.chromosome, summary.bestChromosome);
  EXPECT_EQ(model.constants, summary.bestConstants);
  EXPECT_EQ(model.formula,
            study::MakeRunResult(5, summary, true, experiment.cases.Names()).formula);
  // The model's experiment keeps no cases but keeps the terminals and their names, so the file
  // carries the columns without the data.
  EXPECT_EQ(model.experiment.cases.caseCount(), 0);
  EXPECT_EQ(model.experiment.cases.terminals, experiment.cases.terminals);
  EXPECT_EQ(model.experiment.cases.names, experiment.cases.names);
  // Train figures must be exactly what MeasureChromosome gives for the same chromosome and
  // constants; fitness=accuracy makes accuracy present, and nothing here gives the model a test
  // fit.
  const study::FitFigures figures =
      study::MeasureChromosome(summary.bestChromosome, experiment, summary.bestConstants);
  ExpectSameFit(model.train, figures.train);
  EXPECT_TRUE(model.train.accuracy.has_value());
  EXPECT_FALSE(model.test.has_value());
}

TEST_F(ModelTest, ReadsBackWhatItWrites) {
  // Two models make the round trip: the class model with awkward values set by hand, and one from
  // the default experiment.
  Model classes = ModelOfRun(5, ClassExperiment());
  classes.constants[0] = -0.0;  // its sign survives
  classes.constants[1] = 0.1;   // a double without a short decimal form
  // The test fit holds NaN, a huge negative r2 and an ordinary accuracy, and none of them may
  // change through writing and reading.
  classes.test = study::Fit{kNaN, 2.5, -1e300, 0.75};
  auto own = experiment::LoadExperiment(std::nullopt, std::vector<std::string>{"generations=5"});
  ASSERT_TRUE(own);
  const Model models[] = {classes, ModelOfRun(1, *own)};
  for (const Model& model : models) {
    SCOPED_TRACE(model.chromosome);
    const std::string text = ModelText(model);
    ASSERT_TRUE(text.ends_with("}\n"));
    const auto read = ParseModel(text, "m.json");
    ASSERT_TRUE(read) << read.refusal().Text();
    // Writing the read model again must give the same text, so written text is a fixed point of
    // reading and writing.
    EXPECT_EQ(ModelText(*read), text);
    EXPECT_EQ(read->seed, model.seed);
    EXPECT_EQ(read->digest, model.digest);
    EXPECT_EQ(read->caseCount, model.caseCount);
    EXPECT_EQ(read->chromosome, model.chromosome);
    EXPECT_EQ(read->formula, model.formula);
    ASSERT_EQ(read->constants.size(), model.constants.size());
    for (std::size_t i = 0; i < model.constants.size(); ++i) {
      // Constants compare by bits, so both -0.0 and the double nearest 0.1 must come back
      // unchanged.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read->constants[i]),
                std::bit_cast<std::uint64_t>(model.constants[i]));
    }
    // Experiments compare by canonical text, and the column names are compared separately as well.
    EXPECT_EQ(experiment::CanonicalText(read->experiment),
              experiment::CanonicalText(model.experiment));
    EXPECT_EQ(read->experiment.cases.names, model.experiment.cases.names);
    ExpectSameFit(read->train, model.train);
    ASSERT_EQ(read->test.has_value(), model.test.has_value());
    if (model.test) ExpectSameFit(*read->test, *model.test);
  }
}

// Figures are written as the file's constants are, which is not how a result
// line writes them ("0.0001", "-0").
TEST_F(ModelTest, WritesFiguresAsItsConstants) {
  Model model = ModelOfRun(5, ClassExperiment());
  // 1e-4 and 1e15 are written with exponents, -0.0 keeps its sign, and NaN becomes JSON null
  // because JSON has no NaN.
  model.train = study::Fit{1e-4, -0.0, 1e15, kNaN};
  EXPECT_NE(ModelText(model).find(
                "\"train\": {\"rmse\":1e-04,\"mae\":-0.0,\"r2\":1e+15,\"accuracy\":null}\n"),
            std::string::npos)
      << ModelText(model);
}

TEST_F(ModelTest, RefusesAFileThatDoesNotRead) {
  // Each case edits its own copy of this parse, so every case starts from the same valid model.
  const Json valid = Json::parse(ValidText());
  ASSERT_EQ(valid["columns"][0]["terminal"], "a");  // "temperature" takes the terminal a
  struct Case {
    std::string text;
    std::function<void(Json&)> change;  // of the valid model, when there is no text
    std::string refusal;
    // kWhole needs the whole refusal to match; kBeginning matches only its start, for messages
    // whose rest is not fixed here.
    RefusalMatch match = RefusalMatch::kWhole;
  };
  // Passes each lambda on as a std::function. A case with empty text is this edit applied to the
  // valid model.
  const auto change = [](std::function<void(Json&)> edit) { return edit; };
  // With genes=2 and head_length=3, a gene is 11 symbols: head 0-2, tail 3-6 and constants' domain
  // 7-10. Gene 1 therefore starts at 11 and its domain ends at 21. constants=2 allows the indices
  // 0 and 1, and a seed must fit in 32 unsigned bits.
  const Case kCases[] = {
      {"{", {}, "m.json: not JSON: parse error at line 1, column 2", RefusalMatch::kBeginning},
      {"{\"seed\": 1e999}",
       {},
       "m.json: not JSON: a number out of range",
       RefusalMatch::kBeginning},
      {"[1]", {}, "m.json: not a JSON object"},
      {"", change([](Json& m) { m["extra"] = 1; }), "m.json: extra: unknown field"},
      {"", change([](Json& m) { m["format"] = "other"; }),
       "m.json: format: expected \"gep-model\""},
      {"", change([](Json& m) { m["version"] = 2; }),
       "m.json: version: expected 1, the version this program reads"},
      {"", change([](Json& m) { m["seed"] = -1; }),
       "m.json: seed: expected a whole number from 0 to 4294967295"},
      {"", change([](Json& m) { m["seed"] = 4294967296u; }),
       "m.json: seed: expected a whole number from 0 to 4294967295"},
      {"", change([](Json& m) { m.erase("experiment"); }), "m.json: experiment: missing"},
      {"", change([](Json& m) { m["experiment"] = 3; }), "m.json: experiment: expected an object"},
      {"", change([](Json& m) { m["experiment"]["population_size"] = 0; }),
       "m.json: population_size: 0 is not from 1 to 2147483647"},
      {"", change([](Json& m) { m["experiment"]["mutation_rate"] = "high"; }),
       "m.json: mutation_rate: expected a number, not a string"},
      {"", change([](Json& m) { m["experiment"]["mutation_rate"] = nullptr; }),
       "m.json: mutation_rate: expected a number, a string or an array"},
      {"", change([](Json& m) { m["experiment"]["functions"] = "+-@"; }),
       "m.json: functions: '@' is not one of the functions", RefusalMatch::kBeginning},
      {"", change([](Json& m) {
         // Here the length 9 is longer than the head of 3 set by head_length=3.
         m["experiment"]["is_lengths"] = {1, 9};
       }),
       "m.json: is_lengths: length 9 is longer than the head (3)"},
      {"", change([](Json& m) { m["experiment"]["colour"] = "red"; }),
       "m.json: colour: not a key of an experiment's record"},
      {"", change([](Json& m) { m["experiment"]["cases"] = "other.csv"; }),
       "m.json: cases: not a key of an experiment's record"},
      {"", change([](Json& m) { m["experiment"]["terminals"] = ""; }),
       "m.json: terminals: expected terminal symbols"},
      {"", change([](Json& m) { m["experiment"]["names"].erase("b"); }),
       "m.json: names: does not name each terminal once"},
      {"", change([](Json& m) { m["experiment"]["names"]["b"] = "temperature"; }),
       "m.json: names: are not the terminals of a case file's columns"},
      {"", change([](Json& m) { m["experiment"]["names"]["b"] = "sin"; }),
       "m.json: names: \"sin\" is a function's name"},
      {"", change([](Json& m) { m["experiment"]["digest"] = "0B1F56D6C69F7270"; }),
       "m.json: digest: expected 16 lowercase hexadecimal digits"},
      {"", change([](Json& m) { m["experiment"]["case_count"] = 0; }),
       "m.json: case_count: expected a whole number from 1 to 2147483647"},
      {"", change([](Json& m) { m["functions"].erase(0); }),
       "m.json: functions: do not list the experiment's functions \"+-*/Q\""},
      {"", change([](Json& m) { m["columns"][1]["name"] = "volume"; }),
       "m.json: columns: do not list the experiment's terminals and their names"},
      {"", change([](Json& m) { m["chromosome"] = 7; }), "m.json: chromosome: expected a string"},
      {"", change([](Json& m) { m["chromosome"] = "+"; }),
       "m.json: chromosome: a chromosome is 22 symbols, not 1"},
      {"", change([](Json& m) { m["chromosome"] = "+aa+aaa0000+ab?aaa0101"; }),
       "m.json: chromosome: position 3 is in the tail of gene 0, which holds only terminals of "
       "\"ab?\", not '+'"},
      {"", change([](Json& m) { m["chromosome"] = "+aaaaaa0000+ab?aaa0102"; }),
       "m.json: chromosome: position 21 is in the constants' domain of gene 1, which holds "
       "indices 0 to 1, not '2'"},
      {"", change([](Json& m) {
         // This gives one array for one gene, where the two genes need one array each.
         m["constants"] = Json::array({Json::array({1, 2})});
       }),
       "m.json: constants: expected 2 arrays (one per gene) of 2 finite numbers"},
      {"", change([](Json& m) { m["constants"][1][0] = "1"; }),
       "m.json: constants: expected 2 arrays (one per gene) of 2 finite numbers"},
      {"", change([](Json& m) { m.erase("formula"); }), "m.json: formula: missing"},
      {"", change([](Json& m) { m["train"].erase("accuracy"); }),
       "m.json: train: expected the numbers (or null) rmse, mae, r2 and accuracy"},
      {"", change([](Json& m) {
         m["test"] = {{"rmse", "x"}};
       }),
       "m.json: test: expected the numbers (or null) rmse, mae, r2 and accuracy"},
      {"", change([](Json& m) { m["train"]["median"] = 1; }),
       "m.json: train: expected the numbers (or null) rmse, mae, r2 and accuracy"},
  };
  // Edited cases are dumped as compact JSON, so the parser must accept any layout, not only the
  // one ModelText writes.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.refusal);
    std::string text = c.text;
    if (c.change) {
      Json changed = valid;
      c.change(changed);
      text = changed.dump();
    }
    ExpectRefusal(ParseModel(text, "m.json"), c.refusal, c.match);
  }
  // A file that does not exist is refused with its path and the system's error text.
  ExpectRefusal(ReadModelFile(Path("none.json")),
                Path("none.json") + ": cannot be read: No such file or directory");
}

}  // namespace
}  // namespace gep::model
