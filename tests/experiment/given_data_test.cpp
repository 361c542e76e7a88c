/*
 * Checks that cases passed in as arrays of names, row-major inputs, targets and optional weights
 * build the same experiment as the same rows read from a CSV file, and that bad arrays are
 * refused. CasesOfArrays turns the arrays into a genome::CaseTable, and LoadExperiment then takes
 * that table in place of the case keys. Every test runs the table through the same settings checks
 * as a file would. Refusal texts name the settings source, then the key, then the data's own name,
 * in that order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "experiment/case_file.hpp"
#include "experiment/digest.hpp"
#include "experiment/experiment_file.hpp"
#include "support/refusal.hpp"
#include "support/report_files.hpp"

namespace gep::experiment {
namespace {

using test_support::ExpectRefusal;
using test_support::WriteFile;

// Not-a-number and infinity, to reach the refusals of values that are not finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Six cases of two named inputs, a weight and a target, row by row.
const std::vector<std::string> kNames = {"speed", "time"};
// Inputs run row by row, speed then time, so row 3 is speed 3, time 2.5; each target is their
// product, as 3 * 2.5 = 7.5.
const std::vector<double> kInputs = {1, 0.5, 2, 1.5, 3, 2.5, 4, 3.5, 5, 4.5, 6, 5.5};
const std::vector<double> kTargets = {0.5, 3, 7.5, 14, 22.5, 33};
const std::vector<double> kWeights = {1, 2, 1, 2, 1, 0.25};
// The same six rows as a CSV file, with the weight column w placed between the inputs and the
// target.
constexpr std::string_view kSameAsCsv =
    "speed,time,w,distance\n1,0.5,1,0.5\n2,1.5,2,3\n3,2.5,1,7.5\n4,3.5,2,14\n5,4.5,1,22.5\n"
    "6,5.5,0.25,33\n";

// Arrays held by value, so that a table of cases can write them in place.
struct Columns {
  std::vector<std::string> names;
  std::vector<double> inputs;
  std::vector<double> targets;
  // Left empty by cases that give no weights, which leaves the table unweighted.
  std::vector<double> weights{};

  CaseArrays Arrays() const { return {names, inputs, targets, weights}; }
};

// The three labels come back in refusals as "fit: cases: data: ...", so the refusal table below
// depends on this argument order.
genome::CaseTable Given(const Columns& columns) {
  const auto table = CasesOfArrays(columns.Arrays(), "data", "fit", "cases");
  EXPECT_TRUE(table) << table.refusal().Text();
  return *table;
}

// Path() names a file inside a scratch directory of this fixture.
class GivenDataTest : public test_support::ScratchDirectoryTest {};

TEST_F(GivenDataTest, DataGivenOrReadFromACsvMakeTheSameExperiment) {
  WriteFile(Path("cases.csv"), std::string(kSameAsCsv));
  // Both loads share these settings, so the held-out half is drawn with the same seed from the
  // same six rows.
  const std::vector<std::string> settings = {"fitness=rmse", "test_fraction=0.5", "split_seed=7"};
  std::vector<std::string> fromFile = settings;
  fromFile.push_back("cases=" + Path("cases.csv"));
  fromFile.push_back("weight_column=w");
  // No experiment file is given; each string is read as one key=value setting.
  const auto read = LoadExperiment(std::nullopt, fromFile);
  ASSERT_TRUE(read) << read.refusal().Text();

  const auto given = LoadExperiment(
      std::nullopt, settings,
      {.settingsSource = "fit", .cases = Given({kNames, kInputs, kTargets, kWeights})});
  ASSERT_TRUE(given) << given.refusal().Text();
  EXPECT_EQ(given->cases.terminals, read->cases.terminals);
  EXPECT_EQ(given->cases.weights, read->cases.weights);
  // Equal test targets show that the split picks the same rows whether the cases come from a file
  // or from arrays.
  EXPECT_EQ(given->testCases.targets, read->testCases.targets);
  // The file's name and weight column are not part of the experiment; its rows are.
  EXPECT_EQ(CanonicalText(*given).substr(CanonicalText(*given).find("terminals=")),
            CanonicalText(*read).substr(CanonicalText(*read).find("terminals=")));

  // Unnamed columns are the letters a CSV of one-letter columns gives.
  WriteFile(Path("letters.csv"), "a,b,y\n1,2,3\n4,5,6\n");
  // Without weight_column every column but the last is an input, so a and b become the terminals.
  const std::vector<std::string> lettersFile = {"cases=" + Path("letters.csv")};
  const auto letters = LoadExperiment(std::nullopt, lettersFile);
  const std::vector<std::string> ab = {"a", "b"};
  const std::vector<std::string> noSettings;
  const auto givenLetters =
      LoadExperiment(std::nullopt, noSettings, {.cases = Given({ab, {1, 2, 4, 5}, {3, 6}})});
  ASSERT_TRUE(letters);
  ASSERT_TRUE(givenLetters);
  // Equal digests show the given names a and b stand exactly where the CSV's header names stand.
  EXPECT_EQ(ExperimentDigest(*givenLetters), ExperimentDigest(*letters));

  // Test cases can be given as data too, here one row a=7, b=8 with target 9.
  const auto test = LoadExperiment(
      std::nullopt, noSettings,
      {.cases = Given({ab, {1, 2, 4, 5}, {3, 6}}), .testCases = Given({ab, {7, 8}, {9}})});
  ASSERT_TRUE(test) << test.refusal().Text();
  EXPECT_EQ(test->testCases.inputs, (std::vector<double>{7, 8}));
}

// Each refusal is matched only at its beginning, so a message may carry more after the expected
// text.
TEST_F(GivenDataTest, HostileArraysAreRefusedNamingTheKey) {
  const std::vector<std::string> one = {"x"};
  const std::vector<std::string> twice = {"x", "x"};
  const std::vector<std::string> number = {"1x"};
  const std::vector<std::string> function = {"sin"};
  const std::vector<std::string> none = {};
  std::vector<std::string> many;
  // A thousand distinct valid names, one row of ones, to pass every check except the limit on the
  // number of terminals.
  for (int column = 0; column < 1000; ++column) many.push_back("c" + std::to_string(column));
  const std::vector<double> manyInputs(many.size(), 1.0);
  struct Case {
    Columns arrays;
    std::string message;
  };
  // Rows are counted from 1, and the row count comes from the targets: three inputs with two
  // targets and one column is refused. Weight faults are reported under weight_column, not cases.
  const Case kCases[] = {
      {{one, {1, kNaN}, {1, 2}},
       "fit: cases: data: row 2, column \"x\": nan is not a finite number"},
      {{one, {1, 2}, {1, kInfinity}},
       "fit: cases: data: row 2, the target: inf is not a finite number"},
      {{one, {1, 2, 3}, {1, 2}}, "fit: cases: data: 3 input values for 2 rows of 1 columns"},
      {{one, {}, {}}, "fit: cases: data: no rows of cases"},
      {{none, {}, {1}}, "fit: cases: data: no input columns"},
      {{twice, {1, 2}, {3}}, "fit: cases: data: column \"x\" comes more than once"},
      {{number, {1}, {3}},
       "fit: cases: data: column 1: \"1x\" is not a name: a letter or _, then letters, digits or "
       "_"},
      {{function, {1}, {3}}, "fit: cases: data: column 1: \"sin\" is a function's name"},
      {{many, manyInputs, {1}}, "fit: cases: data: 1000 terminals, more than the"},
      {{one, {1, 2}, {1, 2}, {1}}, "fit: weight_column: data: 1 weights for 2 rows"},
      {{one, {1, 2}, {1, 2}, {1, -1}},
       "fit: weight_column: data: row 2: weight -1 is not a finite number at least 0"},
      {{one, {1, 2}, {1, 2}, {0, 0}},
       "fit: weight_column: data: the weights sum to 0, not a positive finite number"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    ExpectRefusal(CasesOfArrays(c.arrays.Arrays(), "data", "fit", "cases"), c.message,
                  test_support::RefusalMatch::kBeginning);
  }
}

// Given data take the place of cases, target, weight_column and test_cases, so each of those keys
// is refused; all other settings are still checked.
TEST_F(GivenDataTest, GivenDataRefuseTheKeysTheyReplaceAndMeetEveryCaseRule) {
  const std::vector<std::string> x = {"x"};
  const std::vector<std::string> z = {"z"};
  // Targets of 0 and 1 only, so this table also meets the accuracy fitness's rule.
  const genome::CaseTable cases = Given({x, {1, 2, 3, 4}, {0, 1, 1, 0}});
  const genome::CaseTable weighted = Given({x, {1, 2}, {1, 2}, {1, 2}});
  // Its first target is 3, which accuracy refuses as case 1, counting from 1.
  const genome::CaseTable threes = Given({x, {1, 2}, {3, 1}});
  struct Case {
    std::vector<std::string> settings;
    GivenData given;
    std::string message;
  };
  // GivenData fields run settings source, cases, test cases. Weights are refused under the default
  // fitness "absolute", and the empty message after population_size checks only that key is named.
  const Case kCases[] = {
      {{"cases=other.csv"},
       {"fit", cases},
       "fit: cases: the cases are given as data, not by this key"},
      {{"target=x*x"}, {"fit", cases}, "fit: target: the cases are given as data, not by this key"},
      {{"weight_column=w", "fitness=rmse"},
       {"fit", cases},
       "fit: weight_column: the cases are given as data, not by this key"},
      {{"test_cases=t.csv"},
       {"fit", cases, cases},
       "fit: test_cases: the test cases are given as data, not by this key"},
      {{"test_fraction=0.5"},
       {"fit", cases, cases},
       "fit: test_fraction: give either test_cases or test_fraction, not both"},
      {{},
       {"fit", cases, Given({z, {1}, {1}})},
       "fit: test_cases: test data: input columns z, where the cases have x"},
      {{},
       {"fit", weighted},
       "fit: weights: fitness \"absolute\" takes no weights; weights need fitness rmse, mse, "
       "mae or r2"},
      {{"fitness=accuracy"},
       {"fit", threes},
       "fit: cases: case 1 has target 3, not 0 or 1: fitness \"accuracy\" sorts cases into "
       "classes 0 and 1"},
      {{"population_size=0"}, {"fit", cases}, "fit: population_size: "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    ExpectRefusal(LoadExperiment(std::nullopt, c.settings, c.given), c.message,
                  test_support::RefusalMatch::kBeginning);
  }
}

}  // namespace
}  // namespace gep::experiment
