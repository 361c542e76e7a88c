/*
 * Checks the chart pipeline. ImageFormatFor picks an image format from a file name, GnuplotScript
 * turns a Chart of titled series into a gnuplot script for that format, and RunGnuplot runs a
 * script and returns either the image bytes or a refusal. The tests that need the gnuplot program
 * skip themselves when it is not on the path, so only the format and script tests run everywhere.
 */
#include "lab/gnuplot.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/refusal.hpp"

namespace gep::lab {
namespace {

// Asks the shell whether gnuplot is on the path. All output is discarded, so only the exit status
// of command -v decides.
bool GnuplotInstalled() { return system("command -v gnuplot >/dev/null 2>&1") == 0; }

TEST(ImageFormatTest, FollowsTheExtension) {
  EXPECT_EQ(ImageFormatFor("out.svg"), ImageFormat::kSvg);
  // The match ignores the directory part and letter case, so dir/OUT.PNG still gives PNG.
  EXPECT_EQ(ImageFormatFor("dir/OUT.PNG"), ImageFormat::kPng);
  EXPECT_EQ(ImageFormatFor("out.pdf"), std::nullopt);
  // A name that is only the bare extension, with no dot before it, gives no format.
  EXPECT_EQ(ImageFormatFor("svg"), std::nullopt);
}

Chart TwoSeriesChart() {
  Chart chart{"Run", "generation", "fitness", "", {}};
  ChartSeries best;
  best.title = "best";
  best.x = {0, 1, 2};
  best.y = {10, 20, 30};
  // average copies best's x values and replaces only its title and y values, so both series share
  // generations 0 to 2.
  ChartSeries average = best;
  average.title = "average";
  average.y = {5, 6, 7};
  chart.series = {best, average};
  return chart;
}

TEST(GnuplotScriptTest, KeepsQuotesInTitlesInsideTheirString) {
  Chart chart = TwoSeriesChart();
  chart.title = "a\" ; system \"touch x";
  const std::string script = GnuplotScript(chart, ImageFormat::kSvg);
  // The raw string is the exact script text expected. The title's quotes stay backslash-escaped,
  // so the title string closes only where the chart title ends.
  EXPECT_NE(script.find(R"(set title "a\" ; system \"touch x")"), std::string::npos) << script;
}

TEST(RunGnuplotTest, DrawsAnSvgWithBothSeries) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed (package gnuplot-nox)";
  const auto image = RunGnuplot(GnuplotScript(TwoSeriesChart(), ImageFormat::kSvg));
  ASSERT_TRUE(image) << image.refusal().Text();
  EXPECT_NE(image->find("<svg"), std::string::npos);
  // The series titles appear as element text in the SVG, hence the searches for >best< and
  // >average<.
  EXPECT_NE(image->find(">best<"), std::string::npos);
  EXPECT_NE(image->find(">average<"), std::string::npos);
}

TEST(RunGnuplotTest, DrawsAPng) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed (package gnuplot-nox)";
  const auto image = RunGnuplot(GnuplotScript(TwoSeriesChart(), ImageFormat::kPng));
  ASSERT_TRUE(image) << image.refusal().Text();
  // A PNG image begins with the byte 0x89 followed by the letters PNG.
  EXPECT_EQ(image->substr(0, 4), "\x89PNG");
}

TEST(RunGnuplotTest, ReportsGnuplotsOwnComplaint) {
  if (!GnuplotInstalled()) GTEST_SKIP() << "gnuplot is not installed (package gnuplot-nox)";
  // $missing names a data block that the script never defines, so gnuplot itself fails. The
  // refusal must begin with the prefix, with gnuplot's own complaint after it.
  test_support::ExpectRefusal(RunGnuplot("set terminal svg\nplot $missing using 1:2\n"),
                              "gnuplot failed:", test_support::RefusalMatch::kBeginning);
}

}  // namespace
}  // namespace gep::lab
