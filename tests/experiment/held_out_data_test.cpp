/*
 * Checks how the cases are split into training and held-out test rows, and how test cases and
 * weights are read from CSV files. DrawTestRows picks test row indices from a case count, a test
 * count and a seed, and SplitAtRows divides a CaseTable at those rows. LoadExperiment reaches both
 * through test_fraction and split_seed, or reads test_cases and weight_column from files. The test
 * cases and weights then enter the canonical text, the digest and the record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experiment/case_split.hpp"
#include "experiment/digest.hpp"
#include "experiment/experiment_file.hpp"
#include "support/refusal.hpp"
#include "support/report_files.hpp"

namespace gep::experiment {
namespace {

using test_support::ExpectRefusal;
using test_support::WriteFile;

// Eight cases of x and a weight w; the target is 10 x, the weight x / 10.
constexpr std::string_view kCaseFile =
    "x,w,y\n1,0.1,10\n2,0.2,20\n3,0.3,30\n4,0.4,40\n5,0.5,50\n6,0.6,60\n7,0.7,70\n8,0.8,80\n";

// Each test starts with the eight-row cases.csv in its scratch directory; Load writes the given
// text as experiment.toml and loads it with no further settings.
class HeldOutDataTest : public test_support::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    test_support::ScratchDirectoryTest::SetUp();
    WriteFile(Path("cases.csv"), std::string(kCaseFile));
  }
  Expected<Experiment> Load(const std::string& text) {
    WriteFile(Path("experiment.toml"), text);
    return LoadExperiment(Path("experiment.toml"), {});
  }
};

// The expected rows are fixed numbers, so any change to how rows are drawn fails here rather than
// silently moving a split. Rows are counted from 0 and come back in ascending order.
TEST(CaseSplitTest, TheSameSeedDrawsTheSameRowsOnEveryMachine) {
  struct Case {
    int caseCount;
    int testCount;
    std::uint32_t seed;
    std::vector<int> rows;
  };
  const Case kCases[] = {
      {8, 2, 1, {1, 7}},
      {8, 2, 2, {5, 6}},
      {10, 3, 1, {1, 4, 7}},
      {100, 5, 7, {15, 21, 22, 40, 61}},
      {40000, 3, 1, {1955, 16926, 24202}},  // rows past 32768 take the wide draw
      {5, 4, 9, {0, 1, 2, 4}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.caseCount << " cases, seed " << c.seed);
    EXPECT_EQ(DrawTestRows(c.caseCount, c.testCount, c.seed), c.rows);
  }
}

// Rows 1 and 3 go to the test side and rows 0 and 2 stay in training. Inputs are stored column by
// column, so training inputs are p's 1 and 3, then q's 10 and 30.
TEST(CaseSplitTest, BothSidesKeepTheFileOrderTheirInputsAndTheirWeights) {
  genome::CaseTable cases;
  cases.terminals = "ab";
  cases.names = {"p", "q"};
  cases.inputs = {1, 2, 3, 4, 10, 20, 30, 40};  // p is 1..4, q is 10..40
  cases.targets = {-1, -2, -3, -4};
  cases.weights = {0.5, 1, 1.5, 2};
  const SplitCases split = SplitAtRows(cases, {1, 3});
  EXPECT_EQ(split.training.terminals, "ab");
  EXPECT_EQ(split.training.names, cases.names);
  EXPECT_EQ(split.training.inputs, (std::vector<double>{1, 3, 10, 30}));
  EXPECT_EQ(split.training.targets, (std::vector<double>{-1, -3}));
  EXPECT_EQ(split.training.weights, (std::vector<double>{0.5, 1.5}));
  EXPECT_EQ(split.test.names, cases.names);
  EXPECT_EQ(split.test.inputs, (std::vector<double>{2, 4, 20, 40}));
  EXPECT_EQ(split.test.targets, (std::vector<double>{-2, -4}));
  EXPECT_EQ(split.test.weights, (std::vector<double>{1, 2}));
}

// 0.25 of 8 cases makes 2 test rows, and seed 2 draws rows 5 and 6, the same as the draw table
// above, so targets 60 and 70 are held out.
TEST_F(HeldOutDataTest, AFractionOfTheCasesIsSplitOffBySplitSeed) {
  const auto loaded = Load(
      "cases = \"cases.csv\"\nfitness = \"rmse\"\nweight_column = \"w\"\n"
      "test_fraction = 0.25\nsplit_seed = 2\n");
  ASSERT_TRUE(loaded) << loaded.refusal().Text();
  EXPECT_EQ(loaded->cases.terminals, "x");
  EXPECT_EQ(loaded->cases.targets, (std::vector<double>{10, 20, 30, 40, 50, 80}));
  EXPECT_EQ(loaded->cases.weights, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.8}));
  EXPECT_EQ(loaded->testCases.targets, (std::vector<double>{60, 70}));
  EXPECT_EQ(loaded->testCases.inputs, (std::vector<double>{6, 7}));
  EXPECT_EQ(loaded->testCases.weights, (std::vector<double>{0.6, 0.7}));
}

// The test file puts its columns in another order and pads them with spaces, so columns are
// matched by name. A single zero weight in it is accepted.
TEST_F(HeldOutDataTest, WeightsAndTestCasesAreReadFromTheirColumns) {
  WriteFile(Path("test.csv"), "w, x, y\n2, 9, 90\n0, 10, 100\n");
  const auto loaded = Load(
      "cases = \"cases.csv\"\ntest_cases = \"test.csv\"\n"
      "fitness = \"mae\"\nweight_column = \"w\"\n");
  ASSERT_TRUE(loaded) << loaded.refusal().Text();
  EXPECT_EQ(loaded->cases.terminals, "x");
  EXPECT_EQ(loaded->cases.caseCount(), 8);
  EXPECT_EQ(loaded->cases.weights, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}));
  EXPECT_EQ(loaded->testCases.terminals, "x");
  EXPECT_EQ(loaded->testCases.inputs, (std::vector<double>{9, 10}));
  EXPECT_EQ(loaded->testCases.targets, (std::vector<double>{90, 100}));
  EXPECT_EQ(loaded->testCases.weights, (std::vector<double>{2, 0}));

  // Without weight_column, w is an input like any other.
  const auto unweighted = Load("cases = \"cases.csv\"\n");
  ASSERT_TRUE(unweighted);
  EXPECT_EQ(unweighted->cases.terminals, "xw");
  EXPECT_TRUE(unweighted->cases.weights.empty());
  EXPECT_EQ(unweighted->testCases.caseCount(), 0);
}

// Each message starts with the experiment file's path, then the key at fault. Case files are named
// by their path in the scratch directory, with the line in the file where one applies.
TEST_F(HeldOutDataTest, HostileHeldOutDataAndWeightsAreRefusedNamingTheKey) {
  WriteFile(Path("other.csv"), "z,y\n1,2\n");
  WriteFile(Path("bad.csv"), "x,w,y\n1,0.5,oops\n");
  WriteFile(Path("negative.csv"), "x,w,y\n1,0.5,2\n2,-1,3\n");
  WriteFile(Path("zero.csv"), "x,w,y\n1,0,2\n2,0,3\n");
  WriteFile(Path("twice.csv"), "x,w,w,y\n1,1,1,2\n");
  WriteFile(Path("lone.csv"), "w,y\n1,2\n");
  WriteFile(Path("huge.csv"), "x,w,y\n1,1e308,2\n2,1e308,3\n");
  WriteFile(Path("tail.csv"), "x,w,y\n1,1,2\n2,1,3\n3,0,4\n4,0,5\n");
  const std::string file = Path("experiment.toml");
  const std::string cases = "cases = \"cases.csv\"\n";
  const std::string weighted = "fitness = \"r2\"\nweight_column = \"w\"\n";
  struct Case {
    std::string text;
    std::string message;
  };
  // The test count is rounded to nearest, as 0.05 of 8 is 0.4 and gives 0, and 0.95 of 8 is 7.6
  // and gives 8; either side left empty is refused. 1e308 twice overflows to an infinite sum.
  // lone.csv keeps no input column once w is taken as weights.
  const Case kCases[] = {
      {cases + "test_cases = \"other.csv\"\ntest_fraction = 0.5\n",
       file + ": test_fraction: give either test_cases or test_fraction, not both"},
      {cases + "test_fraction = 0.05\n",
       file + ": test_fraction: 0.05 of 8 cases makes 0 test cases: a split needs at least one "
              "case on each side"},
      {cases + "test_fraction = 1\n",
       file + ": test_fraction: 1 of 8 cases makes 8 test cases: a split needs at least one case "
              "on each side"},
      {cases + "test_fraction = 0.95\n",
       file + ": test_fraction: 0.95 of 8 cases makes 8 test cases: a split needs at least one "
              "case on each side"},
      {cases + "test_fraction = 1.5\n", file + ": test_fraction: 1.5 is not from 0 to 1"},
      {cases + "split_seed = 0\n", file + ": split_seed: 0 is not from 1 to 2147483647"},
      {cases + "test_cases = 3\n", file + ": test_cases: expected a string, not a whole number"},
      {cases + "test_cases = \"other.csv\"\n", file + ": test_cases: " + Path("other.csv") +
                                                   " line 1: input columns z, where the cases "
                                                   "have x, w"},
      {cases + "test_cases = \"none.csv\"\n",
       file + ": test_cases: " + Path("none.csv") + " cannot be read: No such file or directory"},
      {cases + weighted + "test_cases = \"bad.csv\"\n",
       file + ": test_cases: " + Path("bad.csv") + " line 2: \"oops\" is not a finite number"},
      {cases + weighted + "test_cases = \"other.csv\"\n",
       file + ": weight_column: " + Path("other.csv") + " line 1: no column \"w\""},
      {cases + "fitness = \"mse\"\nweight_column = \"v\"\n",
       file + ": weight_column: " + Path("cases.csv") + " line 1: no column \"v\""},
      {cases + "weight_column = 2\n",
       file + ": weight_column: expected a string, not a whole number"},
      {cases + "weight_column = \"w\"\n",
       file + ": weight_column: fitness \"absolute\" takes no weights; weights need fitness "
              "rmse, mse, mae or r2"},
      {"fitness = \"rmse\"\nweight_column = \"w\"\ntarget = \"2*a\"\npoints = [1, 2]\n",
       file + ": weight_column: weights are a column of a case file, and no cases file is given"},
      {"cases = \"negative.csv\"\n" + weighted,
       file + ": weight_column: " + Path("negative.csv") + " line 3: weight -1 is below 0"},
      {"cases = \"zero.csv\"\n" + weighted,
       file + ": weight_column: " + Path("zero.csv") +
           ": the weights of column \"w\" sum to 0, not a positive finite number"},
      {"cases = \"huge.csv\"\n" + weighted,
       file + ": weight_column: " + Path("huge.csv") +
           ": the weights of column \"w\" sum to inf, not a positive finite number"},
      {"cases = \"twice.csv\"\n" + weighted, file + ": weight_column: " + Path("twice.csv") +
                                                 " line 1: column \"w\" comes more than once"},
      {"cases = \"lone.csv\"\n" + weighted,
       file + ": cases: " + Path("lone.csv") +
           " line 1: expected input columns and a target column"},
      // Split seed 2 holds out rows 0 and 1, seed 5 rows 2 and 3.
      {"cases = \"tail.csv\"\n" + weighted + "test_fraction = 0.5\nsplit_seed = 2\n",
       file + ": weight_column: the training cases of split_seed 2 weigh 0 in all"},
      {"cases = \"tail.csv\"\n" + weighted + "test_fraction = 0.5\nsplit_seed = 5\n",
       file + ": weight_column: the test cases of split_seed 5 weigh 0 in all"},
  };
  // Here the whole expected message is passed, without the beginning-only match of the other
  // refusal tables.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    ExpectRefusal(Load(c.text), c.message);
  }
}

// Test rows and weights must change the digest, since two runs differing only in them are
// different experiments.
TEST_F(HeldOutDataTest, TestDataAndWeightsEnterTheDigestAndTheRecordCountsTestCases) {
  WriteFile(Path("test.csv"), "x,w,y\n9,1,90\n");
  WriteFile(Path("test2.csv"), "x,w,y\n9,1,91\n");
  const std::string base = "cases = \"cases.csv\"\nfitness = \"rmse\"\n";
  const Experiment plain = *Load(base);
  const Experiment tested = *Load(base + "test_cases = \"test.csv\"\n");
  const Experiment otherTest = *Load(base + "test_cases = \"test2.csv\"\n");
  EXPECT_NE(ExperimentDigest(tested), ExperimentDigest(plain));
  EXPECT_NE(ExperimentDigest(tested), ExperimentDigest(otherTest));
  // Test cases are appended after the plain experiment's text, as a count line and then their
  // rows. w is an input here, since weight_column is not set.
  EXPECT_TRUE(CanonicalText(tested).starts_with(CanonicalText(plain)));
  EXPECT_TRUE(CanonicalText(tested).ends_with("test_cases=1\n9,1,90\n"));
  // The record gains test_case_count only when there are test cases.
  EXPECT_FALSE(ExperimentRecord(plain).contains("test_case_count"));
  EXPECT_EQ(ExperimentRecord(tested)["test_case_count"], 1);

  Experiment weighted = plain;
  // Weights are set directly on a loaded experiment and land as the last line of its canonical
  // text. Changing the last one from 1 to 2 must change the digest.
  weighted.cases.weights.assign(8, 1.0);
  Experiment reweighted = weighted;
  reweighted.cases.weights[7] = 2.0;
  EXPECT_TRUE(CanonicalText(weighted).ends_with("\nweights=1,1,1,1,1,1,1,1\n"));
  EXPECT_NE(ExperimentDigest(weighted), ExperimentDigest(reweighted));
}

}  // namespace
}  // namespace gep::experiment
