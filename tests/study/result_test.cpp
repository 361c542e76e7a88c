/*
 * Checks the one-line JSON record of a run's result. FormatResultLine writes the fields in a fixed
 * order, and ParseResultLine reads every value back exactly or refuses the line with a reason
 * naming the bad field. SolvedResult is the base record the tests format, alter by text
 * replacement and parse again. Other tests pass an experiment record along, so terminal names,
 * constants and chromosome symbols are checked against it. MakeRunResult is checked as the step
 * from a run summary to a result: it splits constants by gene and writes a formula that matches
 * lab::Decode's link line.
 */
#include "study/result.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "experiment/digest.hpp"
#include "experiment/resolve.hpp"
#include "lab/decode.hpp"
#include "run/start.hpp"
#include "support/refusal.hpp"

namespace gep::study {
namespace {

// Has 39 symbols, the length the refusals below require for the default experiment.
constexpr const char* kChromosome = "**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa";

// Uses the largest uint32 seed, and a solved run at generation 2 lists three per-generation
// values.
RunResult SolvedResult() {
  RunResult result;
  result.seed = 4294967295U;
  result.outcome = run::Ending::kSolved;
  result.lastGeneration = 2;
  result.bestFitness = 1000.0;
  result.bestChromosome = kChromosome;
  result.formula = "a*a";
  // Values that need all 17 digits, the smallest normal double and a large one.
  result.bestByGeneration = {0.1 + 0.2, 2.2250738585072014e-308, 1000.0};
  // 1/3 and the other two values have no short decimal form, so reading back with == needs
  // full-precision printing.
  result.averageByGeneration = {1.0 / 3.0, 123456789.123456789, 9.999999999999999e22};
  result.recreations = 3;
  return result;
}

TEST(ResultLineTest, ReadsBackExactlyWithTheFieldsInOrder) {
  const RunResult result = SolvedResult();
  const std::string line = FormatResultLine(result);
  // rfind from position 0 can only match at the start, so the line must open with these fields in
  // this order, with 1000.0 written as 1000.
  EXPECT_EQ(line.rfind("{\"seed\":4294967295,\"outcome\":\"solved\",\"last_generation\":2,"
                       "\"best_fitness\":1000,\"best_chromosome\":\"",
                       0),
            0U)
      << line;
  const std::size_t formula = line.find("\"formula\"");
  const std::size_t best = line.find("\"best_by_generation\"");
  const std::size_t average = line.find("\"average_by_generation\"");
  const std::size_t recreations = line.find("\"recreations\"");
  EXPECT_LT(formula, best);
  EXPECT_LT(best, average);
  EXPECT_LT(average, recreations);
  // The record must fit on one line.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const auto read = ParseResultLine(line);
  ASSERT_TRUE(read) << read.refusal().Text();
  // Equality covers every field, including each per-generation double bit for bit.
  EXPECT_EQ(*read, result);
}

TEST(ResultLineTest, RefusesLinesThatAreNotResults) {
  const std::string good = FormatResultLine(SolvedResult());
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
  // The seed must be a whole number from 0 to 4294967295. The outcome must be one of three words
  // and must agree with last_generation, which is limited to 0 to 49. best_by_generation must hold
  // exactly as many numbers as the generations listed. The chromosome must be 39 symbols of the
  // alphabet, so a cut chromosome and a foreign letter are both refused. recreations may not be
  // negative.
  const Case kCases[] = {
      {"", "not valid JSON"},
      {"{\"seed\":1", "not valid JSON"},
      {"[1,2]", "not a JSON object"},
      {replaced("\"seed\":4294967295", "\"seed\":4294967296"),
       "field \"seed\" is not from 0 to 4294967295"},
      {replaced("\"seed\":4294967295", "\"seed\":-1"),
       "field \"seed\" is not from 0 to 4294967295"},
      {replaced("\"seed\":4294967295", "\"seed\":1.5"), "field \"seed\" is not a whole number"},
      {replaced("\"seed\":4294967295,", ""), "no field \"seed\""},
      {replaced("\"solved\"", "\"won\""),
       "field \"outcome\" is \"won\", not solved, last-generation or extinct"},
      {replaced("\"solved\"", "\"last-generation\""),
       "fields \"outcome\" and \"last_generation\" disagree"},
      {replaced("\"last_generation\":2", "\"last_generation\":50"),
       "field \"last_generation\" is not from 0 to 49"},
      {replaced("\"best_fitness\":1000", "\"best_fitness\":\"high\""),
       "no number in field \"best_fitness\""},
      {replaced(kChromosome, "**+*a/aaaaaaa"),
       "field \"best_chromosome\" is not 39 symbols from \"*+-/a\""},
      {replaced("**+*a/", "**+*b/"), "field \"best_chromosome\" is not 39 symbols from \"*+-/a\""},
      {replaced("\"formula\":\"a*a\"", "\"formula\":7"), "field \"formula\" is not a string"},
      {replaced("[0.30000000000000004,", "[1,0.30000000000000004,"),
       "field \"best_by_generation\" has 4 values where the run listed 3 generations"},
      {replaced("[0.30000000000000004,", "[null,"),
       "field \"best_by_generation\" holds a value that is not a number"},
      {replaced("\"recreations\":3", "\"recreations\":-3"),
       "field \"recreations\" is not from 0 to 2147483647"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    test_support::ExpectRefusal(ParseResultLine(c.line), c.reason);
  }
}

TEST(ResultLineTest, NamedColumnsGiveTheMapOfTheirSymbolsAndReadBack) {
  // One gene with a head of 1 makes a chromosome of 3 symbols. Its second terminal is the single
  // byte 0x80, not a letter.
  experiment::Experiment experiment;
  experiment.headLength = 1;
  experiment.genes = 1;
  experiment.isLengths = experiment.risLengths = {1};
  experiment.cases.terminals = "a\x80";
  experiment.cases.names = {"volume", "pressure"};
  experiment.cases.inputs = {1, 2};
  experiment.cases.targets = {3};
  RunResult result = SolvedResult();
  result.bestChromosome = "*a\x80";
  result.formula = "volume*pressure";
  // terminalNames must match the experiment's names for the read-back result to equal this one,
  // because the line carries them as a names map.
  result.experiment = {experiment::ExperimentDigest(experiment), 30, 50};
  result.terminalNames = experiment.cases.names;
  // The experiment record text puts the experiment's fields into the line; ParseResultLine checks
  // the chromosome and names against them, as the refusals below show.
  const std::string line = FormatResultLine(result, ExperimentRecordText(experiment));
  // The byte 0x80 is not valid UTF-8 alone, so the line writes that terminal as the two bytes C4
  // 80, both in the chromosome and as a key of the names map.
  EXPECT_NE(line.find("\"best_chromosome\":\"*a\xC4\x80\",\"formula\":\"volume*pressure\""),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("\"names\":{\"a\":\"volume\",\"\xC4\x80\":\"pressure\"}"), std::string::npos)
      << line;
  const auto read = ParseResultLine(line);
  ASSERT_TRUE(read) << read.refusal().Text();
  EXPECT_EQ(*read, result);

  struct Case {
    std::string from, to, reason;
  };
  // A raw 0x80 byte makes the line invalid JSON. A different two-byte symbol is outside the
  // experiment's alphabet. A names map with an extra key, or with a name that is not a string, is
  // refused, and so is a terminal the experiment does not accept.
  const Case kCases[] = {
      {"\"*a\xC4\x80\"", "\"*a\x80\"", "not valid JSON"},
      {"\"*a\xC4\x80\"", "\"*a\xC4\x81\"",
       "field \"best_chromosome\" is not 3 symbols from \"*+-/a\xC4\x80\""},
      {"\"pressure\"}", "\"pressure\",\"b\":\"x\"}",
       "experiment field \"names\" does not give each terminal's name in order"},
      {"\"pressure\"}", "7}",
       "experiment field \"names\" does not give each terminal's name in order"},
      {"\"terminals\":\"a\xC4\x80\"", "\"terminals\":\"a\\u00e9\"",
       "experiment field \"terminals\" is not terminal symbols"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.to);
    std::string changed = line;
    // Checks that the text to replace is present, so the replace call never gets npos.
    ASSERT_NE(changed.find(c.from), std::string::npos);
    changed.replace(changed.find(c.from), c.from.size(), c.to);
    test_support::ExpectRefusal(ParseResultLine(changed), c.reason);
  }
}

TEST(ResultLineTest, ExtinctRunsListOneGenerationFewerThanTheyBegan) {
  // Three listed values pass with lastGeneration 3 for an extinct run; with lastGeneration 2 only
  // two would be listed, so the line is refused.
  RunResult result = SolvedResult();
  result.outcome = run::Ending::kExtinct;
  result.lastGeneration = 3;
  const auto read = ParseResultLine(FormatResultLine(result));
  ASSERT_TRUE(read) << read.refusal().Text();
  EXPECT_EQ(read->outcome, run::Ending::kExtinct);
  result.lastGeneration = 2;
  test_support::ExpectRefusal(
      ParseResultLine(FormatResultLine(result)),
      "field \"best_by_generation\" has 3 values where the run listed 2 generations");
}

// An experiment of two genes of head 3, tail 4 and a domain of 4 digits, with
// two constants each.
experiment::Experiment ConstantsExperiment() {
  experiment::Experiment experiment;
  experiment.headLength = 3;
  experiment.genes = 2;
  experiment.constants = 2;
  return experiment;
}

RunResult ResultWithConstants() {
  RunResult result = SolvedResult();
  // Each gene ends in a 4-digit domain. -0.0 keeps its sign, 1e-310 is below the smallest normal
  // double, and -1.7976931348623157e308 is the most negative finite double, so all must survive
  // writing and reading.
  result.bestChromosome = "+?aaaaa1000*a?aaaa1001";
  result.bestConstants = {{-0.0, 1e-310}, {0.1 + 0.2, -1.7976931348623157e308}};
  result.formula = "(1e-310+a) + a*(-1.7976931348623157e+308)";
  result.experiment.digest = experiment::ExperimentDigest(ConstantsExperiment());
  return result;
}

TEST(ResultLineTest, ConstantsReadBackExactlyGeneByGene) {
  const RunResult result = ResultWithConstants();
  const std::string line = FormatResultLine(result, ExperimentRecordText(ConstantsExperiment()));
  // The constants are written gene by gene as nested arrays, -0.0 with its point and the large
  // value with an exponent sign.
  EXPECT_NE(line.find("\"best_chromosome\":\"+?aaaaa1000*a?aaaa1001\",\"constants\":[[-0.0,1e-310],"
                      "[0.30000000000000004,-1.7976931348623157e+308]],\"formula\":"),
            std::string::npos)
      << line;
  const auto read = ParseResultLine(line);
  ASSERT_TRUE(read) << read.refusal().Text();
  EXPECT_EQ(*read, result);
  // == treats -0.0 as equal to 0.0, so the sign is checked on its own.
  EXPECT_TRUE(std::signbit(read->bestConstants[0][0]));
  // Without constants there is no such field.
  EXPECT_EQ(FormatResultLine(SolvedResult()).find("constants"), std::string::npos);
}

TEST(ResultLineTest, RefusesMalformedConstants) {
  const std::string good =
      FormatResultLine(ResultWithConstants(), ExperimentRecordText(ConstantsExperiment()));
  const auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string line = good;
    line.replace(line.find(from), from.size(), to);
    return line;
  };
  // Any other count of genes or of numbers, a non-number, an object or a scalar all get this one
  // reason.
  const std::string wrongShape = "field \"constants\" is not 2 arrays (one per gene) of 2 numbers";
  // Each gene has 11 symbols: head 3, tail 4, domain 4. The digits 0 and 1 index the two
  // constants, and ? joins the alphabet.
  const std::string notChromosome =
      "field \"best_chromosome\" is not 22 symbols from \"*+-/a?01\", digits in the last 4 of each "
      "gene's 11 and only there";
  struct Case {
    std::string line;
    std::string reason;
  };
  // The constants field may not be missing when the experiment has constants. The experiment's
  // constant count is limited to 10, and its constant domain must be at least 1 long.
  const Case kCases[] = {
      {replaced(",\"constants\":[[-0.0,1e-310],[0.30000000000000004,-1.7976931348623157e+308]]",
                ""),
       "no field \"constants\""},
      {replaced("[[-0.0,1e-310],", "["), wrongShape},
      {replaced("[-0.0,1e-310]", "[-0.0,1e-310,2]"), wrongShape},
      {replaced("[-0.0,1e-310]", "[-0.0,\"1e-310\"]"), wrongShape},
      {replaced("[-0.0,1e-310]", "[-0.0,null]"), wrongShape},
      {replaced("[[-0.0,1e-310],[0.30000000000000004,-1.7976931348623157e+308]]",
                "{\"0\":[-0.0,1e-310],\"1\":[1,2]}"),
       wrongShape},
      {replaced("[[-0.0,1e-310],[0.30000000000000004,-1.7976931348623157e+308]]", "7"), wrongShape},
      {replaced("aaaa1001", "aaaa1002"), notChromosome},        // an index beyond the constants
      {replaced("+?aaaaa1000", "+?aaaa01000"), notChromosome},  // a digit in a tail
      {replaced("+?aaaaa1000", "+?aaaaaa000"), notChromosome},  // a terminal in a domain
      {replaced("\"constants\":2", "\"constants\":11"),
       "experiment field \"constants\" is not from 0 to 10"},
      {replaced("\"constants\":2", "\"constants\":2,\"constant_domain_length\":0"),
       "experiment field \"constant_domain_length\" is not from 1 to 2147483647"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    test_support::ExpectRefusal(ParseResultLine(c.line), c.reason);
  }
  // The reverse case: the default experiment has no constants, so its result may not carry the
  // field at all.
  std::string withoutConstants = FormatResultLine(SolvedResult());
  withoutConstants.insert(withoutConstants.find(",\"formula\""), ",\"constants\":[[1]]");
  test_support::ExpectRefusal(ParseResultLine(withoutConstants),
                              "field \"constants\" is given, but the experiment has no constants");
}

// A run's constants go into its result gene by gene, and its formula writes them.
TEST(MakeRunResultTest, TakesTheBestConstantsGeneByGene) {
  const experiment::Experiment experiment = ConstantsExperiment();
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  run::RunSummary summary;
  summary.parameters = params;
  summary.ending = run::Ending::kSolved;
  summary.generationsListed = 1;
  summary.bestFitnessByGeneration = {1000.0};
  summary.averageFitnessByGeneration = {500.0};
  summary.bestChromosome = "+?aaaaa1000*a?aaaa0001";
  // The run's constants are flat, with gene 0's two followed by gene 1's two, so MakeRunResult
  // cuts them into {1, 2.5} and {-4, 8}.
  summary.bestConstants = {1.0, 2.5, -4.0, 8.0};
  const RunResult result = MakeRunResult(1, summary, /*withFormula=*/true);
  EXPECT_EQ(result.bestConstants, (std::vector<std::vector<double>>{{1.0, 2.5}, {-4.0, 8.0}}));
  // Each gene's single ? takes the first digit of its domain: 1 picks gene 0's 2.5, and 0 picks
  // gene 1's -4, which is written as a whole number in parentheses.
  EXPECT_EQ(result.formula, "(2.5+a) + a*(-4)");
}

// A result of named columns with constants: its formula writes the names and
// the numbers, and its line records both maps and reads back.
TEST(MakeRunResultTest, NamedColumnsWithConstantsWriteNamesAndNumbers) {
  experiment::Experiment experiment = ConstantsExperiment();
  experiment.cases.terminals = "ab";
  experiment.cases.names = {"temperature", "pressure"};
  experiment.cases.inputs = {1, 2};
  experiment.cases.targets = {3};
  run::RunSummary summary;
  summary.parameters = experiment::ResolveRunParameters(experiment);
  summary.ending = run::Ending::kSolved;
  summary.generationsListed = 1;
  summary.bestFitnessByGeneration = {1000.0};
  summary.averageFitnessByGeneration = {500.0};
  summary.bestChromosome = "+?aaaaa1000*b?aaaa0001";
  summary.bestConstants = {1.0, 2.5, -4.0, 8.0};
  // Passing the case names makes the formula write each terminal's name in its place.
  RunResult result = MakeRunResult(1, summary, /*withFormula=*/true, experiment.cases.Names());
  EXPECT_EQ(result.formula, "(2.5+temperature) + pressure*(-4)");

  result.experiment = {experiment::ExperimentDigest(experiment), 30, 50};
  result.terminalNames = experiment.cases.names;
  const std::string line = FormatResultLine(result, ExperimentRecordText(experiment));
  // The constants are written in their shortest forms, 1 and -4 with no decimal point.
  EXPECT_NE(line.find("\"best_chromosome\":\"+?aaaaa1000*b?aaaa0001\",\"constants\":[[1,2.5],"
                      "[-4,8]],\"formula\":\"(2.5+temperature) + pressure*(-4)\""),
            std::string::npos)
      << line;
  // The names map is keyed by terminal symbol in the experiment's order.
  EXPECT_NE(line.find("\"names\":{\"a\":\"temperature\",\"b\":\"pressure\"}"), std::string::npos)
      << line;
  const auto read = ParseResultLine(line);
  ASSERT_TRUE(read) << read.refusal().Text();
  EXPECT_EQ(*read, result);
}

// The line of `decode` that links the genes: "Sum: ..." or "Linked by ...: ...".
std::string DecodedLink(const std::string& chromosome, const experiment::Experiment& experiment) {
  std::ostringstream out;
  std::ostringstream errors;
  // Decode must return 0; its error stream is printed when it doesn't.
  EXPECT_EQ(lab::Decode(chromosome, out, errors, experiment), 0) << errors.str();
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Sum: ") || line.starts_with("Linked by ")) return line;
  }
  // An empty string matches no label, so the comparison in the test fails when no link line is
  // found.
  return "";
}

// A result's formula joins the genes by the run's own linking function, as
// decode writes the chromosome's link. The run of a small experiment gives
// the chromosome.
TEST(MakeRunResultTest, FormulaLinksTheGenesAsDecodeDoes) {
  struct Case {
    char link;
    const char* label;
    const char* joint;  // between two genes of the formula
  };
  // The power link is written as " ^ " and the remainder link as " % "; each joint includes its
  // surrounding spaces.
  constexpr Case kCases[] = {{'+', "Sum", " + "},
                             {'-', "Linked by subtraction", " - "},
                             {'*', "Linked by multiplication", " * "},
                             {'/', "Linked by division", " / "},
                             {'%', "Linked by remainder", " % "},
                             {'P', "Linked by power", " ^ "}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.link);
    experiment::Experiment experiment;
    experiment.populationSize = 10;
    experiment.generations = 3;
    experiment.headLength = 3;
    experiment.genes = 2;
    experiment.linkingFunction = c.link;
    // The same seed, 7, and small sizes are used for every link; the run must not end with nothing
    // scoring.
    const run::RunSummary summary = run::RunQuietly(7, experiment);
    ASSERT_NE(summary.ending, run::Ending::kNothingScores);
    const RunResult result = MakeRunResult(7, summary, /*withFormula=*/true);
    // Decode's link line is its label, a colon and a space, then exactly the result's formula, so
    // both must write the genes and joints alike.
    EXPECT_EQ(DecodedLink(result.bestChromosome, experiment),
              std::string(c.label) + ": " + result.formula);
    EXPECT_NE(result.formula.find(c.joint), std::string::npos) << result.formula;
  }
}

}  // namespace
}  // namespace gep::study
