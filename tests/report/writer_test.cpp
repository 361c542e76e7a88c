/*
 * Checks the exact text ReportWriter produces: the default experiment's forty-line header byte for
 * byte, generation listings with a padded index and seven significant digits, best-of-run lines
 * with genes set apart, every linking function's name and the extinction line. Two tests check the
 * writer's handling of a failing stream: FillingBuffer imitates a full disk, where the first lost
 * write is reported once on the console, while a stream failed from the start stays silent. The
 * last test checks how WriteNameForConsole escapes control bytes, alone and inside the lost-output
 * message.
 */
#include "report/writer.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "report/console_name.hpp"
#include "support/default_experiment.hpp"

namespace gep::report {
namespace {

// Each test gets fresh streams; writer_ is declared after them, so they are constructed before the
// writer that refers to them.
class ReportWriterTest : public testing::Test {
 protected:
  std::ostringstream report_;
  std::ostringstream console_;
  ReportWriter writer_{report_, console_, "run.txt"};
};

// The default experiment's header: ten cases in fields of 7 followed by a tab, and a maximum of
// selection range 100 times 10 cases.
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
  // A header written without error puts nothing on the console.
  EXPECT_EQ(console_.str(), "");
}

TEST_F(ReportWriterTest, ListingPadsTheIndexAndUsesSevenDigits) {
  std::string symbols;
  std::vector<double> fitnesses;
  for (int i = 0; i < 30; ++i) {
    // 30 chromosomes of 39 symbols, the last symbol alternating '*' and '+', which follows '*' in
    // ASCII.
    symbols += std::string(38, 'a') + static_cast<char>('*' + (i % 2));
    // Row 7 has 412.50312, shown as 412.5031; row 12 has 0, shown as 0; the rest 12.3456789, shown
    // as 12.34568.
    fitnesses.push_back(i == 7 ? 412.50312 : i == 12 ? 0.0 : 12.3456789);
  }
  writer_.WriteGenerationListing(7, symbols, fitnesses);
  std::istringstream lines(report_.str());
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  // The title, 30 rows and the empty line that ends the listing.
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
  // Gene length 13 splits the 39 symbols into three genes set apart by two spaces; the index is
  // not padded.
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
  // 12345678 prints as 1.23457e+007, wider than its field of 7 and not cut.
  experiment.cases.inputs = {1.0, -2.5, 0.5, 12345678.0};  // x of both cases, then y
  experiment.cases.targets = {1.5, 7.25};
  writer_.WriteReportHeader(experiment.cases, experiment::MakeSymbolSet(experiment),
                            experiment::ResolveRunParameters(experiment));
  // Gene length 9 is head 4 plus tail 5, chromosome 18 is two genes, maximum 20 is 10 times 2
  // cases.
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
  constexpr Case kCases[] = {
      {'+', "Linking function: addition"},       {'-', "Linking function: subtraction"},
      {'*', "Linking function: multiplication"}, {'/', "Linking function: division"},
      {'%', "Linking function: remainder"},      {'P', "Linking function: power"},
      {'&', "Linking function: logical and"},    {'|', "Linking function: logical or"},
      {'Y', "Linking function: exclusive or"},   {'D', "Linking function: not and"},
      {'W', "Linking function: not or"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.function);
    std::ostringstream report;
    std::ostringstream console;
    ReportWriter writer(report, console, "memory");
    genome::RunParameters params = test_support::DefaultParameters();
    params.linkingFunction = c.function;
    // An empty symbol set is enough, since only the linking line is checked.
    writer.WriteReportHeader(genome::DefaultCaseTable(), genome::SymbolSet{}, params);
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
  // With 100 chromosomes the last index 99 fits two wide; with 101 the index 100 needs three, and
  // every row pads to three.
  constexpr Case kCases[] = {{100, "+a-[ 0] = 1.5", "*b-[99] = 1.5"},
                             {101, "+a-[  0] = 1.5", "+a-[100] = 1.5"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.populationSize);
    std::ostringstream report;
    std::ostringstream console;
    ReportWriter writer(report, console, "memory");
    std::string symbols;
    // Two-symbol chromosomes alternate, so row 99 is "*b" and row 100 is "+a".
    for (int i = 0; i < c.populationSize; ++i) symbols += i % 2 == 0 ? "+a" : "*b";
    const std::vector<double> fitnesses(static_cast<std::size_t>(c.populationSize), 1.5);
    writer.WriteGenerationListing(3, symbols, fitnesses);
    std::istringstream lines(report.str());
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    ASSERT_EQ(all.size(), static_cast<std::size_t>(c.populationSize) + 2);
    EXPECT_EQ(all[1], c.firstRow);
    EXPECT_EQ(all[static_cast<std::size_t>(c.populationSize)], c.lastRow);
  }
  std::ostringstream report;
  std::ostringstream console;
  ReportWriter writer(report, console, "memory");
  const std::string best = "+aaaa*bbbbQxxxx";
  // Gene length 5 splits the 15 symbols into three genes.
  writer.WriteBestOfRun(100, best, 5, 20.0);
  EXPECT_EQ(report.str(), "Best of run: \n+aaaa  *bbbb  Qxxxx-[100] = 20\n");
}

TEST_F(ReportWriterTest, ExtinctionLineIsLatin1AndFollowedByAnEmptyLine) {
  writer_.WriteExtinctionLine();
  // Each escape is one byte; the literal is split after \xED because the following 'd' would
  // otherwise continue the hex escape.
  const std::string expected =
      "Popula\xE7\xE3o exclu\xED"
      "da!\n\n";
  EXPECT_EQ(report_.str(), expected);
  // 6 + 1 + 1 + 7 + 1 + 3 gives a first line of 19 bytes.
  EXPECT_EQ(report_.str().find('\n'), 19U);
}

// Accepts `capacity` bytes, then refuses every write, as a full disk does.
class FillingBuffer : public std::streambuf {
 public:
  explicit FillingBuffer(std::size_t capacity) : capacity_(capacity) {}
  std::string written;

 protected:
  // No put area is ever set, so each character arrives here; returning eof makes the ostream fail
  // the write and set badbit.
  int_type overflow(int_type character) override {
    if (written.size() >= capacity_) return traits_type::eof();
    written += traits_type::to_char_type(character);
    return character;
  }

 private:
  std::size_t capacity_;
};

TEST(ReportWriterFailureTest, AnnouncesTheFirstLostLineOnce) {
  // 20 bytes of the header fit, then every later write fails.
  FillingBuffer disk(20);
  std::ostream report(&disk);
  std::ostringstream console;
  ReportWriter writer(report, console, "full.txt");
  writer.WriteReportHeader(genome::DefaultCaseTable(), genome::SymbolSet{},
                           test_support::DefaultParameters());
  // This line is lost as well, yet the console message appears only once.
  writer.WriteExtinctionLine();
  EXPECT_TRUE(writer.lostOutput());
  EXPECT_EQ(console.str(), "Unable to write to full.txt.\n");
  // The default parameters write the same header as kHeader, so the disk keeps its first 20 bytes.
  EXPECT_EQ(disk.written, std::string(kHeader).substr(0, 20));
}

TEST(ReportWriterFailureTest, AStreamThatNeverOpenedDropsLinesSilently) {
  std::ostream report(nullptr);  // failed from the start, like a file that could not be opened
  std::ostringstream console;
  ReportWriter writer(report, console, "missing/run.txt");
  writer.WriteReportHeader(genome::DefaultCaseTable(), genome::SymbolSet{},
                           test_support::DefaultParameters());
  // A stream failed before any write counts as no lost output and draws no message.
  EXPECT_FALSE(writer.lostOutput());
  EXPECT_EQ(console.str(), "");
}

// Control bytes are escaped; everything else, UTF-8 included, stays as it is.
TEST(ConsoleNameTest, EscapesOnlyControlBytes) {
  struct Case {
    std::string name;
    std::string shown;
  };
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
}  // namespace gep::report
