/*
 * Tests LoadExperiment. It reads an optional TOML experiment file, applies key=value overrides in
 * order, and returns either an Experiment or a refusal whose text names the file or --set, then
 * the key, then the reason. ExperimentFileTest writes the file into a scratch directory, and its
 * Load fails the test with the refusal text when loading does not succeed. The checks cover
 * defaults bit for bit, overrides, functions given by name or by symbol, targets computed from
 * formulas at points, CSV cases read beside the file, and a long table of refusals with exact
 * messages.
 */
#include "experiment/experiment_file.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "experiment/digest.hpp"
#include "expression/evaluate.hpp"
#include "genome/fitness_case.hpp"
#include "genome/functions.hpp"
#include "support/refusal.hpp"
#include "support/report_files.hpp"

namespace gep::experiment {
namespace {

using test_support::ExpectRefusal;
using test_support::RefusalMatch;
using test_support::WriteFile;

// Compares doubles by their bit patterns, so a difference in the last bit, or between 0 and -0,
// shows up where == would hide it.
std::vector<std::uint64_t> Bits(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits;
  for (const double value : values) bits.push_back(std::bit_cast<std::uint64_t>(value));
  return bits;
}

class ExperimentFileTest : public test_support::ScratchDirectoryTest {
 protected:
  // On a refusal the test records a failure and carries on with a default Experiment, so later
  // expectations still report instead of the test dereferencing an empty Expected.
  Experiment Load(const std::string& text, std::vector<std::string> overrides = {}) {
    WriteFile(Path("experiment.toml"), text);
    const Expected<Experiment> loaded = LoadExperiment(Path("experiment.toml"), overrides);
    if (!loaded) ADD_FAILURE() << loaded.refusal().Text();
    return loaded ? *loaded : Experiment{};
  }
};

TEST_F(ExperimentFileTest, EveryDefaultStatedIsTheProgramsExperimentBitForBit) {
  // GEP_FIXTURE_DIR is the fixture directory given when the tests are built.
  const Experiment loaded =
      *LoadExperiment(std::filesystem::path(GEP_FIXTURE_DIR) / "every_default_experiment.toml", {});
  const genome::CaseTable program = genome::DefaultCaseTable();
  EXPECT_EQ(loaded.cases.terminals, "a");
  EXPECT_EQ(Bits(loaded.cases.inputs), Bits(program.inputs));
  EXPECT_EQ(Bits(loaded.cases.targets), Bits(program.targets));
  // CanonicalText covers every setting and case, so equal text means the file states the same
  // experiment.
  EXPECT_EQ(CanonicalText(loaded), CanonicalText(Experiment{}));
  // No file and no key: the program's own experiment as well.
  EXPECT_EQ(CanonicalText(*LoadExperiment(std::nullopt, {})), CanonicalText(Experiment{}));
}

TEST_F(ExperimentFileTest, SetOverridesTheFileAndALaterSetWins) {
  // Overrides apply after the file, from left to right, so mutation_rate goes 0.1, then 0.05, then
  // 0.07. A value may be TOML, such as a list or a quoted string, or bare text.
  const Experiment experiment =
      Load("mutation_rate = 0.1\npopulation_size = 50\nfunctions = \"+-\"\n",
           {"mutation_rate=0.05", "is_lengths=[1, 2]", "functions=+-*/Q", "mutation_rate=0.07",
            "linking_function=\"*\""});
  EXPECT_EQ(experiment.mutationRate, 0.07);
  EXPECT_EQ(experiment.isLengths, (std::vector<int>{1, 2}));
  EXPECT_EQ(experiment.functions, "+-*/Q");
  EXPECT_EQ(experiment.linkingFunction, '*');
  // No override names population_size, so the file's 50 stays.
  EXPECT_EQ(experiment.populationSize, 50);
  // Unstated, the roulette takes ten points per chromosome.
  EXPECT_EQ(experiment.roulettePoints, 500);
  // A stated roulette_points is kept. 51 is the smallest value allowed, one above the population
  // of 50.
  EXPECT_EQ(LoadExperiment(std::nullopt,
                           std::vector<std::string>{"roulette_points=51", "population_size=50"})
                ->roulettePoints,
            51);
  // Spaces around the key and the value, as a TOML line has them.
  const auto spaced = LoadExperiment(
      std::nullopt, std::vector<std::string>{"population_size = 40", " functions= +-*/Q "});
  ASSERT_TRUE(spaced) << spaced.refusal().Text();
  EXPECT_EQ(spaced->populationSize, 40);
  EXPECT_EQ(spaced->functions, "+-*/Q");
}

// Names give the same symbol string as symbols do, so the same experiment and digest.
TEST_F(ExperimentFileTest, FunctionsAndTheLinkingFunctionByName) {
  struct Case {
    std::string text;
    std::vector<std::string> overrides;
    std::string functions;
    char linking;
  };
  // Each case pairs its input with the symbol string it must give. A list of names, a
  // comma-separated string with spaces or without, a string of symbols, and a single name all
  // work.
  const Case kCases[] = {
      {"functions = [\"+\", \"*\", \"sin\", \"sq\"]\n", {}, "+*SR", '+'},
      {"functions = \"+*SR\"\n", {}, "+*SR", '+'},
      {"functions = \"sin, +,mod\"\nlinking_function = \"mod\"\n", {}, "S+%", '%'},
      {"", {"functions=+,*,sin,sq"}, "+*SR", '+'},
      {"", {"functions=logistic", "linking_function=*"}, "G", '*'},
      {"", {"functions=[\"min\", \"max\"]", "linking_function=max"}, "MX", 'X'},
      {"", {"functions=+-*/Q", "linking_function=pow"}, "+-*/Q", 'P'},
      {"", {"linking_function=+"}, "*+-/", '+'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text + " / " + (c.overrides.empty() ? "" : c.overrides.front()));
    const Experiment experiment = Load(c.text, c.overrides);
    EXPECT_EQ(experiment.functions, c.functions);
    EXPECT_EQ(experiment.linkingFunction, c.linking);
  }
  // The same functions given by name and by symbol give the same symbol string, so their digests
  // must match.
  Experiment symbols;
  symbols.functions = "+*SR";
  EXPECT_EQ(ExperimentDigest(Load("functions = [\"+\", \"*\", \"sin\", \"sq\"]\n")),
            ExperimentDigest(symbols));
}

TEST_F(ExperimentFileTest, UnknownOrRepeatedFunctionNamesAreRefused) {
  const std::string file = Path("experiment.toml");
  // Every refusal of an unknown name ends with this full list of names.
  const std::string names =
      " is not one of the function names +, -, *, /, sqrt, ln, floor, ceil, exp, mod, pow, sin, "
      "cos, tan, tanh, abs, sq, cube, cbrt, inv, neg, min, max, logistic, and, or, not, xor, nand, "
      "nor, if, mux";
  struct Case {
    std::string text;
    std::vector<std::string> overrides;
    std::string message;
  };
  // A string with no comma that is not a single name is read as symbols: "Sin" fails on 'i', since
  // 'S' is a symbol. An empty item between commas is refused as the name "".
  const Case kCases[] = {
      {"functions = [\"+\", \"sinx\"]\n", {}, file + ": functions: \"sinx\"" + names},
      {"functions = [\"S\"]\n", {}, file + ": functions: \"S\"" + names},  // a symbol, not a name
      {"functions = [\"sin\", \"sq\", \"sin\"]\n",
       {},
       file + ": functions: \"sin\" comes more than once"},
      {"functions = []\n", {}, file + ": functions: the function set is empty"},
      {"functions = [\"+\", 3]\n",
       {},
       file + ": functions: expected function names, not a whole number"},
      {"functions = 3\n", {}, file + ": functions: expected a string, not a whole number"},
      {"functions = \"sin,,cos\"\n", {}, file + ": functions: \"\"" + names},
      {"", {"functions=sin,cosine"}, "--set: functions: \"cosine\"" + names},
      {"", {"functions=sin,"}, "--set: functions: \"\"" + names},
      {"",
       {"functions=Sin"},
       "--set: functions: 'i' is not one of the functions "
       "\"+-*/QLFTE%PSCNHARKUI~MXG&|!YDWBZ\""},
      {"linking_function = \"sin\"\n",
       {},
       file + ": linking_function: \"sin\" is not one of the two-argument functions "
              "\"+-*/%PMX&|YDW\" (+, -, *, /, mod, pow, min, max, and, or, xor, nand, nor)"},
      {"",
       {"linking_function=minimum"},
       "--set: linking_function: \"minimum\" is not one of the two-argument functions "
       "\"+-*/%PMX&|YDW\" (+, -, *, /, mod, pow, min, max, and, or, xor, nand, nor)"},
      {"linking_function = \"if\"\n",
       {},
       file + ": linking_function: \"if\" is not one of the two-argument functions "
              "\"+-*/%PMX&|YDW\" (+, -, *, /, mod, pow, min, max, and, or, xor, nand, nor)"},
      {"",
       {"linking_function=!"},
       "--set: linking_function: \"!\" is not one of the two-argument functions "
       "\"+-*/%PMX&|YDW\" (+, -, *, /, mod, pow, min, max, and, or, xor, nand, nor)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text + " / " + (c.overrides.empty() ? "" : c.overrides.front()));
    WriteFile(file, c.text);
    // The same file is rewritten for each case, so no case sees an earlier one's text.
    ExpectRefusal(LoadExperiment(file, c.overrides), c.message);
  }
}

// A target's calls are the evaluator's own functions, bit for bit, and what the
// evaluator rejects is not a finite target.
TEST_F(ExperimentFileTest, TargetFormulasCallTheFunctionsByName) {
  // Where the C library's sin, tanh and cbrt differ from the evaluator's in the last bit.
  const std::vector<double> as = {12.5, 0.259, 0.007, 0.002};
  const std::vector<double> bs = {2.0, 0.25, 0.5, 3.0};
  const std::vector<double> cs = {-1.5, 8.0, 0.25, 6.0};
  // Argument lists indexed by arity.
  constexpr const char* kArguments[] = {"", "(a)", "(a, b)", "(a, b, c)"};
  for (const genome::FunctionRow& function : genome::kFunctions) {
    // Only rows whose name starts with a lowercase letter can be called in a formula, so rows
    // named by a symbol such as + are skipped.
    if (function.name[0] < 'a' || function.name[0] > 'z') continue;
    SCOPED_TRACE(function.name);
    const auto arity = static_cast<std::size_t>(function.arity);
    const std::string target = std::string(function.name) + kArguments[arity];
    // mod needs whole numbers and pow a base that takes any exponent.
    const bool whole = function.symbol == '%' || function.symbol == 'P';
    // Four points per function. x, y and z give its first, second and third arguments.
    const std::vector<double> x = whole ? std::vector<double>{7.0, -9.0, 5.0, 3.0} : as;
    const std::vector<double> y = whole ? std::vector<double>{2.0, 4.0, 3.0, 3.0} : bs;
    const std::vector<double> z = cs;
    std::string points;
    for (std::size_t k = 0; k < x.size(); ++k) {
      const double point[] = {x[k], y[k], z[k]};
      // A one-argument point is written as a bare number and a longer one as a list, which is the
      // shape points takes for one terminal or several.
      const std::string values = fmt::format("{}", fmt::join(std::span(point).first(arity), ", "));
      points += (k > 0 ? ", " : "") + (arity == 1 ? values : "[" + values + "]");
    }
    const Experiment experiment =
        Load(fmt::format("target = \"{}\"\npoints = [{}]\n", target, points));
    std::vector<double> expected(x.size());
    // The expected targets come from the evaluator itself at SSE2 width, with argument slots the
    // function does not use filled with x.
    ASSERT_TRUE(expression::ApplyAtEveryCase(expression::VectorWidth::kSse2, function.symbol, x,
                                             arity >= 2 ? y : x, arity == 3 ? z : x,
                                             genome::ComputeOverflowLimit(), expected));
    EXPECT_EQ(Bits(experiment.cases.targets), Bits(expected));
  }
  // The logical functions by hand: true from 0.5 up; if and mux pass on the
  // value they choose.
  const Experiment logical = Load(
      "target = \"mux(a, b, c) + 10*and(or(a, b), nand(b, c)) + "
      "100*if(xor(a, c), nor(a, b), not(b))\"\n"
      "points = [[0, 0.375, 0.25], [1, 0.5, 7], [0.5, 0, -3], [0.4, 0.25, 9]]\n");
  // Point 1 traced: a is below 0.5, so mux gives b, 0.375. The and term is 0. xor(0, 0) is false,
  // so if gives not(b), which is 1, times 100, for a total of 100.375.
  EXPECT_EQ(logical.cases.targets, (std::vector<double>{100.375, 7, 7, 100.25}));
  // Comparisons and a call's arguments are no assignment and no list.
  const Experiment compared = Load(
      "target = \"(a <= 1) + (a == 2) + (a != 3) + (a >= 3) + min(a, 2)\"\n"
      "points = [1, 2, 3]\n");
  // At a=2: (2<=1)=0, (2==2)=1, (2!=3)=1, (2>=3)=0 and min(2, 2)=2, which sum to 4.
  EXPECT_EQ(compared.cases.targets, (std::vector<double>{3, 4, 3}));
  const std::string file = Path("experiment.toml");
  WriteFile(file, "target = \"a + inv(a)\"\npoints = [1, 0]\n");
  // inv(0) at the second point gives a non-finite value, and points are numbered from 1.
  ExpectRefusal(LoadExperiment(file, {}), file + ": target: not a finite number at point 2");
  WriteFile(file, "target = \"sqrt(a) + mod(a, 2)\"\npoints = [4, 2.5]\n");
  // Point 2 refuses: a is 2.5, not a whole number, which mod needs.
  ExpectRefusal(LoadExperiment(file, {}), file + ": target: not a finite number at point 2");
}

TEST_F(ExperimentFileTest, CasesFromACsvBesideTheFileOrFromAFormulaOfSeveralTerminals) {
  std::filesystem::create_directory(Path("sub"));
  // Header cells are trimmed, CRLF line ends and blank lines are skipped, and +5 and 6e1 parse as
  // numbers. The path is read relative to the experiment file's directory.
  WriteFile(Path("sub/cases.csv"), "x, y ,z_target\r\n1,2,3\r\n\r\n-4.5,+5,6e1\r\n\n");
  WriteFile(Path("sub/experiment.toml"), "cases = \"cases.csv\"\n");
  const Experiment fromCsv = *LoadExperiment(Path("sub/experiment.toml"), {});
  EXPECT_EQ(fromCsv.cases.terminals, "xy");
  EXPECT_EQ(fromCsv.cases.inputs, (std::vector<double>{1, -4.5, 2, 5}));
  EXPECT_EQ(fromCsv.cases.targets, (std::vector<double>{3, 60}));

  // Terminals come from the formula's letters in the order a, b, c, with each point's values in
  // that order. Point 2: 0.5 * -2 - 4.5 = -5.5.
  const Experiment fromFormula = Load("target = \"b*c-a\"\npoints = [[1, 2, 3], [4.5, 0.5, -2]]\n");
  EXPECT_EQ(fromFormula.cases.terminals, "abc");
  EXPECT_EQ(fromFormula.cases.inputs, (std::vector<double>{1, 4.5, 2, 0.5, 3, -2}));
  EXPECT_EQ(fromFormula.cases.targets, (std::vector<double>{5, -5.5}));

  // Named variables come in the order of their names, as the points give them.
  const Experiment named =
      Load("target = \"volume*pressure + pressure\"\npoints = [[2, 3], [0.5, -1]]\n");
  // pressure sorts before volume, so pressure is a and volume is b. At [2, 3], 3*2 + 2 = 8.
  EXPECT_EQ(named.cases.terminals, "ab");
  EXPECT_EQ(named.cases.names, (std::vector<std::string>{"pressure", "volume"}));
  EXPECT_EQ(named.cases.inputs, (std::vector<double>{2, 0.5, 3, -1}));
  EXPECT_EQ(named.cases.targets, (std::vector<double>{8, 0}));
}

TEST_F(ExperimentFileTest, BadExperimentsAreRefusedNamingTheSourceTheKeyAndTheReason) {
  // Small CSV files, one for each case refusal and fitness check in the table below.
  WriteFile(Path("empty.csv"), "a,y\n\n");
  WriteFile(Path("ragged.csv"), "a,b,y\n1,2,3\n4,5\n");
  WriteFile(Path("text.csv"), "a,y\n1,two\n");
  WriteFile(Path("digit.csv"), "1x,y\n1,2\n");
  WriteFile(Path("clash.csv"), "a,sqrt,y\n1,2,3\n");
  WriteFile(Path("twice.csv"), "a,a,y\n1,2,3\n");
  WriteFile(Path("target.csv"), "y\n1\n");
  WriteFile(Path("classes.csv"), "a,y\n0,0\n1,1\n2,0.5\n");
  WriteFile(Path("ones.csv"), "a,y\n0,1\n1,1\n");
  const std::string file = Path("experiment.toml");
  struct Case {
    std::string text;
    std::vector<std::string> overrides;
    std::string message;
    // kWhole compares the whole message. kBeginning compares only its start, for messages whose
    // tail comes from the TOML reader or the formula parser.
    RefusalMatch match = RefusalMatch::kWhole;
  };
  // Each message starts with the source (the file path or --set), then the key. A CSV error adds
  // the CSV path and its line. Limits are checked against derived totals: 30000000 chromosomes of
  // 39 symbols make 1170000000 positions, above 1073741823. An unstated roulette_points is 10
  // times population_size, so 200000000 makes 2000000000. head_length 2 is refused through the
  // default is_lengths, whose 3 is longer than the head.
  const Case kCases[] = {
      {"mutation_rte = 0.1\n", {}, file + ": mutation_rte: unknown key"},
      {"", {"colour=1"}, "--set: colour: unknown key"},
      {"", {"mutation_rate"}, "--set: mutation_rate: expected key=value"},
      {"population_size = \"30\"\n",
       {},
       file + ": population_size: expected a whole number, not a string"},
      {"generations = 2.5\n",
       {},
       file + ": generations: expected a whole number, not a number with a fraction"},
      {"precision = \"x\"\n", {}, file + ": precision: expected a number, not a string"},
      {"mutation_rate = 1.5\n", {}, file + ": mutation_rate: 1.5 is not from 0 to 1"},
      {"", {"is_rate=-0.1"}, "--set: is_rate: -0.1 is not from 0 to 1"},
      {"ris_rate = nan\n", {}, file + ": ris_rate: expected a finite number"},
      {"head_length = 0\n", {}, file + ": head_length: 0 is not from 1 to 2147483647"},
      {"head_length = 2\n", {}, file + ": is_lengths: length 3 is longer than the head (2)"},
      {"ris_lengths = [1, 7]\n", {}, file + ": ris_lengths: length 7 is longer than the head (6)"},
      {"is_lengths = [0]\n", {}, file + ": is_lengths: length 0 is below 1"},
      {"is_lengths = []\n", {}, file + ": is_lengths: the list of lengths is empty"},
      {"functions = \"+-x\"\n",
       {},
       file + ": functions: 'x' is not one of the functions "
              "\"+-*/QLFTE%PSCNHARKUI~MXG&|!YDWBZ\""},
      {"functions = \"\"\n", {}, file + ": functions: the function set is empty"},
      {"functions = \"+-+\"\n", {}, file + ": functions: '+' comes more than once"},
      {"linking_function = \"Q\"\n",
       {},
       file + ": linking_function: \"Q\" is not one of the two-argument functions "
              "\"+-*/%PMX&|YDW\" (+, -, *, /, mod, pow, min, max, and, or, xor, nand, nor)"},
      {"population_size = 0\n", {}, file + ": population_size: 0 is not from 1 to 2147483647"},
      {"generations = -1\n", {}, file + ": generations: -1 is not from 1 to 2147483647"},
      {"genes = 0\n", {}, file + ": genes: 0 is not from 1 to 2147483647"},
      {"roulette_points = 0\n", {}, file + ": roulette_points: 0 is not from 1 to 2147483647"},
      {"selection_range = 0\n", {}, file + ": selection_range: 0 is not above 0"},
      {"precision = -0.5\n", {}, file + ": precision: -0.5 is below 0"},
      {"cache_mib = -1\n", {}, file + ": cache_mib: -1 is not from 0 to 2147483647"},
      {"", {"cache_mib=4294967296"}, "--set: cache_mib: 4294967296 is not from 0 to 2147483647"},
      {"cache_mib = 1e12\n",
       {},
       file + ": cache_mib: expected a whole number, not a number with a fraction"},
      {"cache_mib = 0.5\n",
       {},
       file + ": cache_mib: expected a whole number, not a number with a fraction"},
      {"", {"cache_mib=\"256\""}, "--set: cache_mib: expected a whole number, not a string"},
      {"population_size = 30000000\n",
       {},
       file + ": population_size: 30000000 chromosomes of 39 symbols make 1170000000 positions, "
              "more than 1073741823"},
      {"population_size = 200000000\nfunctions = \"Q\"\ngenes = 1\nhead_length = 1\n"
       "is_lengths = [1]\nris_lengths = [1]\n",
       {},
       file + ": roulette_points: 10 x population_size is 2000000000, more than 1073741823"},
      {"roulette_points = 1073741824\n",
       {},
       file + ": roulette_points: 1073741824 is more than 1073741823"},
      // Fewer points than slices used to leave the wheel empty and the run spinning for ever.
      {"roulette_points = 20\n",
       {},
       file + ": roulette_points: 20 is not above population_size 30: the wheel needs more "
              "points than it has slices"},
      {"",
       {"population_size=40", "roulette_points=40"},
       "--set: roulette_points: 40 is not above population_size 40: the wheel needs more points "
       "than it has slices"},
      // A maximum fitness the wheel cannot multiply used to hang the run.
      {"selection_range = 1e306\n",
       {},
       file + ": selection_range: 1e+306 makes the maximum fitness 1e+307, which times the 300 "
              "roulette points passes 1e+300"},
      {"cases = \"empty.csv\"\n",
       {},
       file + ": cases: " + Path("empty.csv") + ": no rows of cases"},
      {"cases = \"ragged.csv\"\n",
       {},
       file + ": cases: " + Path("ragged.csv") + " line 3: 2 cells where the header has 3"},
      {"cases = \"text.csv\"\n",
       {},
       file + ": cases: " + Path("text.csv") + " line 2: \"two\" is not a finite number"},
      {"cases = \"digit.csv\"\n",
       {},
       file + ": cases: " + Path("digit.csv") +
           " line 1: column 1: \"1x\" is not a name: a letter or _, then letters, digits or _"},
      {"cases = \"clash.csv\"\n",
       {},
       file + ": cases: " + Path("clash.csv") + " line 1: column 2: \"sqrt\" is a function's name"},
      {"cases = \"twice.csv\"\n",
       {},
       file + ": cases: " + Path("twice.csv") + " line 1: column \"a\" comes more than once"},
      {"cases = \"target.csv\"\n",
       {},
       file + ": cases: " + Path("target.csv") +
           " line 1: expected input columns and a target column"},
      {"cases = \"missing.csv\"\n",
       {},
       file + ": cases: " + Path("missing.csv") + " cannot be read: No such file or directory"},
      {"cases = \"empty.csv\"\ntarget = \"a\"\npoints = [1]\n",
       {},
       file + ": cases: give either cases or target with points, not both"},
      {"target = \"a+sq\"\npoints = [1, 2]\n",
       {},
       file + ": target: unknown name: \"sq\" is a function's name"},
      {"target = \"a+sin(\"\npoints = [1]\n", {}, file + ": target: ", RefusalMatch::kBeginning},
      {"target = \"a\"\n", {}, file + ": target: a target needs its points"},
      // muParser would take these as an assignment and a list, and compute another target.
      {"target = \"a=5\"\npoints = [1]\n",
       {},
       file + ": target: a target is an expression, not an assignment with '='"},
      {"target = \"a += 5\"\npoints = [1]\n",
       {},
       file + ": target: a target is an expression, not an assignment with '='"},
      {"target = \"a,a+1\"\npoints = [1]\n",
       {},
       file + ": target: a target is one expression, not a list separated by ','"},
      {"target = \"1e99999*a\"\npoints = [1]\n",
       {},
       file + ": target: 1e99999 is out of the range of a double"},
      // The reader itself would name a line further on.
      {"mutation_rate = 0.1\n# caf\xE9 au lait\nprecision = 0.5\n",
       {},
       file + ": line 2, column 6: byte 0xE9 is not UTF-8"},
      {"functions = \"+-\"\n\n\nlinking_function = \"\xC0\xAB\"\n",
       {},
       file + ": line 4, column 21: byte 0xC0 is not UTF-8"},
      {"points = [1]\n", {}, file + ": points: points need a target"},
      {"target = \"a*b\"\npoints = [1, 2]\n",
       {},
       file + ": points: point 1 is not 2 numbers, one per terminal"},
      {"target = \"a*b\"\npoints = [[1, 2], [3]]\n",
       {},
       file + ": points: point 2 is not 2 numbers, one per terminal"},
      {"target = \"a\"\npoints = [[1], \"x\"]\n",
       {},
       file + ": points: point 2 is not 1 number, one per terminal"},
      {"target = \"1/a\"\npoints = [0]\n", {}, file + ": target: not a finite number at point 1"},
      {"constants = 2\nconstant_kind = \"integer\"\nconstant_range = [0.25, 0.75]\n",
       {},
       file + ": constant_range: [0.25, 0.75] holds no whole number"},
      {"constants = 2\nconstant_kind = \"integer\"\n",
       {"constant_optimization=levenberg-marquardt"},
       "--set: constant_optimization: \"levenberg-marquardt\" tunes real constants, not integer "
       "ones"},
      {"constant_kind = \"integer\"\nconstant_range = [-1e10, 1e10]\n",
       {},
       file + ": constant_range: [-10000000000, 10000000000] holds more than 1073741824 whole "
              "numbers"},
      {"population_size = 10000000\ngenes = 30\nconstants = 10\nfunctions = \"Q\"\n"
       "head_length = 1\nconstant_domain_length = 1\nis_lengths = [1]\nris_lengths = [1]\n",
       {},
       file + ": constants: 10000000 chromosomes of 30 genes of 10 make 3000000000 constants, "
              "more than 1073741823"},
      {"fitness = \"rms\"\n",
       {},
       file + ": fitness: \"rms\" is not one of "
              "absolute,relative,rmse,mse,mae,r2,hits,accuracy,sensitivity,logical"},
      {"threshold = inf\n", {}, file + ": threshold: expected a finite number"},
      {"fitness = \"accuracy\"\ncases = \"classes.csv\"\n",
       {},
       file + ": cases: case 3 has target 0.5, not 0 or 1: fitness \"accuracy\" sorts cases into "
              "classes 0 and 1"},
      {"fitness = \"logical\"\ntarget = \"a+1\"\npoints = [0, 3]\n",
       {},
       file + ": cases: case 2 has target 4, not 0 or 1: fitness \"logical\" sorts cases into "
              "classes 0 and 1"},
      {"cases = \"ones.csv\"\n",
       {"fitness=sensitivity"},
       file + ": cases: every case has target 1: fitness \"sensitivity\" needs cases of both "
              "classes"},
      {"weight_column = \"w\"\n",
       {},
       file + ": weight_column: fitness \"absolute\" takes no weights; weights need fitness "
              "rmse, mse, mae or r2"},
      {"weight_column = \"w\"\nfitness = \"rmse\"\n",
       {"fitness=accuracy"},
       file + ": weight_column: fitness \"accuracy\" takes no weights; weights need fitness "
              "rmse, mse, mae or r2"},
      {"population_size = \n", {}, file + ": line 1, column 19: ", RefusalMatch::kBeginning},
      {"", {"is_lengths=[1,"}, "--set: is_lengths: line 1, column ", RefusalMatch::kBeginning},
      {"", {"genes=1\ngenerations=2"}, "--set: genes: ", RefusalMatch::kBeginning},
  };
  // The first override is enough to tell the cases apart in a failure trace.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text + " / " + (c.overrides.empty() ? "" : c.overrides.front()));
    WriteFile(file, c.text);
    ExpectRefusal(LoadExperiment(file, c.overrides), c.message, c.match);
  }
  // The experiment file itself, and a file with no name.
  ExpectRefusal(LoadExperiment(Path("none.toml"), {}),
                Path("none.toml") + ": cannot be read: No such file or directory");
  // An empty path gets the same read refusal, with nothing before the colon.
  ExpectRefusal(LoadExperiment(std::filesystem::path(), {}),
                ": cannot be read: No such file or directory");
}

}  // namespace
}  // namespace gep::experiment
