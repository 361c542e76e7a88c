/*
 * Checks the training and test fit figures that a result line carries. FormatResultLine writes
 * them after the formula and turns NaN or infinite figures into JSON null, and ParseResultLine
 * reads them back and refuses malformed figure objects with a stated reason. CarriesFigures and
 * AddFigures decide from the experiment's cases whether a result gets figures at all. The study
 * summary reports test figures as a median, quartiles and the share of good fits.
 * ResultWithFigures is the shared base each test formats or alters, and TestLines builds summaries
 * from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "study/fit.hpp"
#include "study/result.hpp"
#include "study/summary.hpp"
#include "support/refusal.hpp"

namespace gep::study {
namespace {

// Stands for a figure with no value; NaN never equals itself, so fits holding it are compared
// through ExpectSameFit, not operator==.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ends at generation 49 with the last-generation outcome, so both per-generation lists hold 49 + 1
// = 50 values. The training rmse 0.1 + 0.2 needs all 17 digits to read back, and 1e-300 is a very
// small figure.
RunResult ResultWithFigures() {
  RunResult result;
  result.seed = 5;
  result.outcome = run::Ending::kLastGeneration;
  result.lastGeneration = 49;
  result.bestFitness = 12.5;
  result.bestChromosome = "**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa";
  result.formula = "a*a";
  result.bestByGeneration.assign(50, 1.0);
  result.averageByGeneration.assign(50, 0.5);
  // Fit's slots are rmse, mae, r2 and accuracy in that order; this training fit has no accuracy,
  // while the test fit below has a NaN accuracy.
  result.train = Fit{0.1 + 0.2, 0.25, 1e-300, std::nullopt};
  result.test = Fit{kNaN, kNaN, kNaN, kNaN};
  return result;
}

// Equal figure by figure, a NaN matching only a NaN.
void ExpectSameFit(const std::optional<Fit>& read, const std::optional<Fit>& written) {
  // Presence must agree before either side is dereferenced; ASSERT returns from the helper when it
  // fails.
  ASSERT_EQ(read.has_value(), written.has_value());
  if (!written) return;
  // Plain == would fail for the all-NaN test fit.
  const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
  EXPECT_TRUE(same(read->rmse, written->rmse)) << read->rmse;
  EXPECT_TRUE(same(read->mae, written->mae)) << read->mae;
  EXPECT_TRUE(same(read->r2, written->r2)) << read->r2;
  ASSERT_EQ(read->accuracy.has_value(), written->accuracy.has_value());
  if (written->accuracy) {
    EXPECT_TRUE(same(*read->accuracy, *written->accuracy));
  }
}

TEST(ResultFiguresTest, TrainingAndTestFiguresFollowTheFormulaAndReadBackWithNulls) {
  const RunResult result = ResultWithFigures();
  const std::string line = FormatResultLine(result);
  // The train object has no accuracy key because its accuracy is absent, whereas the test object's
  // NaN accuracy is written as null. 0.1 + 0.2 is printed with 17 significant digits as
  // 0.30000000000000004.
  EXPECT_NE(line.find("\"formula\":\"a*a\",\"train\":{\"rmse\":0.30000000000000004,\"mae\":0.25,"
                      "\"r2\":1e-300},\"test\":{\"rmse\":null,\"mae\":null,\"r2\":null,"
                      "\"accuracy\":null},\"best_by_generation\":"),
            std::string::npos)
      << line;
  const auto read = ParseResultLine(line);
  ASSERT_TRUE(read) << read.refusal().Text();
  ExpectSameFit(read->train, result.train);
  ExpectSameFit(read->test, result.test);
  // Whole-result equality would fail on the NaN figures, so the figures are checked above and then
  // cleared on both sides before every other field is compared.
  RunResult withoutFigures = *read;
  withoutFigures.train.reset();
  withoutFigures.test.reset();
  RunResult expected = result;
  expected.train.reset();
  expected.test.reset();
  EXPECT_EQ(withoutFigures, expected);

  // Infinite figures cannot be JSON numbers either.
  RunResult overflowing = result;
  // Both infinities become null, while mae 1 and accuracy 1.0 are written without a decimal point.
  overflowing.train = Fit{std::numeric_limits<double>::infinity(), 1, -HUGE_VAL, 1.0};
  EXPECT_NE(FormatResultLine(overflowing)
                .find("\"train\":{\"rmse\":null,\"mae\":1,\"r2\":null,\"accuracy\":1}"),
            std::string::npos);
}

// Figures are written as the line's other numbers are, which is not how a
// model file writes them ("1e-04", "-0.0").
TEST(ResultFiguresTest, FiguresAreWrittenAsTheLinesOtherNumbers) {
  RunResult result = ResultWithFigures();
  // -0.0 keeps its sign, 1e15 is written in full rather than with an exponent, and the NaN
  // accuracy still becomes null.
  result.train = Fit{1e-4, -0.0, 1e15, kNaN};
  const std::string line = FormatResultLine(result);
  EXPECT_NE(line.find(",\"train\":{\"rmse\":0.0001,\"mae\":-0,\"r2\":1000000000000000,"
                      "\"accuracy\":null},"),
            std::string::npos)
      << line;
}

TEST(ResultFiguresTest, MalformedFiguresAreRefused) {
  const std::string good = FormatResultLine(ResultWithFigures());
  // Replaces the first occurrence of `from` in a copy of the good line, so each case breaks one
  // spot only.
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string line = good;
    line.replace(line.find(from), from.size(), to);
    return line;
  };
  struct Case {
    std::string line;
    std::string reason;
  };
  // Wrapping train in an array breaks bracket balance, so that line fails as JSON before any field
  // is checked. The others are valid JSON with one figure missing or of the wrong type. rmse, mae
  // and r2 must each be present as a number or null; accuracy may be left out, as train's is, but
  // may not be an array.
  const Case kCases[] = {
      {replaced("\"train\":{", "\"train\":[{"), "not valid JSON"},
      {replaced("\"test\":{\"rmse\":null,\"mae\":null,\"r2\":null,\"accuracy\":null}",
                "\"test\":7"),
       "field \"test\" is not an object"},
      {replaced("\"rmse\":0.30000000000000004", "\"rmse\":\"0.3\""),
       "field \"train\" has no number or null \"rmse\""},
      {replaced("\"mae\":0.25,", ""), "field \"train\" has no number or null \"mae\""},
      {replaced("\"r2\":null,", "\"r2\":true,"), "field \"test\" has no number or null \"r2\""},
      {replaced("\"accuracy\":null", "\"accuracy\":[]"),
       "field \"test\" has no number or null \"accuracy\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    test_support::ExpectRefusal(ParseResultLine(c.line), c.reason);
  }
}

TEST(ResultFiguresTest, OnlyTheProgramsOwnCasesWithoutTestDataCarryNoFigures) {
  RunResult result = ResultWithFigures();
  result.train.reset();
  result.test.reset();
  // A default experiment has the program's own cases and no test cases, so AddFigures leaves the
  // result unchanged.
  const experiment::Experiment programs;
  RunResult same = result;
  AddFigures(same, programs);
  EXPECT_EQ(same, result);
  EXPECT_FALSE(CarriesFigures(programs));

  experiment::Experiment larger;
  larger.populationSize = 100;  // other keys, the same cases: still no figures
  EXPECT_FALSE(CarriesFigures(larger));

  experiment::Experiment tested;
  // Raising the first target of a copy of the default table by 1 makes the test cases differ from
  // the training cases, so figures are carried.
  tested.testCases = genome::DefaultCaseTable();
  tested.testCases.targets[0] += 1.0;
  EXPECT_TRUE(CarriesFigures(tested));
  RunResult figured = result;
  AddFigures(figured, tested);
  // AddFigures must give exactly what MeasureChromosome computes for the best chromosome.
  const FitFigures expected = MeasureChromosome(result.bestChromosome, tested);
  EXPECT_EQ(figured.train, expected.train);
  EXPECT_EQ(figured.test, expected.test);
  // a^4 + a^3 + a^2 + a at the program's cases (to rounding), off by 1 at one test case of ten.
  EXPECT_LT(figured.train->rmse, 1e-9);
  // One case of ten off by 1 gives mae 1/10 = 0.1 and rmse sqrt(1/10), about 0.316.
  EXPECT_NEAR(figured.test->mae, 0.1, 1e-9);
  EXPECT_NEAR(figured.test->rmse, std::sqrt(0.1), 1e-9);

  experiment::Experiment moved;
  // Changing one training target, with no test cases, also makes the cases differ from the
  // program's own, so figures are carried.
  moved.cases.targets[9] = 0.0;
  EXPECT_TRUE(CarriesFigures(moved));
}

// The lower and upper quartiles are medians of the halves, an odd-sized list leaving its middle
// value out of both. For {1,2,3,4,5} the halves {1,2} and {4,5} give 1.5 and 4.5; a single value
// fills all three places.
TEST(TestFigureSummaryTest, QuartilesAreTheMediansOfEachHalf) {
  struct Case {
    std::vector<double> sorted;
    Quartiles quartiles;
  };
  const Case kCases[] = {
      {{5}, {5, 5, 5}},
      {{1, 2}, {1, 1.5, 2}},
      {{1, 2, 3}, {1, 2, 3}},
      {{1, 2, 3, 4}, {1.5, 2.5, 3.5}},
      {{1, 2, 3, 4, 5}, {1.5, 3, 4.5}},
      {{1, 2, 3, 4, 5, 6}, {2, 3.5, 5}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sorted.size());
    const Quartiles quartiles = QuartilesOf(c.sorted);
    EXPECT_EQ(quartiles.lower, c.quartiles.lower);
    EXPECT_EQ(quartiles.median, c.quartiles.median);
    EXPECT_EQ(quartiles.upper, c.quartiles.upper);
  }
}

// The summary's last lines for results whose test figures are `scores`
// (accuracies when `accuracy`), in any order.
std::string TestLines(const std::vector<double>& scores, bool accuracy) {
  // Each result gets its own seed from 1 up. R^2 scores go in the r2 slot with no accuracy, and
  // accuracies go in the accuracy slot. The text is cut at the first "Test " so only the test
  // lines are compared.
  StudySummary summary;
  std::uint32_t seed = 1;
  for (const double score : scores) {
    RunResult result = ResultWithFigures();
    result.seed = seed++;
    result.test = accuracy ? Fit{0, 0, 0, score} : Fit{0, 0, score, std::nullopt};
    summary.Add(result);
  }
  const std::string text = FormatSummary(summary);
  return text.substr(text.find("Test "));
}

TEST(TestFigureSummaryTest, MedianQuartilesAndShareOfTestFits) {
  // Four of the five runs have a value, sorted 0.2, 0.5, 0.999 and 0.9995, so the median is (0.5 +
  // 0.999) / 2 = 0.7495 and the quartiles are 0.35 and 0.99925. Two values reach 0.999, giving 2
  // of 5 runs (40%), because the NaN run still counts in the total.
  EXPECT_EQ(TestLines({0.999, kNaN, 0.2, 0.9995, 0.5}, false),
            "Test R^2: median 0.749500, quartiles 0.350000 and 0.999250 (5 runs, 1 without a "
            "value)\n"
            "Test R^2 of at least 0.999: 2 runs (40.00%)\n");
  EXPECT_EQ(TestLines({0.9995, 0.5, 0.2, kNaN, 0.999}, false),
            TestLines({0.999, kNaN, 0.2, 0.9995, 0.5}, false));
  // For accuracies the mark is exactly 1. Sorted 0.75, 1, 1 gives median 1 and quartiles 0.75 and
  // 1, and 2 of 3 runs reach the mark (66.67%).
  EXPECT_EQ(TestLines({1, 0.75, 1}, true),
            "Test accuracy: median 1.000000, quartiles 0.750000 and 1.000000 (3 runs)\n"
            "Test accuracy of 1: 2 runs (66.67%)\n");
  // With no value there is no median line, but the share line is still written, showing 0 runs.
  EXPECT_EQ(TestLines({kNaN, kNaN}, false),
            "Test R^2: no value in any of 2 runs\nTest R^2 of at least 0.999: 0 runs (0.00%)\n");

  StudySummary withoutTestData;
  RunResult trainingOnly = ResultWithFigures();
  trainingOnly.test.reset();
  withoutTestData.Add(trainingOnly);
  // When no result carries a test fit, the summary writes no test lines at all.
  EXPECT_EQ(FormatSummary(withoutTestData).find("Test "), std::string::npos);
}

}  // namespace
}  // namespace gep::study
