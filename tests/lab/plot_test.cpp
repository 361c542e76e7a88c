/*
 * Tests Plot, which draws either one run of a report file or the success and effort of results
 * files into an SVG or PNG image. Drawing tests call gnuplot and are skipped when the shell cannot
 * find it; they look for text labels inside the SVG, or the PNG signature. The refusal test needs
 * no gnuplot: every bad combination of options must return 2 with exactly one error line and no
 * image. ResultsOf builds results lines in process by running seeds quietly, in the form batch
 * --out writes them.
 */
#include "lab/plot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

#include "run/start.hpp"
#include "study/result.hpp"
#include "support/report_files.hpp"

namespace gep::lab {
namespace {

// command -v exits with 0 only when the shell finds gnuplot; both of its streams are discarded so
// the test log stays clean.
bool GnuplotInstalled() { return std::system("command -v gnuplot >/dev/null 2>&1") == 0; }

class PlotTest : public test_support::ScratchDirectoryTest {
 protected:
  // Names a file inside this test's scratch directory.
  std::string Path(const std::string& name) const { return (directory_ / name).string(); }

  // A result file of a few seeds, as batch --out writes it.
  std::string ResultsOf(std::initializer_list<std::uint32_t> seeds) const {
    std::string lines;
    for (const std::uint32_t seed : seeds) {
      const run::RunSummary summary = run::RunQuietly(seed, experiment::Experiment{});
      // One newline-terminated line per seed, so the string is a whole results file.
      lines += study::FormatResultLine(study::MakeRunResult(seed, summary, true)) + "\n";
    }
    return lines;
  }
};

// A report holding two runs, seed 117's and then seed 1's; run "1" selects the first, and the SVG
// must show the best and average curves, a title beginning "Run 1 of" and the program's maximum
// fitness 1000.
TEST_F(PlotTest, DrawsBestAndAverageOfAReportRun) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed (package gnuplot-nox)";
  const std::string report = Path("two runs.txt");
  test_support::WriteFile(report, test_support::Fixture("seed_117_report.txt") +
                                      test_support::Fixture("seed_1_report.txt"));
  std::ostringstream errors;
  ASSERT_EQ(Plot({report, {}, Path("run.svg"), "1"}, errors), 0) << errors.str();
  const std::string image = test_support::ReadFile(Path("run.svg"));
  EXPECT_NE(image.find(">best<"), std::string::npos);
  EXPECT_NE(image.find(">average<"), std::string::npos);
  EXPECT_NE(image.find("Run 1 of"), std::string::npos);
  EXPECT_NE(image.find(">maximum fitness 1000<"), std::string::npos);
  // A successful plot writes nothing to the error stream.
  EXPECT_EQ(errors.str(), "");
}

// A run of another experiment: one terminal x, two cases, a population of
// two, its maximum fitness 20 rather than the program's 1000.
TEST_F(PlotTest, DrawsARunOfAnyExperimentWithItsOwnMaximum) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed (package gnuplot-nox)";
  const std::string report = Path("x.txt");
  // A minimal report: its header blocks, one generation of two chromosomes and the best of run,
  // with a maximum fitness of 20 that the plot must show in place of the program's 1000.
  const std::string text =
      "Fitness cases: \n"
      "terminal x     f(x)\n"
      "      1\t  2\n"
      "      2\t  4\n"
      "\n"
      "Function and terminal set: \n"
      "+  x  \n"
      "\n"
      "Population size: 2\n"
      "Number of generations: 5\n"
      "Head length: 1\n"
      "Gene length: 3\n"
      "Number of genes: 1\n"
      "Linking function: addition\n"
      "Chromosome length: 3\n"
      "\n"
      "Mutation rate: 0.1\n"
      "One-point recombination rate: 0\n"
      "Two-point recombination rate: 0\n"
      "Gene recombination rate: 0\n"
      "Gene transposition rate: 0\n"
      "IS transposition rate: 0\n"
      "Lengths of IS elements: 1\n"
      "RIS transposition rate: 0\n"
      "Lengths of RIS elements: 1\n"
      "\n"
      "Number of fitness cases: 2\n"
      "Error type: absolute\n"
      "Selection range: 10\n"
      "Precision: 0.01\n"
      "Maximum fitness: 20\n"
      "\n"
      "Generation N: 0\n"
      "xxx-[ 0] = 12\n"
      "+xx-[ 1] = 20\n"
      "\n"
      "Best of run: \n"
      "+xx-[1] = 20\n";
  // The same run by the number of hits: its maximum is the number of cases.
  std::string hits = text;
  // 19 is the length of "Maximum fitness: 20"; the hits version puts a Fitness measure line before
  // it and lowers the maximum to 2, the number of cases.
  hits.replace(hits.find("Maximum fitness: 20"), 19, "Fitness measure: hits\nMaximum fitness: 2");
  // 6 is the length of "] = 12" and of "] = 20"; each find takes the first match left, so the same
  // replace twice turns both 20s, the last generation's and the best of run's, into 2.
  hits.replace(hits.find("] = 12"), 6, "] = 1");
  hits.replace(hits.find("] = 20"), 6, "] = 2");
  hits.replace(hits.find("] = 20"), 6, "] = 2");
  for (const auto& [written, label] :
       {std::pair{text, ">maximum fitness 20<"}, std::pair{hits, ">maximum fitness 2 (hits)<"}}) {
    SCOPED_TRACE(label);
    test_support::WriteFile(report, written);
    std::ostringstream errors;
    // No run is chosen: the report holds a single run.
    ASSERT_EQ(Plot({report, {}, Path("x.svg"), std::nullopt}, errors), 0) << errors.str();
    const std::string image = test_support::ReadFile(Path("x.svg"));
    EXPECT_NE(image.find(label), std::string::npos);
    EXPECT_NE(image.find(">best<"), std::string::npos);
  }
}

// Four results, seeds 1, 2, 3 and 117, drawn to a PNG whose file must begin with the PNG
// signature.
TEST_F(PlotTest, DrawsSuccessAndEffortOfResults) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed (package gnuplot-nox)";
  test_support::WriteFile(Path("r.jsonl"), ResultsOf({1, 2, 3, 117}));
  std::ostringstream errors;
  ASSERT_EQ(Plot({std::nullopt, {Path("r.jsonl")}, Path("p.png"), std::nullopt}, errors), 0)
      << errors.str();
  // A PNG file begins with the byte 0x89 and the letters PNG.
  EXPECT_EQ(test_support::ReadFile(Path("p.png")).substr(0, 4), "\x89PNG");
}

TEST_F(PlotTest, RefusesBadInputWithOneLineAndWritesNothing) {
  test_support::WriteFile(Path("report.txt"), test_support::Fixture("seed_1_report.txt"));
  test_support::WriteFile(Path("header.txt"), "Fitness cases: \n");
  // Valid JSON, but without the fields of a result.
  test_support::WriteFile(Path("bad.jsonl"), "{\"seed\": 1}\n");
  struct Case {
    PlotOptions options;
    std::string error;
  };
  const std::string report = Path("report.txt");
  // The cases cover giving both or neither source, an image name without .svg or .png, an
  // unreadable report, a run the report does not hold, a run given for results, and a line that is
  // not a result; for run 2 only the "--run: " prefix is fixed.
  const Case kCases[] = {
      {{std::nullopt, {}, Path("o.svg"), std::nullopt},
       "give either a report file or --results, not both or neither"},
      {{report, {Path("bad.jsonl")}, Path("o.svg"), std::nullopt},
       "give either a report file or --results, not both or neither"},
      {{report, {}, Path("o.pdf"), std::nullopt},
       "-o " + Path("o.pdf") + ": the name must end in .svg or .png"},
      {{Path("missing.txt"), {}, Path("o.svg"), std::nullopt},
       Path("missing.txt") + ": cannot be read"},
      {{report, {}, Path("o.svg"), "2"}, "--run: "},
      {{std::nullopt, {Path("bad.jsonl")}, Path("o.svg"), "1"},
       "--run applies to a report file only"},
      {{std::nullopt, {Path("bad.jsonl")}, Path("o.svg"), std::nullopt},
       Path("bad.jsonl") + ": line 1 is not a result"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    std::ostringstream errors;
    EXPECT_EQ(Plot(c.options, errors), 2);
    const std::string message = errors.str();
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(message.rfind("gep-lab plot: " + c.error, 0), 0u) << message;
    // Exactly one newline: the whole refusal is a single line.
    EXPECT_EQ(std::ranges::count(message, '\n'), 1);
    // o.svg is the output of all but one case, and no refusal may create it.
    EXPECT_FALSE(std::filesystem::exists(Path("o.svg")));
  }
}

}  // namespace
}  // namespace gep::lab
