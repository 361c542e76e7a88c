/*
 * Tests ParseCaseText, which turns CSV text of input columns followed by one target column into a
 * case table, or into a refusal that names the experiment file, the CSV file, the line and the
 * reason. The checks cover rejected headers, named and one-letter columns, the widest table
 * accepted, a leading byte-order mark, and numbers beyond the range of a double, each against an
 * exact message through ExpectRefusal.
 */
#include "experiment/case_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/refusal.hpp"

namespace gep::experiment {
namespace {

using test_support::ExpectRefusal;

// A header of `count` columns c0, c1, ... and a target, then one row of cases.
std::string WideCsv(int count) {
  // WideCsv(2) gives "c0,c1,y\n0,1,1\n". Column k holds the value k, which is why Input(153, 0)
  // can be checked as 153.
  std::string header, row;
  for (int column = 0; column < count; ++column) {
    header += "c" + std::to_string(column) + ",";
    row += std::to_string(column) + ",";
  }
  return header + "y\n" + row + "1\n";
}

TEST(CaseFileTest, HostileHeadersAreRefusedNamingTheFileTheLineAndTheName) {
  struct Case {
    std::string csv;
    std::string reason;
  };
  // The shared ending of every refusal for a header cell that is not a valid identifier.
  const std::string kIdentifier = " is not a name: a letter or _, then letters, digits or _";
  // Columns are counted from 1. A repeated name is reported once, with no column number.
  const Case kCases[] = {
      {"1x,y\n1,2\n", "column 1: \"1x\"" + kIdentifier},
      {"a,temp-c,y\n1,2,3\n", "column 2: \"temp-c\"" + kIdentifier},
      {"a,t c,y\n1,2,3\n", "column 2: \"t c\"" + kIdentifier},
      {"caf\xC3\xA9,y\n1,2\n", "column 1: \"caf\xC3\xA9\"" + kIdentifier},
      {"a,,y\n1,2,3\n", "column 2: \"\"" + kIdentifier},
      {",y\n1,2\n", "column 1: \"\"" + kIdentifier},
      {"+,y\n1,2\n", "column 1: \"+\"" + kIdentifier},
      {"x,sin,y\n1,2,3\n", "column 2: \"sin\" is a function's name"},
      {"logistic,y\n1,2\n", "column 1: \"logistic\" is a function's name"},
      {"sqrt,y\n1,2\n", "column 1: \"sqrt\" is a function's name"},
      {"temperature,pressure,temperature,y\n1,2,3,4\n",
       "column \"temperature\" comes more than once"},
      {"x,x,y\n1,2,3\n", "column \"x\" comes more than once"},
      {WideCsv(155), "155 terminals, more than the 154 there can be"},
      {"y\n1\n", "expected input columns and a target column"},
  };
  for (const Case& c : kCases) {
    // Only the first 40 bytes are traced, because the wide header is long.
    SCOPED_TRACE(c.csv.substr(0, 40));
    ExpectRefusal(ParseCaseText(c.csv, "data.csv", "experiment.toml"),
                  "experiment.toml: cases: data.csv line 1: " + c.reason);
  }
}

TEST(CaseFileTest, NamedColumnsBecomeTerminalsOfTheAlphabetWithTheirNames) {
  const auto named = ParseCaseText("temperature, pressure ,_y2\n300,1.5,2\n310,1.25,3\n",
                                   "data.csv", "experiment.toml");
  ASSERT_TRUE(named);
  // Named columns get terminals a, b, ... in column order. The last column, _y2, is the target and
  // gets no name.
  EXPECT_EQ(named->terminals, "ab");
  EXPECT_EQ(named->names, (std::vector<std::string>{"temperature", "pressure"}));
  // Inputs are stored column by column: every case of the first terminal, then every case of the
  // second.
  EXPECT_EQ(named->inputs, (std::vector<double>{300, 310, 1.5, 1.25}));
  EXPECT_EQ(named->targets, (std::vector<double>{2, 3}));

  // One-letter columns read as they always have: no names.
  const auto letters = ParseCaseText("x,y,f\n1,2,3\n", "data.csv", "experiment.toml");
  ASSERT_TRUE(letters);
  // One-letter headers become the terminals themselves, and the last column, f, is the target.
  EXPECT_EQ(letters->terminals, "xy");
  EXPECT_TRUE(letters->names.empty());

  // 154 input columns are accepted, the count that 155 exceeds. Names and terminals stay in column
  // order up to the last one.
  const auto wide = ParseCaseText(WideCsv(154), "data.csv", "experiment.toml");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->terminalCount(), 154);
  EXPECT_EQ(wide->names[153], "c153");
  EXPECT_EQ(wide->terminals[153], '\xFF');
  EXPECT_EQ(wide->Input(153, 0), 153.0);
}

// A spreadsheet's byte-order mark before the header is no part of the first
// column's name; a number below the smallest double rounds to 0 of its sign,
// one above the largest is refused.
TEST(CaseFileTest, ReadsAByteOrderMarkAndNumbersPastTheDoublesRange) {
  const auto marked =
      ParseCaseText("\xEF\xBB\xBFx,y\n1e-400,2\n-1e-400,1e-310\n", "data.csv", "experiment.toml");
  ASSERT_TRUE(marked) << marked.refusal().Text();
  EXPECT_EQ(marked->terminals, "x");
  EXPECT_TRUE(marked->names.empty());
  ASSERT_EQ(marked->inputs.size(), 2U);
  EXPECT_EQ(marked->inputs[0], 0.0);
  // signbit separates +0 from -0, which compare equal with ==.
  EXPECT_FALSE(std::signbit(marked->inputs[0]));
  EXPECT_EQ(marked->inputs[1], 0.0);
  EXPECT_TRUE(std::signbit(marked->inputs[1]));
  // 1e-310 is below the smallest normal double but can still be held as a subnormal, so it is
  // kept.
  EXPECT_EQ(marked->targets, (std::vector<double>{2, 1e-310}));

  struct Case {
    std::string cell;
    std::string reason;
  };
  // An out-of-range value is refused whatever its sign. Trailing text refuses even an underflowing
  // number, and a byte-order mark is accepted only before the header.
  const Case kCases[] = {
      {"1e400", "\"1e400\" is not a finite number"},
      {"-1e99999", "\"-1e99999\" is not a finite number"},
      {"1e-400x", "\"1e-400x\" is not a finite number"},
      {"\xEF\xBB\xBF"
       "1",
       "\"\xEF\xBB\xBF"
       "1\" is not a finite number"},  // only before the header
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cell);
    // The bad cell sits in row 2, under column y.
    ExpectRefusal(ParseCaseText("x,y\n1," + c.cell + "\n", "data.csv", "experiment.toml"),
                  "experiment.toml: cases: data.csv line 2: " + c.reason);
  }
}

}  // namespace
}  // namespace gep::experiment
