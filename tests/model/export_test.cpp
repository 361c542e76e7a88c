/*
 * Checks that a model exported as C, Python, sympy or LaTeX computes or writes what the program
 * itself computes. Random first populations of several experiments are built and each chromosome
 * is exported. The C files are compiled with one generated driver and run; the Python files are
 * loaded with runpy and called with numpy arrays and then with plain floats. Their hexfloat output
 * is read back per model and pass, and compared case by case with the program scoring each case on
 * its own. Exact function sets must match bit for bit, and library-computed ones must fall within
 * the formula's size in ulps. Tests skip when cc, python3, numpy or sympy is missing.
 */
#include "model/export.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/resolve.hpp"
#include "genome/functions.hpp"
#include "genome/initial_population.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"
#include "genome/symbol_text.hpp"
#include "model/model.hpp"
#include "random/generator.hpp"
#include "study/formula.hpp"
#include "study/score.hpp"

namespace gep::model {
namespace {

// --- Models to export ---

// Columns named as stated, `rows` cases of inputs drawn from `values` (and
// targets of 0, which exporting never reads).
genome::CaseTable Cases(const std::vector<std::string>& columns, int rows,
                        const std::vector<double>& values, std::mt19937_64& rng) {
  // The terminal letters and the display names come from one naming of the columns, so they line
  // up column for column.
  const std::optional<genome::NamedTerminals> named = genome::NameTerminals(columns);
  genome::CaseTable cases;
  cases.terminals = named->terminals;
  cases.names = named->names;
  // Draws an index into `values` uniformly, so `values` must hold at least one element.
  std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
  // One draw per column per row: 2 columns and 24 rows give 48 inputs, which `Input(terminal,
  // row)` reads back later.
  for (std::size_t i = 0; i < columns.size() * static_cast<std::size_t>(rows); ++i) {
    cases.inputs.push_back(values[pick(rng)]);
  }
  // One target per row, all zero.
  cases.targets.assign(static_cast<std::size_t>(rows), 0.0);
  return cases;
}

// Builds a model around a given chromosome and its constants, with a fixed seed and digest.
Model ModelOf(const experiment::Experiment& experiment, std::string chromosome,
              std::vector<double> constants) {
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  Model model;
  model.seed = 7;
  model.digest = "00112233445566ff";
  model.experiment = experiment;
  model.chromosome = std::move(chromosome);
  model.constants = std::move(constants);
  // The formula is derived from the chromosome using the resolved gene length, domain length and
  // constant count, so it must be rebuilt whenever the chromosome, constants or experiment change.
  model.formula = study::ChromosomeFormula(
      model.chromosome, params.geneLength, experiment.linkingFunction, experiment.cases.Names(),
      {params.domainLength, params.constantCount, model.constants});
  return model;
}

// Every chromosome of a random first population of `experiment`.
std::vector<Model> RandomModels(const experiment::Experiment& experiment, std::uint32_t seed) {
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  random::GeneratorState state(seed);
  random::RandomSource rng(state);
  // The population is generated into buffers for all chromosomes at once; `symbols` holds one
  // character per code and is cut into chromosomes below.
  std::vector<std::int32_t> codes(static_cast<std::size_t>(params.populationCodeCount()));
  std::string symbols(codes.size(), '#');
  // Constants per chromosome are genes times constants per gene; for example, 3 genes with 3
  // constants each give 9.
  const auto perChromosome = static_cast<std::size_t>(params.geneCount * params.constantCount);
  std::vector<double> constants(static_cast<std::size_t>(params.populationSize) * perChromosome);
  genome::GenerateInitialPopulation(rng, params, experiment::MakeSymbolSet(experiment), codes,
                                    symbols, constants);
  std::vector<Model> models;
  const auto length = static_cast<std::size_t>(params.chromosomeLength);
  for (std::size_t i = 0; i < static_cast<std::size_t>(params.populationSize); ++i) {
    // Chromosome i is characters [i·length, (i+1)·length) and constants [i·perChromosome,
    // (i+1)·perChromosome). With a population of 6, each experiment yields 6 models.
    models.push_back(
        ModelOf(experiment, symbols.substr(i * length, length),
                std::vector<double>(
                    constants.begin() + static_cast<std::ptrdiff_t>(i * perChromosome),
                    constants.begin() + static_cast<std::ptrdiff_t>((i + 1) * perChromosome))));
  }
  return models;
}

// One experiment's settings: its function letters, linking function, head length, gene count,
// constants per gene and column names.
struct ExperimentCase {
  std::string functions;
  char linkingFunction;
  int headLength;
  int genes;
  int constants;
  std::vector<std::string> columns;
};

// Random experiments of `functions`' cases and the first population of each.
std::vector<Model> ModelsOf(const std::vector<ExperimentCase>& cases,
                            const std::vector<double>& values, std::uint32_t seed) {
  // A single generator draws every input and every population seed, so `seed` alone fixes the
  // whole set of models.
  std::mt19937_64 rng(seed);
  std::vector<Model> models;
  for (const ExperimentCase& c : cases) {
    experiment::Experiment experiment;
    experiment.functions = c.functions;
    experiment.linkingFunction = c.linkingFunction;
    experiment.headLength = c.headLength;
    experiment.genes = c.genes;
    experiment.constants = c.constants;
    // The population of 6 and the 24 rows keep the exported files and the driver small.
    experiment.constantRange = {-4.0, 4.0};
    experiment.populationSize = 6;
    experiment.roulettePoints = 60;
    experiment.cases = Cases(c.columns, 24, values, rng);
    // The population seed is drawn after this experiment's inputs, so adding a case changes the
    // seeds of the cases after it.
    for (Model& model : RandomModels(experiment, static_cast<std::uint32_t>(rng()))) {
      models.push_back(std::move(model));
    }
  }
  return models;
}

// The value the program gives at each case, one case at a time: NaN where
// the chromosome is not viable at that case.
std::vector<double> ProgramValues(const Model& model) {
  // Each case is scored alone: a one-row copy of the experiment is used, so a rejection at one
  // case leaves the other cases' values untouched.
  const genome::CaseTable& cases = model.experiment.cases;
  std::vector<double> values;
  for (int row = 0; row < cases.caseCount(); ++row) {
    experiment::Experiment one = model.experiment;
    one.cases.inputs.clear();
    for (int terminal = 0; terminal < cases.terminalCount(); ++terminal) {
      // The row's inputs are pushed terminal by terminal, which is the one-row layout `Input`
      // expects.
      one.cases.inputs.push_back(cases.Input(terminal, row));
    }
    one.cases.targets = {0.0};
    const study::ChromosomeScore score =
        study::ScoreChromosome(model.chromosome, one, model.constants);
    // `linkedValues[0]` is the linked value of the only case.
    values.push_back(score.viable ? score.linkedValues[0]
                                  : std::numeric_limits<double>::quiet_NaN());
  }
  return values;
}

// The symbols the model's trees read, and one for each linking step.
int FormulaSize(const Model& model) {
  // The result is the ulp tolerance used by `Within`. It counts one per gene plus the symbols each
  // gene reads; for example, 3 genes reading 5, 1 and 3 symbols give 3 + 9 = 12.
  const genome::RunParameters params = experiment::ResolveRunParameters(model.experiment);
  int size = params.geneCount;
  for (int gene = 0; gene < params.geneCount; ++gene) {
    const auto length = static_cast<std::size_t>(params.geneLength);
    size += static_cast<int>(
        study::ReadGene(std::string_view(model.chromosome)
                            .substr(static_cast<std::size_t>(gene) * length, length))
            .size());
  }
  return size;
}

// --- Running the exported code ---

std::string HexText(double value) {
  // Hexfloat text round-trips a double exactly, so it serves as C literals, as input to Python's
  // `float.fromhex`, and for comparing bits.
  std::ostringstream text;
  text << std::hexfloat << value;
  return text.str();
}

// `std::system` returns 0 only when the shell command exits with status 0.
bool Succeeds(const std::string& command) { return std::system(command.c_str()) == 0; }

// An interpreter that imports `module`: the one on the path first, then the system's.
std::optional<std::string> PythonWith(const std::string& module) {
  // The import check discards its output; the first interpreter that can import the module is
  // returned.
  for (const std::string candidate : {"python3", "/usr/bin/python3"}) {
    if (Succeeds(candidate + " -c 'import " + module + "' > /dev/null 2>&1")) return candidate;
  }
  return std::nullopt;
}

class ExportRunTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the process id and the test name, so parallel runs and different
    // tests never share files.
    folder_ = std::filesystem::temp_directory_path() /
              ("gep-export-test-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The file is flushed and closed when the temporary stream dies at the end of the statement, so
  // it is complete before any command reads it.
  std::filesystem::path File(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path) << text;
    return path;
  }

  // Each model's value at each of its cases, as the exported C computes it:
  // every model compiled with -Wall -Wextra -Werror, its function renamed.
  std::vector<std::vector<double>> RunC(const std::vector<Model>& models) const {
    // The driver declares each `model_m`, holds its inputs in a table `rows_m`, and prints each
    // case with `%a`. Defining `model` as `model_m` before each export gives every function a
    // distinct name at link time.
    std::string driver = "#include <stdio.h>\n";
    std::string calls;
    std::string sources;
    for (std::size_t m = 0; m < models.size(); ++m) {
      const std::string name = "model_" + std::to_string(m);
      const genome::CaseTable& cases = models[m].experiment.cases;
      sources += " " + File(name + ".c",
                            "#define model " + name + "\n" + ExportModel(models[m], Language::kC))
                           .string();
      std::string parameters;
      std::string arguments;
      for (int t = 0; t < cases.terminalCount(); ++t) {
        // One `double` parameter per terminal, in terminal order; the matching arguments read
        // `rows_m[k][t]`.
        parameters += std::string(t > 0 ? ", " : "") + "double";
        arguments += std::string(t > 0 ? ", " : "") + "rows_" + std::to_string(m) + "[k][" +
                     std::to_string(t) + "]";
      }
      driver += "double " + name + "(" + parameters + ");\n";
      // This emits, for example, `rows_0[][2] = {{...}, ...};` with one braced row per case.
      driver += "static const double rows_" + std::to_string(m) + "[][" +
                std::to_string(cases.terminalCount()) + "] = {";
      for (int k = 0; k < cases.caseCount(); ++k) {
        driver += "{";
        for (int t = 0; t < cases.terminalCount(); ++t) {
          driver += (t > 0 ? ", " : "") + HexText(cases.Input(t, k));
        }
        driver += "},";
      }
      driver += "};\n";
      calls += "  for (int k = 0; k < " + std::to_string(cases.caseCount()) +
               "; ++k) printf(\"%a\\n\", " + name + "(" + arguments + "));\n";
    }
    driver += "int main(void) {\n" + calls + "  return 0;\n}\n";
    const std::filesystem::path program = folder_ / "models";
    const std::filesystem::path output = folder_ / "c.out";
    // `-ffp-contract=off` stops multiplies and adds from fusing, so each operation rounds as in
    // the program. `&&` runs the program only if compilation succeeded.
    const std::string command =
        "cc -std=c99 -Wall -Wextra -Werror -pedantic -ffp-contract=off -o " + program.string() +
        " " + File("driver.c", driver).string() + sources + " -lm && " + program.string() + " > " +
        output.string();
    EXPECT_TRUE(Succeeds(command)) << command;
    // The C driver prints each model's cases once.
    return ReadValues(output, models, 1);
  }

  // The same from the exported Python: each model called once with arrays of
  // all its cases, then once per case with numbers.
  std::vector<std::vector<double>> RunPython(const std::string& python,
                                             const std::vector<Model>& models) const {
    // For each model, the script loads `model` from its file, builds one numpy array per terminal,
    // prints every element of the vectorized result, and then prints one scalar call per case.
    std::string script = "import runpy\nimport numpy as np\n";
    for (std::size_t m = 0; m < models.size(); ++m) {
      const genome::CaseTable& cases = models[m].experiment.cases;
      const std::filesystem::path source =
          File("model_" + std::to_string(m) + ".py", ExportModel(models[m], Language::kPython));
      script += "model = runpy.run_path('" + source.string() + "')['model']\ncolumns = [";
      for (int t = 0; t < cases.terminalCount(); ++t) {
        script += "np.array([";
        for (int k = 0; k < cases.caseCount(); ++k) {
          script += "float.fromhex('" + HexText(cases.Input(t, k)) + "'), ";
        }
        script += "]), ";
      }
      // `float(value).hex()` prints exact bits, and NaN prints as `nan`, which `strtod` reads
      // back.
      script += "]\nfor value in model(*columns):\n    print(float(value).hex())\n";
      script += "for k in range(" + std::to_string(cases.caseCount()) +
                "):\n    print(float(model(*[float(c[k]) for c in columns])).hex())\n";
    }
    const std::filesystem::path output = folder_ / "python.out";
    const std::string command =
        python + " " + File("driver.py", script).string() + " > " + output.string();
    EXPECT_TRUE(Succeeds(command)) << command;
    // Two passes per model: the array call, then the per-case calls.
    return ReadValues(output, models, 2);
  }

  // `passes` runs of each model's cases, one value a line.
  static std::vector<std::vector<double>> ReadValues(const std::filesystem::path& output,
                                                     const std::vector<Model>& models, int passes) {
    // Lines are taken in order per model, per pass, one line per case. Reading stops at end of
    // file, so short output gives short lists that the size check in `ExpectAgreement` catches.
    std::ifstream in(output);
    std::vector<std::vector<double>> values;
    std::string line;
    for (const Model& model : models) {
      for (int pass = 0; pass < passes; ++pass) {
        values.emplace_back();
        for (int k = 0; k < model.experiment.cases.caseCount() && std::getline(in, line); ++k) {
          // `strtod` reads both hexfloat text and `nan`.
          values.back().push_back(std::strtod(line.c_str(), nullptr));
        }
      }
    }
    return values;
  }

  std::filesystem::path folder_;
};

// Bit for bit, NaN for NaN.
bool SameBits(double x, double y) {
  // Any NaN matches any NaN. Otherwise hexfloat text must match exactly, which also tells 0.0
  // (`0x0p+0`) from -0.0 (`-0x0p+0`).
  return std::isnan(x) ? std::isnan(y) : HexText(x) == HexText(y) && !std::isnan(y);
}

// Within `ulps` units in the last place of the larger, or both NaN.
bool Within(double x, double y, int ulps) {
  // A NaN agrees only with another NaN.
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  if (x == y) return true;
  const double larger = std::max(std::fabs(x), std::fabs(y));
  // The ulp is the gap above the larger magnitude: for 1.0 it is 2^-52, so 4 ulps allows a
  // difference of 2^-50.
  const double ulp = std::nextafter(larger, std::numeric_limits<double>::infinity()) - larger;
  return std::fabs(x - y) <= ulps * ulp;
}

// Compares what the code computed with the program, case by case;
// `exported` holds `passes` lists of each model.
void ExpectAgreement(const std::vector<Model>& models,
                     const std::vector<std::vector<double>>& exported, int passes, bool exact) {
  // `exported` holds `passes` lists per model; list m·passes + pass is model m's pass.
  ASSERT_EQ(exported.size(), models.size() * static_cast<std::size_t>(passes));
  for (std::size_t m = 0; m < models.size(); ++m) {
    // On failure, the model's formula is reported with each mismatch.
    SCOPED_TRACE(models[m].formula);
    const std::vector<double> expected = ProgramValues(models[m]);
    for (int pass = 0; pass < passes; ++pass) {
      const std::vector<double>& values =
          exported[m * static_cast<std::size_t>(passes) + static_cast<std::size_t>(pass)];
      ASSERT_EQ(values.size(), expected.size());
      for (std::size_t k = 0; k < expected.size(); ++k) {
        // Exact runs compare bits; library runs allow as many ulps as the formula has symbols and
        // linking steps.
        const bool agree = exact ? SameBits(values[k], expected[k])
                                 : Within(values[k], expected[k], FormulaSize(models[m]));
        EXPECT_TRUE(agree) << "case " << k << ": exported " << HexText(values[k]) << ", program "
                           << HexText(expected[k]);
      }
    }
  }
}

// Inputs that reach every rejection: zero of both signs, negatives, whole
// numbers for the remainder, values whose products overflow, and tiny ones.
const std::vector<double> kHostileInputs = {0.0, -0.0, 1.0,   -1.0,   2.0,    -3.0,
                                            0.5, 7.0,  -2.25, 1e200,  -1e200, 1e-300,
                                            3e9, 1.75, 0.1,   -0.375, 5.0,    -8.0};

// The exact functions: the program's own operations, and the C library's
// that the program calls (exp, ln, pow only in C: numpy has its own).
std::vector<ExperimentCase> ExactCases(bool libraryFunctions) {
  // The extra letters are added only when `libraryFunctions` is true, which the C test passes and
  // the Python test does not. The column names include words that C, Python or the exported file
  // reserve, plus underscore-led names, to exercise escaping.
  const std::string logarithms = libraryFunctions ? "ELP" : "";
  return {
      {"+-*/", '+', 4, 3, 0, {"a"}},
      {"+-*/", '*', 3, 2, 0, {"x", "y"}},
      {"+-*/", '+', 3, 3, 3, {"volume", "pressure"}},
      {"+-*/Q" + logarithms, '/', 3, 2, 2, {"a", "b"}},
      {"Q/-IFT" + logarithms, '-', 3, 2, 0, {"temperature"}},
      {"%+*/A~", '%', 3, 2, 2, {"x", "p_0"}},
      {"MX*+RK" + logarithms, 'M', 3, 3, 1, {"lambda", "double", "model", "np"}},
      {"/-" + std::string(libraryFunctions ? "P" : ""),
       libraryFunctions ? 'P' : 'X',
       2,
       3,
       2,
       {"_x", "gep_gene0"}},
  };
}

// The seed fixes which chromosomes and inputs are checked.
TEST_F(ExportRunTest, CAgreesWithTheRunBitForBit) {
  if (!Succeeds("command -v cc > /dev/null 2>&1")) GTEST_SKIP() << "no C compiler (cc)";
  const std::vector<Model> models = ModelsOf(ExactCases(true), kHostileInputs, 12345);
  ExpectAgreement(models, RunC(models), 1, true);
}

// Python runs both the array and the scalar call, so the expected values are checked twice per
// case.
TEST_F(ExportRunTest, PythonAgreesWithTheRunBitForBit) {
  const std::optional<std::string> python = PythonWith("numpy");
  if (!python) GTEST_SKIP() << "no python3 with numpy";
  const std::vector<Model> models = ModelsOf(ExactCases(false), kHostileInputs, 23456);
  ExpectAgreement(models, RunPython(*python, models), 2, true);
}

// Values that stay positive through sums and products, so that no
// cancellation magnifies the libraries' last-bit differences.
const std::vector<double> kPositiveInputs = {0.1, 0.125, 0.2, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55};

// Six experiments, one per letter of "SCNHUG", each with `+` and `*`, head 2, 3 genes, no
// constants and two columns.
std::vector<ExperimentCase> LibraryCases() {
  std::vector<ExperimentCase> cases;
  for (const char function : std::string("SCNHUG")) {
    cases.push_back({std::string("+*") + function, '+', 2, 3, 0, {"x", "y"}});
  }
  return cases;
}

TEST_F(ExportRunTest, CAgreesWithinUlpsWhereAnotherLibraryComputes) {
  if (!Succeeds("command -v cc > /dev/null 2>&1")) GTEST_SKIP() << "no C compiler (cc)";
  const std::vector<Model> models = ModelsOf(LibraryCases(), kPositiveInputs, 34567);
  ExpectAgreement(models, RunC(models), 1, false);
}

TEST_F(ExportRunTest, PythonAgreesWithinUlpsWhereAnotherLibraryComputes) {
  const std::optional<std::string> python = PythonWith("numpy");
  if (!python) GTEST_SKIP() << "no python3 with numpy";
  std::vector<ExperimentCase> cases = LibraryCases();
  // Python adds the letters left out of its exact test, since numpy computes these itself.
  cases.push_back({"+*EL", '+', 2, 3, 0, {"x", "y"}});
  cases.push_back({"+*P", '*', 2, 2, 0, {"x", "y"}});
  const std::vector<Model> models = ModelsOf(cases, kPositiveInputs, 45678);
  ExpectAgreement(models, RunPython(*python, models), 2, false);
}

// --- The formula languages ---

experiment::Experiment ExperimentOf(std::string functions, char link, int headLength, int genes,
                                    const std::vector<std::string>& columns, int constants = 0) {
  // One case per column, all inputs 1.0; these tests read only the exported text, not values.
  std::mt19937_64 rng(1);
  experiment::Experiment experiment;
  experiment.functions = std::move(functions);
  experiment.linkingFunction = link;
  experiment.headLength = headLength;
  experiment.genes = genes;
  experiment.constants = constants;
  experiment.cases = Cases(columns, 1, {1.0}, rng);
  return experiment;
}

// sympy reads each function's formula as the value the program computes,
// where the program computes one: a remainder with the dividend's sign, the
// real cube root, and so on for every function an experiment may choose.
TEST_F(ExportRunTest, SympyFormulasHaveTheProgramsValues) {
  const std::optional<std::string> python = PythonWith("sympy");
  if (!python) GTEST_SKIP() << "no python3 with sympy";
  // Each point gives (a, b), including a negative dividend, a fraction and a negative divisor.
  const std::vector<std::vector<double>> points = {{-7.0, 3.0}, {2.5, 2.0}, {0.75, -0.5}};
  std::vector<Model> models;
  std::string script = "from sympy import Rational, Symbol, sympify\n";
  // One one-gene experiment per function and point, with head 1. The gene is the function letter
  // followed by its arity of arguments alternating a and b; for example, arity 1 gives the letter
  // followed by "a".
  for (const genome::FunctionRow& function : genome::kFunctions) {
    for (const std::vector<double>& point : points) {
      genome::CaseTable cases;
      cases.terminals = "ab";
      cases.inputs = point;
      cases.targets = {0.0};
      experiment::Experiment experiment;
      experiment.functions = std::string(1, function.symbol);
      experiment.headLength = 1;
      experiment.genes = 1;
      experiment.cases = cases;
      std::string gene(1, function.symbol);
      for (int argument = 0; argument < function.arity; ++argument) gene += "ab"[argument % 2];
      models.push_back(ModelOf(experiment, gene, {}));
      const std::string text = ExportModel(models.back(), Language::kSympy);
      // The trailing newline is cut before `sympify`, and a and b are replaced by exact rationals
      // of the doubles. The result is evaluated to 40 digits, and a non-real result prints `nan`.
      script += "value = sympify(\"" + text.substr(0, text.size() - 1) +
                "\").subs({Symbol('a'): Rational(float.fromhex('" + HexText(point[0]) +
                "')), Symbol('b'): Rational(float.fromhex('" + HexText(point[1]) + "'))})\n" +
                "print(float(value.evalf(40)).hex() if value.is_real else 'nan')\n";
    }
  }
  const std::filesystem::path output = folder_ / "sympy.out";
  const std::string command =
      *python + " " + File("formula_check.py", script).string() + " > " + output.string();
  ASSERT_TRUE(Succeeds(command)) << command;
  // Each model has one case, so one pass reads one value per model.
  const std::vector<std::vector<double>> values = ReadValues(output, models, 1);
  for (std::size_t m = 0; m < models.size(); ++m) {
    SCOPED_TRACE(ExportModel(models[m], Language::kSympy));
    const double expected = ProgramValues(models[m])[0];
    // Where the program rejects, the formula's value is of no account.
    if (!std::isnan(expected)) {
      // A tolerance of 4 ulps allows for evaluating to 40 digits and then rounding to a double.
      EXPECT_TRUE(Within(values[m][0], expected, 4)) << values[m][0];
    }
  }
}

// Constants are the doubles themselves, not their decimal roundings.
TEST_F(ExportRunTest, SympyConstantsAreExact) {
  const std::optional<std::string> python = PythonWith("sympy");
  if (!python) GTEST_SKIP() << "no python3 with sympy";
  const std::vector<double> constants = {5e-324, -1e300, 0.1, 3.0, -0.0, 1.5};
  const experiment::Experiment experiment = ExperimentOf("+", '+', 1, 2, {"a"}, 3);
  const std::string text =
      ExportModel(ModelOf(experiment, "+??01+?a00", constants), Language::kSympy);
  std::string exact = "0";
  // The difference is exactly zero only if each constant, including the subnormal 5e-324, is
  // written as its exact double.
  for (const double constant : {5e-324, -1e300, 3.0}) {
    exact += " + Rational(float.fromhex('" + HexText(constant) + "'))";
  }
  const std::string script = "from sympy import Rational, Symbol, sympify\nprint(sympify(\"" +
                             text.substr(0, text.size() - 1) + "\") - (" + exact +
                             " + Symbol('a')) == 0)\n";
  const std::filesystem::path output = folder_ / "sympy.out";
  ASSERT_TRUE(Succeeds(*python + " " + File("formula_check.py", script).string() + " > " +
                       output.string()));
  std::string line;
  // Leading whitespace is skipped before reading the printed `True` or `False`.
  std::getline(std::ifstream(output) >> std::ws, line);
  EXPECT_EQ(line, "True") << text;
}

// Each expected text shows brackets where the tree needs them (a subtraction's right side, a sum
// under a product, a negative constant as a power's base, a negated constant) but not around a
// plain product or inside a square root. Constants are written as a·10^n.
TEST(ExportTest, LatexBracketsOnlyWhereTheTreeNeedsIt) {
  struct Case {
    std::string functions;
    char link;
    std::vector<std::string> columns;
    std::string chromosome;  // head 2, one gene
    std::vector<double> constants;
    std::string latex;
  };
  const std::vector<Case> cases = {
      {"+-*/", '+', {"a"}, "-a-aa", {}, "a - \\left(a - a\\right)\n"},
      {"+-*/", '+', {"a"}, "*+aaa", {}, "\\left(a + a\\right) \\cdot a\n"},
      {"+-*/",
       '+',
       {"x_1", "y"},
       "/+?ay100",
       {0.25, -1.5e-7},
       "\\frac{\\mathrm{x\\_1} + y}{-1.5 \\cdot 10^{-7}}\n"},
      {"*P", '+', {"a"}, "P*a?a000", {-3.0}, "{\\left(\\left(-3\\right) \\cdot a\\right)}^{a}\n"},
      {"*~",
       '+',
       {"volume"},
       "*~??a010",
       {2.0, 1e300},
       "\\left(-\\left(1 \\cdot 10^{300}\\right)\\right) \\cdot 2\n"},
      {"QS", '+', {"a"}, "QSa", {}, "\\sqrt{\\sin\\left(a\\right)}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chromosome);
    // Constants per gene equal the number given, since each case has one gene.
    const int constants = static_cast<int>(c.constants.size());
    const experiment::Experiment experiment =
        ExperimentOf(c.functions, c.link, 2, 1, c.columns, constants);
    EXPECT_EQ(ExportModel(ModelOf(experiment, c.chromosome, c.constants), Language::kLatex),
              c.latex);
  }
}

// The parameters name the columns; a name the language keeps for itself, or
// one the file uses, takes a `_`.
TEST(ExportTest, ParametersAreTheColumnsFreedFromReservedNames) {
  // The column names are reserved in different languages: C renames `double` and `model`, Python
  // renames `lambda`, `model` and `np`, and sympy keeps every name in `Symbol`.
  const experiment::Experiment experiment =
      ExperimentOf("+", '+', 1, 1, {"lambda", "double", "model", "np", "x"});
  // With head 1, "+ab" reads only the first two columns, yet every column appears as a parameter.
  const Model model = ModelOf(experiment, "+ab", {});
  EXPECT_NE(ExportModel(model, Language::kC)
                .find("double model(double lambda, double double_, double model_, double np, "
                      "double x) {\n"),
            std::string::npos);
  EXPECT_NE(
      ExportModel(model, Language::kPython).find("def model(lambda_, double, model_, np_, x):\n"),
      std::string::npos);
  EXPECT_EQ(ExportModel(model, Language::kSympy), "Symbol('lambda') + Symbol('double')\n");
}

}  // namespace
}  // namespace gep::model
