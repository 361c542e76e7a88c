/*
 * Checks how the driver formats its report. AppendGeneral's number text is tested against fixed
 * expectations and against a reference conversion over many values, and AppendPadded's right
 * alignment is tested on its own. ReportWriter is built over a report stream, a console stream and
 * a file name; the header, generation listing, best-of-run and extinction lines are checked byte
 * for byte in string streams. The failure tests put the report on a buffer that fills up, or on a
 * stream with no buffer, to see when a lost line is announced on the console.
 * WriteNameForConsole's escaping of that name is checked too.
 */
#include "driver/report.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "support/default_experiment.hpp"
#include "support/reference_format.hpp"

namespace gep::driver {
namespace {

TEST(AppendGeneralTest, FormatsLikeTheReportAlwaysHas) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  // The cases show rounding to `digits` significant digits with trailing zeros dropped, and a
  // switch to exponent form when the decimal exponent is below -4 or at least `digits`. Exponents
  // always have at least three digits. For example, 0.0001 stays fixed at exponent -4 but 5e-05
  // does not, and 123456 at 6 digits stays fixed while 1e10 does not. 999.99995 at 7 digits rounds
  // to 1000.000 and prints "1000".
  const Case kCases[] = {
      {12.3456789, 7, "12.34568"},
      {523.4567891, 7, "523.4568"},
      {0.0, 7, "0"},
      {1000.0, 7, "1000"},
      {999.99995, 7, "1000"},
      {412.5031, 7, "412.5031"},
      {0.044, 6, "0.044"},
      {100.0, 6, "100"},
      {1523.4, 6, "1523.4"},
      {7156.65, 6, "7156.65"},
      {0.0001, 7, "0.0001"},
      {5e-05, 7, "5e-005"},
      {4.999999e-05, 7, "4.999999e-005"},
      {1e10, 6, "1e+010"},
      {1234567.0, 6, "1.23457e+006"},
      {1.5e-120, 7, "1.5e-120"},
      {-2.5e-07, 6, "-2.5e-007"},
      {123456.0, 6, "123456"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string text;
    AppendGeneral(text, c.value, c.digits);
    EXPECT_EQ(text, c.text);
  }
}

// The integer rounding that prints most values must give the library's bytes
// for every value and precision: values spread over every decade the fast path
// takes and around its edges, exact ties at the last kept digit (rounded to
// even), values that carry into the next decade, and random bit patterns.
TEST(AppendGeneralTest, MatchesTheLibraryConversionForEveryValue) {
  // A fixed seed makes the random values, and so any failure, the same on every run.
  std::mt19937_64 engine(20261212);
  // Hand-picked edges: 1e-4 and the double just below it sit at the switch into exponent form, and
  // 1e9 sits at the upper edge of the values being spread. Values like 999999.5 at 6 digits are
  // exact ties that round to even and carry into the next decade. 0.125 at 2 digits is an exact
  // binary tie that must give 0.12.
  std::vector<double> values = {0.0,
                                -0.0,
                                1e-4,
                                std::nextafter(1e-4, 0.0),
                                9.9999995e-5,
                                1e9,
                                std::nextafter(1e9, 0.0),
                                999999.5,
                                9999999.5,
                                1234566.5,
                                1234567.5,
                                0.5,
                                2.5,
                                0.125,
                                1000.0,
                                999.99995,
                                99.999995};
  // A uniform exponent spreads values evenly over the decades from 1e-6 to 1e11 rather than
  // bunching them in the top decade.
  std::uniform_real_distribution<double> exponent(-6.0, 11.0);
  std::uniform_int_distribution<std::uint64_t> bits(0, ~std::uint64_t{0});
  for (int i = 0; i < 25000; ++i) {
    values.push_back(std::pow(10.0, exponent(engine)));
    // A short decimal such as 308.6815 or 0.00125, and a tie just at its end.
    const double decimal = static_cast<double>(bits(engine) % 100000000U) /
                           std::pow(10.0, static_cast<int>(bits(engine) % 12U));
    values.push_back(decimal);
    // The decimal is below 1e8, so scaled by 2^20 it stays under 2^47. Adding 0.5 and scaling back
    // is then exact in a double, and the value lies exactly halfway between two multiples of
    // 2^-20.
    values.push_back(std::ldexp(std::floor(std::ldexp(decimal, 20)) + 0.5, -20));
    // The 52 fraction bits are random and the exponent field runs from 1005 to 1054, giving
    // positive magnitudes from 2^-18 up to just under 2^32. Negatives come from the sign loop
    // below.
    values.push_back(std::bit_cast<double>((bits(engine) & 0x000FFFFFFFFFFFFFU) |
                                           ((std::uint64_t{1005} + bits(engine) % 50U) << 52U)));
  }
  for (const double value : values) {
    for (const double signedValue : {value, -value}) {
      for (int digits = 1; digits <= 10; ++digits) {
        std::string fast;
        std::string literal;
        AppendGeneral(fast, signedValue, digits);
        test_support::reference::AppendGeneral(literal, signedValue, digits);
        // hexfloat prints the exact bits of a failing value, so it can be replayed.
        ASSERT_EQ(fast, literal) << std::hexfloat << signedValue << " digits " << digits;
      }
    }
  }
}

TEST(AppendPaddedTest, RightAlignsAndNeverCuts) {
  struct Case {
    const char* text;
    std::size_t width;
    const char* padded;
  };
  // Shorter text gets leading spaces up to the width; longer text, such as "123" in a width of 2,
  // is written whole.
  constexpr Case kCases[] = {{"7", 2, " 7"},
                             {"12", 2, "12"},
                             {"-9.4326", 7, "-9.4326"},
                             {"2.455", 7, "  2.455"},
                             {"123", 2, "123"}};
  for (const Case& c : kCases) {
    std::string line;
    AppendPadded(line, c.text, c.width);
    EXPECT_EQ(line, c.padded);
  }
}

class ReportWriterTest : public testing::Test {
 protected:
  std::ostringstream report_;
  std::ostringstream console_;
  // Declared after the two streams, so both are constructed before writer_ receives them.
  ReportWriter writer_{report_, console_, "run.txt"};
};

// The report for a default Experiment. Each case line is the input padded to 7, a tab, then two
// spaces and the target unpadded. Gene length 13 times 3 genes gives the chromosome length 39, and
// the maximum fitness 1000 is the selection range 100 times the 10 cases.
constexpr char kHeader[] =
    "Fitness cases: \n"
    "terminal a     f(a)\n"
    "  2.455\t  59.6034\n"
    "-9.4326\t  7156.65\n"
    "-6.6773\t  1728.13\n"
    " 1.2794\t  7.68979\n"
    "-3.8569\t  174.931\n"
    " 1.5304\t  12.9425\n"
    "-6.0212\t  1126.35\n"
    " 3.0407\t  125.886\n"
    " 5.9687\t  1523.4\n"
    "-2.2792\t  18.0611\n"
    "\n"
    "Function and terminal set: \n"
    "*  +  -  /  a  \n"
    "\n"
    "Population size: 30\n"
    "Number of generations: 50\n"
    "Head length: 6\n"
    "Gene length: 13\n"
    "Number of genes: 3\n"
    "Linking function: addition\n"
    "Chromosome length: 39\n"
    "\n"
    "Mutation rate: 0.044\n"
    "One-point recombination rate: 0.3\n"
    "Two-point recombination rate: 0.3\n"
    "Gene recombination rate: 0.1\n"
    "Gene transposition rate: 0.1\n"
    "IS transposition rate: 0.1\n"
    "Lengths of IS elements: 1, 2, 3\n"
    "RIS transposition rate: 0.1\n"
    "Lengths of RIS elements: 1, 2, 3\n"
    "\n"
    "Number of fitness cases: 10\n"
    "Error type: absolute\n"
    "Selection range: 100\n"
    "Precision: 0.01\n"
    "Maximum fitness: 1000\n"
    "\n";

TEST_F(ReportWriterTest, HeaderMatchesTheFortyLinesByteForByte) {
  const experiment::Experiment experiment;
  writer_.WriteReportHeader(experiment.cases, experiment::MakeSymbolSet(experiment),
                            experiment::ResolveRunParameters(experiment));
  EXPECT_EQ(report_.str(), kHeader);
  // A header written to a stream that accepts every byte puts nothing on the console.
  EXPECT_EQ(console_.str(), "");
}

TEST_F(ReportWriterTest, ListingPadsTheIndexAndUsesSevenDigits) {
  std::string symbols;
  std::vector<double> fitnesses;
  for (int i = 0; i < 30; ++i) {
    // Every chromosome has 39 symbols, ending alternately in '*' and '+' ('*' + 1). Each row is
    // the symbols, "-[", the index padded to 2, "] = " and the fitness at 7 digits.
    symbols += std::string(38, 'a') + static_cast<char>('*' + (i % 2));
    fitnesses.push_back(i == 7 ? 412.50312 : i == 12 ? 0.0 : 12.3456789);
  }
  writer_.WriteGenerationListing(7, symbols, fitnesses);
  std::istringstream lines(report_.str());
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  // One heading, 30 rows and a closing empty line.
  ASSERT_EQ(all.size(), 32U);
  EXPECT_EQ(all[0], "Generation N: 7");
  EXPECT_EQ(all[1], std::string(38, 'a') + "*-[ 0] = 12.34568");
  EXPECT_EQ(all[8], std::string(38, 'a') + "+-[ 7] = 412.5031");
  EXPECT_EQ(all[13], std::string(38, 'a') + "*-[12] = 0");
  EXPECT_EQ(all[30], std::string(38, 'a') + "+-[29] = 12.34568");
  EXPECT_EQ(all[31], "");
}

TEST_F(ReportWriterTest, BestOfRunSetsTheGenesApartWithoutPadding) {
  const std::string chromosome = "**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa";
  // Genes of 13 symbols are split by two spaces, and the 5 appears in brackets with no padding.
  writer_.WriteBestOfRun(5, chromosome, 13, 1000.0);
  EXPECT_EQ(report_.str(),
            "Best of run: \n**+*a/aaaaaaa  ++-*-+aaaaaaa  **a+-*aaaaaaa-[5] = 1000\n");
}

// An experiment of two terminals: line 2 names both, each case line gives
// both values in fields of 7 followed by tabs; the numbers, the symbols and
// the linking function come from the experiment.
TEST_F(ReportWriterTest, HeaderOfATwoTerminalExperiment) {
  experiment::Experiment experiment;
  experiment.populationSize = 101;
  experiment.generations = 20;
  experiment.headLength = 4;
  experiment.genes = 2;
  experiment.functions = "+*Q";
  experiment.linkingFunction = '*';
  experiment.mutationRate = 0.05;
  experiment.isLengths = {1, 4};
  experiment.risLengths = {2};
  experiment.selectionRange = 10.0;
  experiment.precision = 0.001;
  experiment.cases.terminals = "xy";
  // Inputs are stored terminal by terminal, so case 1 is x=1, y=0.5. 12345678 prints as
  // 1.23457e+007, wider than 7, and is not cut.
  experiment.cases.inputs = {1.0, -2.5, 0.5, 12345678.0};  // x of both cases, then y
  experiment.cases.targets = {1.5, 7.25};
  writer_.WriteReportHeader(experiment.cases, experiment::MakeSymbolSet(experiment),
                            experiment::ResolveRunParameters(experiment));
  // Gene length 9 times 2 genes gives 18, and the maximum fitness 20 is the selection range 10
  // times the 2 cases.
  EXPECT_EQ(report_.str(),
            "Fitness cases: \n"
            "terminal x     terminal y     f(x,y)\n"
            "      1\t    0.5\t  1.5\n"
            "   -2.5\t1.23457e+007\t  7.25\n"
            "\n"
            "Function and terminal set: \n"
            "+  *  Q  x  y  \n"
            "\n"
            "Population size: 101\n"
            "Number of generations: 20\n"
            "Head length: 4\n"
            "Gene length: 9\n"
            "Number of genes: 2\n"
            "Linking function: multiplication\n"
            "Chromosome length: 18\n"
            "\n"
            "Mutation rate: 0.05\n"
            "One-point recombination rate: 0.3\n"
            "Two-point recombination rate: 0.3\n"
            "Gene recombination rate: 0.1\n"
            "Gene transposition rate: 0.1\n"
            "IS transposition rate: 0.1\n"
            "Lengths of IS elements: 1, 4\n"
            "RIS transposition rate: 0.1\n"
            "Lengths of RIS elements: 2\n"
            "\n"
            "Number of fitness cases: 2\n"
            "Error type: absolute\n"
            "Selection range: 10\n"
            "Precision: 0.001\n"
            "Maximum fitness: 20\n"
            "\n");
}

TEST(ReportHeaderTest, NamesEveryLinkingFunction) {
  struct Case {
    char function;
    const char* line;
  };
  constexpr Case kCases[] = {{'+', "Linking function: addition"},
                             {'-', "Linking function: subtraction"},
                             {'*', "Linking function: multiplication"},
                             {'/', "Linking function: division"},
                             {'%', "Linking function: remainder"},
                             {'P', "Linking function: power"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.function);
    std::ostringstream report;
    std::ostringstream console;
    ReportWriter writer(report, console, "memory");
    genome::RunParameters params = test_support::DefaultParameters();
    params.linkingFunction = c.function;
    writer.WriteReportHeader(genome::DefaultCaseTable(), genome::SymbolSet{}, params);
    // The line is searched with a newline on each side, so only a whole line naming the function
    // matches.
    EXPECT_NE(report.str().find(std::string("\n") + c.line + "\n"), std::string::npos);
  }
}

// The index field stays two wide up to 100 chromosomes and widens with the
// last index beyond; the best-of-run line sets genes of any length apart.
TEST(ReportListingTest, IndexFieldWidensPastNinetyNine) {
  struct Case {
    int populationSize;
    const char* firstRow;
    const char* lastRow;
  };
  constexpr Case kCases[] = {{100, "+a-[ 0] = 1.5", "*b-[99] = 1.5"},
                             {101, "+a-[  0] = 1.5", "+a-[100] = 1.5"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.populationSize);
    std::ostringstream report;
    std::ostringstream console;
    ReportWriter writer(report, console, "memory");
    std::string symbols;
    // Rows alternate "+a" and "*b", so the last row is "*b" at index 99 of 100 and "+a" at index
    // 100 of 101.
    for (int i = 0; i < c.populationSize; ++i) symbols += i % 2 == 0 ? "+a" : "*b";
    const std::vector<double> fitnesses(static_cast<std::size_t>(c.populationSize), 1.5);
    writer.WriteGenerationListing(3, symbols, fitnesses);
    std::istringstream lines(report.str());
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    // The rows plus the heading and the closing empty line.
    ASSERT_EQ(all.size(), static_cast<std::size_t>(c.populationSize) + 2);
    EXPECT_EQ(all[1], c.firstRow);
    EXPECT_EQ(all[static_cast<std::size_t>(c.populationSize)], c.lastRow);
  }
  std::ostringstream report;
  std::ostringstream console;
  ReportWriter writer(report, console, "memory");
  const std::string best = "+aaaa*bbbbQxxxx";
  // Fifteen symbols with a gene length of 5 split into three genes.
  writer.WriteBestOfRun(100, best, 5, 20.0);
  EXPECT_EQ(report.str(), "Best of run: \n+aaaa  *bbbb  Qxxxx-[100] = 20\n");
}

TEST_F(ReportWriterTest, ExtinctionLineIsLatin1AndFollowedByAnEmptyLine) {
  writer_.WriteExtinctionLine();
  // The literal is split because a hex escape keeps reading hex digits, and 'd' is one.
  const std::string expected =
      "Popula\xE7\xE3o exclu\xED"
      "da!\n\n";
  EXPECT_EQ(report_.str(), expected);
  // The newline at byte 19 shows that each escape is written as a single byte.
  EXPECT_EQ(report_.str().find('\n'), 19U);
}

// Accepts `capacity` bytes, then refuses every write, as a full disk does.
class FillingBuffer : public std::streambuf {
 public:
  // No put area is ever set, so every character goes through overflow. Returning eof there makes
  // the ostream mark itself failed.
  explicit FillingBuffer(std::size_t capacity) : capacity_(capacity) {}
  std::string written;

 protected:
  int_type overflow(int_type character) override {
    // Once full, written holds exactly capacity bytes and every later character is refused.
    if (written.size() >= capacity_) return traits_type::eof();
    written += traits_type::to_char_type(character);
    return character;
  }

 private:
  std::size_t capacity_;
};

TEST(ReportWriterFailureTest, AnnouncesTheFirstLostLineOnce) {
  // Twenty bytes hold "Fitness cases: \n" and the first four bytes of the next line. The rest of
  // the header and the extinction line are all lost.
  FillingBuffer disk(20);
  std::ostream report(&disk);
  std::ostringstream console;
  ReportWriter writer(report, console, "full.txt");
  writer.WriteReportHeader(genome::DefaultCaseTable(), genome::SymbolSet{}, test_support::DefaultParameters());
  writer.WriteExtinctionLine();
  EXPECT_TRUE(writer.lostOutput());
  // Two writes are lost, but the message appears once.
  EXPECT_EQ(console.str(), "Unable to write to full.txt.\n");
  EXPECT_EQ(disk.written, std::string(kHeader).substr(0, 20));
}

TEST(ReportWriterFailureTest, AStreamThatNeverOpenedDropsLinesSilently) {
  std::ostream report(nullptr);  // failed from the start, like a file that could not be opened
  std::ostringstream console;
  ReportWriter writer(report, console, "missing/run.txt");
  writer.WriteReportHeader(genome::DefaultCaseTable(), genome::SymbolSet{}, test_support::DefaultParameters());
  // A stream that had already failed before any write is not counted as lost output, and nothing
  // is announced.
  EXPECT_FALSE(writer.lostOutput());
  EXPECT_EQ(console.str(), "");
}

// Control bytes are escaped; everything else, UTF-8 included, stays as it is.
TEST(ConsoleNameTest, EscapesOnlyControlBytes) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // In the second case the "\\x1b" is a literal backslash followed by text, not a control byte, so
  // it is left as it is. The NUL case is built with an explicit length because a C string would
  // end at the NUL. DEL (0x7f) is escaped like the bytes below 0x20, as two lowercase hex digits.
  const Case kCases[] = {
      {"run.txt", "run.txt"},
      {"dir/r\xC3\xA9sum\xC3\xA9 ~!\\x1b.txt", "dir/r\xC3\xA9sum\xC3\xA9 ~!\\x1b.txt"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1b[2J\x7f\n\t\x1f", "\\x1b[2J\\x7f\\x0a\\x09\\x1f"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shown);
    std::ostringstream console;
    WriteNameForConsole(console, c.name);
    EXPECT_EQ(console.str(), c.shown);
  }
  // The lost-line message shows the name the same way.
  FillingBuffer disk(0);
  std::ostream report(&disk);
  std::ostringstream console;
  ReportWriter writer(report, console, "full\x1b.txt");
  writer.WriteExtinctionLine();
  EXPECT_EQ(console.str(), "Unable to write to full\\x1b.txt.\n");
}

}  // namespace
}  // namespace gep::driver
