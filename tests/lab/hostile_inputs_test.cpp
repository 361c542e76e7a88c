// What a careless or hostile user hands every command of the built gep-lab:
// missing and unreadable files, folders, empty files, torn lines, values of
// the wrong type, numbers beyond every limit, NUL and control bytes. Each is
// refused with status 2 and exactly one line on standard error that names the
// file or option (and the key) at fault; nothing reaches standard output and
// no file is left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/report_files.hpp"

namespace gep::lab {
namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::WriteFile;

using Output = test_support::CommandOutput;

// One refusal: the arguments after "gep-lab" (shell words, run in the folder
// of inputs) and the start of the message after "gep-lab COMMAND: ".
struct Row {
  // Shell words appended after the command name. They may hold quoting and $(printf ...) so that
  // control bytes reach the program inside an argument.
  std::string arguments;
  // Only a prefix. ExpectRefused checks that standard error starts with it, so the tail of a
  // message, such as a memory estimate or the system's error text, may vary.
  std::string message;
};

// Builds a folder of good, torn and malformed inputs for each test and records its listing. Each
// refusal can then be checked to leave that folder exactly as it was.
class HostileInputsTest : public test_support::ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    // dir is an empty folder, used wherever a row needs a name that is a directory rather than a
    // file.
    fs::create_directories(Inputs() / "dir");
    // MakeResults and MakeModelAndData run the built tool to produce good.jsonl and model.json,
    // which the other inputs copy and cut. All of them come before the listing is taken.
    MakeResults();
    MakeReports();
    MakeModelAndData();
    MakeExperiments();
    // Taken only after every input exists; ExpectRefused compares against it after each row.
    inputs_ = Listing();
  }

  fs::path Inputs() const { return directory_ / "inputs"; }

  void Write(const std::string& name, const std::string& text) const {
    WriteFile(Inputs() / name, text);
  }

  // gep-lab run in the folder of inputs, its output kept outside it.
  Output Lab(const std::string& arguments) const {
    // The command runs inside the inputs folder so rows can use bare names. tool.out and tool.err
    // are kept in the scratch folder outside it, so they never show up in Listing. Paths are
    // wrapped in single quotes and so must not contain one.
    return test_support::RunShellCommand(
        "cd '" + Inputs().string() + "' && '" + GEP_BINARY_DIR + "/gep-lab' " + arguments,
        Path("tool.out"), Path("tool.err"));
  }

  std::set<std::string> Listing() const {
    std::set<std::string> names;
    // Recursive and relative to the inputs folder, so a file created anywhere below, even inside
    // dir, shows as a difference.
    for (const auto& entry : fs::recursive_directory_iterator(Inputs())) {
      names.insert(fs::relative(entry.path(), Inputs()).string());
    }
    return names;
  }

  // Each row refused by `command` with one line that begins as the row says,
  // nothing on standard output, and the folder of inputs as it was.
  void ExpectRefused(const std::string& command, const std::vector<Row>& rows) const {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.arguments);
      const Output result = Lab(command + " " + row.arguments);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.out, "");
      // Exactly one newline, together with the check that the text ends in one, means exactly one
      // complete line.
      EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
      EXPECT_TRUE(result.err.ends_with('\n')) << result.err;
      // The message is expected after "gep-lab COMMAND: ", so each row gives only the part that
      // follows.
      const std::string expected = "gep-lab " + command + ": " + row.message;
      EXPECT_TRUE(result.err.starts_with(expected)) << result.err << "does not begin with\n"
                                                    << expected;
      // A refused command must leave no file behind, partial or complete, and must not remove or
      // replace an input.
      EXPECT_EQ(Listing(), inputs_);
    }
  }

 private:
  // good.jsonl: two results; torn.jsonl: the same with a last line cut short.
  void MakeResults() const {
    // Two runs give a results file of two lines. An ASSERT in a void helper returns only from this
    // helper, and SetUp then carries on with the other makers.
    ASSERT_EQ(Lab("batch --runs 2 --quiet --out good.jsonl").status, 0);
    const std::string results = ReadFile(Inputs() / "good.jsonl");
    const std::string first = results.substr(0, results.find('\n'));
    Write("torn.jsonl", results + first.substr(0, 100));
    // Half of line one followed by a newline, so the very first line is cut short.
    Write("truncated.jsonl", first.substr(0, first.size() / 2) + "\n");
    // A NUL byte is placed after the twentieth character of line one; the line must be refused as
    // not valid JSON.
    Write("nul.jsonl", first.substr(0, 20) + std::string(1, '\0') + first.substr(20) + "\n");
    // 4294967296 is one past the largest 32-bit unsigned value and is refused as out of range. The
    // twenty-digit seed is refused as not a whole number.
    for (const auto& [name, seed] : {std::pair{"next_seed.jsonl", "4294967296"},
                                     std::pair{"huge_seed.jsonl", "99999999999999999999"}}) {
      std::string line = first;
      // Replaces everything before the first comma, which the replacement text shows to be the
      // leading seed field, with the new seed.
      line.replace(0, line.find(','), std::string("{\"seed\":") + seed);
      Write(name, line + "\n");
    }
    std::string fitness = first;
    // Puts a quoted string where best_fitness holds a number, so the line stays JSON but holds a
    // value of the wrong type.
    fitness.replace(fitness.find("\"best_fitness\":"), 19, "\"best_fitness\":\"1000\"");
    Write("wrong_type.jsonl", fitness + "\n");
    Write("empty.txt", "");
    // A .partial file beside an absent left.jsonl marks an interrupted batch, and batch --out
    // left.jsonl must refuse to start over it.
    Write("left.jsonl.partial", first + "\n");
    // link.jsonl points at good.jsonl and dangling.jsonl at nothing. Batch refuses both as
    // symbolic links, even with --force.
    fs::create_symlink("good.jsonl", Inputs() / "link.jsonl");
    fs::create_symlink("nowhere.jsonl", Inputs() / "dangling.jsonl");
  }

  // good.txt: the report of seed 1; a torn copy, its header alone, and a copy whose
  // header claims a population far beyond its listings.
  void MakeReports() const {
    // The fixture report of seed 1 holds a single run, which is why plot accepts only --run 1.
    const std::string report = test_support::Fixture("seed_1_report.txt");
    Write("good.txt", report);
    // Dropping the last five characters tears the final listing.
    Write("torn.txt", report.substr(0, report.size() - 5));
    // Keeps only what comes before the first "Generation N: " line: the header without a single
    // generation listing.
    Write("header.txt", report.substr(0, report.find("Generation N: ")));
    std::string huge = report;
    const std::string population = "Population size: 30\n";
    // The header now claims 2147483647 individuals while the listings still hold thirty, so
    // reading fails where chromosome 0 is expected.
    huge.replace(huge.find(population), population.size(), "Population size: 2147483647\n");
    Write("huge_population.txt", huge);
  }

  void MakeModelAndData() const {
    // model.json is seed 23's model written by the tool itself, so predict and export get a
    // well-formed model and fail only on the other argument.
    ASSERT_EQ(Lab("run --seed 23 --model-out model.json").status, 0);
    const std::string model = ReadFile(Inputs() / "model.json");
    Write("truncated_model.json", model.substr(0, model.size() / 2));
    // data.csv is header a,f with one row. The other CSVs each break it once: a last row of one
    // cell with no line end, a cell that is not a number, a value beyond double range, and a row
    // of terminal escape bytes.
    Write("data.csv", "a,f\n2,30\n");
    Write("torn.csv", "a,f\n2,30\n3");
    Write("text.csv", "a,f\nx,1\n");
    Write("beyond.csv", "a,f\n1e999,1\n");
    Write("control.csv", "a,f\n1,2\n\x1b[2J\n");
  }

  void MakeExperiments() const {
    // Each TOML breaks one rule: a string where a whole number goes, a NUL byte, a number too
    // large, an unclosed array, cases naming a folder, an empty file or a torn CSV, and a byte
    // that is not UTF-8 inside a comment.
    Write("wrong_type.toml", "population_size = \"thirty\"\n");
    Write("nul.toml", std::string("population_size = 30") + '\0' + "\n");
    Write("huge.toml", "head_length = 99999999999999999999\n");
    Write("truncated.toml", "functions = [\"+\", \"*\"\n");
    Write("cases_dir.toml", "cases = \"dir\"\n");
    Write("cases_empty.toml", "cases = \"empty.txt\"\n");
    Write("cases_torn.toml", "cases = \"torn.csv\"\n");
    // Gives the experiment two constants with a head of 3 and two genes, so the decode rows reach
    // the check of the --constants values themselves.
    Write("constants.toml", "constants = 2\nhead_length = 3\ngenes = 2\n");
    Write("bad_utf8.toml", "population_size = 30\n# \xff\ngenes = 3\n");
  }

  // The listing of the inputs folder taken at the end of SetUp.
  std::set<std::string> inputs_;
};

// The chromosome of the program's own experiment that a report's best-of-run line shows.
constexpr const char* kChromosome = "'**a+a*aaaaaaa-**aa/aaaaaaa+aa/-+aaaaaaa'";

TEST_F(HostileInputsTest, Run) {
  // Most rows add --seed 1 --report r.txt so that the run would otherwise go ahead. r.txt must
  // never appear, so every check, including the memory estimates, happens before the report is
  // opened.
  ExpectRefused(
      "run",
      {
          {"--seed 99999999999999999999", "--seed: 99999999999999999999 is not from 0 to "},
          {"--seed ''", "--seed: \"\" is not a whole number"},
          {"--seed 1 --report dir", "--report: cannot open dir for appending"},
          {"--seed 1 --report missing/r.txt", "--report: cannot open missing/r.txt"},
          {"--seed 1 --report r.txt --experiment missing.toml",
           "missing.toml: cannot be read: No such file or directory"},
          {"--seed 1 --report r.txt --experiment dir", "dir: cannot be read: not a regular file"},
          {"--seed 1 --report r.txt --experiment empty.txt/x.toml",
           "empty.txt/x.toml: cannot be read: Not a directory"},
          {"--seed 1 --report r.txt --experiment wrong_type.toml",
           "wrong_type.toml: population_size: expected a whole number, not a string"},
          {"--seed 1 --report r.txt --experiment nul.toml", "nul.toml: line 1, column 21: "},
          {"--seed 1 --report r.txt --experiment huge.toml", "huge.toml: line 1, column "},
          {"--seed 1 --report r.txt --experiment truncated.toml", "truncated.toml: line "},
          {"--seed 1 --report r.txt --experiment cases_dir.toml",
           "cases_dir.toml: cases: dir cannot be read: not a regular file"},
          {"--seed 1 --report r.txt --experiment cases_empty.toml", "cases_empty.toml: cases: "},
          {"--seed 1 --report r.txt --experiment cases_torn.toml", "cases_torn.toml: cases: "},
          {"--seed 1 --report r.txt --set population_size=99999999999",
           "--set: population_size: 99999999999 is not from 1 to 2147483647"},
          {"--seed 1 --report r.txt --set population_size=1e3",
           "--set: population_size: expected a whole number, not a number with a fraction"},
          {"--seed 1 --report r.txt --set 'functions=\"\"'",
           "--set: functions: the function set is empty"},
          {"--seed 1 --report r.txt --set nosuchkey=1", "--set: nosuchkey: unknown key"},
          // Control bytes are shown escaped, as the program shows them.
          {"--seed 1 --report r.txt --set \"$(printf 'no\\033key')=1\"",
           "--set: no\\x1bkey: unknown key"},
          {"--seed 1 --report r.txt --experiment \"$(printf 'x\\001.toml')\"",
           "x\\x01.toml: cannot be read: No such file or directory"},
          {"--seed 1 --report r.txt --experiment bad_utf8.toml",
           "bad_utf8.toml: line 2, column 3: byte 0xFF is not UTF-8"},
          // Values that would hang the wheel.
          {"--seed 1 --report r.txt --set roulette_points=20",
           "--set: roulette_points: 20 is not above population_size 30"},
          {"--seed 1 --report r.txt --set selection_range=1e306",
           "--set: selection_range: 1e+306 makes the maximum fitness 1e+307"},
          // Runs that cannot fit are refused before they start, naming the key.
          {"--seed 1 --report r.txt --set generations=2147483647",
           "generations: a run of this experiment needs about "},
          {"--seed 1 --report r.txt --set head_length=10000 --set genes=1000",
           "head_length: a run of this experiment needs about "},
          // A target is one expression.
          {"--seed 1 --report r.txt --set target='\"a=5\"' --set 'points=[1,2]'",
           "--set: target: a target is an expression, not an assignment with '='"},
          {"--seed 1 --report r.txt --set target='\"a,a+1\"' --set 'points=[1,2]'",
           "--set: target: a target is one expression, not a list separated by ','"},
          {"--seed 1 --report r.txt --set target='\"1e99999*a\"' --set 'points=[1,2]'",
           "--set: target: 1e99999 is out of the range of a double"},
          {"--seed 1 --model-out dir", "--model-out: dir exists and is not a regular file"},
          // Threads: a whole number from 0 (every core) to 4096.
          {"--seed 1 --jobs -1", "--jobs: \"-1\" is not a whole number"},
          {"--seed 1 --jobs ''", "--jobs: \"\" is not a whole number"},
          {"--seed 1 --jobs 2x", "--jobs: \"2x\" is not a whole number"},
          {"--seed 1 --jobs 4097", "--jobs: 4097 is not from 0 to 4096"},
          {"--seed 1 --jobs 99999999999999999999", "--jobs: 99999999999999999999 is not from 0 "},
          {"--seed 1 --model-out missing/m.json",
           "--model-out: missing/m.json cannot be written: No such file or directory"},
      });
}

TEST_F(HostileInputsTest, Batch) {
  // An existing --out is refused unless --force is given, but a symbolic link is refused even with
  // --force. /dev/stdout is expected to be such a link.
  ExpectRefused(
      "batch",
      {
          {"--runs 99999999999999999999", "--runs: 99999999999999999999 is not from 1 to "},
          {"--runs ''", "--runs: \"\" is not a whole number"},
          {"--runs 2 --jobs 99999999999999999999", "--jobs: 99999999999999999999 is not from 0 "},
          {"--runs 2 --threads-per-run 4097", "--threads-per-run: 4097 is not from 0 to 4096"},
          {"--runs 2 --threads-per-run -2", "--threads-per-run: \"-2\" is not a whole number"},
          {"--runs 2 --threads-per-run ' 2'", "--threads-per-run: \" 2\" is not a whole number"},
          {"--runs 2 --shard 1/0", "--shard: \"1/0\" is not I/K with I from 1 to K"},
          {"--runs 2 --out dir", "--out: dir exists and is not a regular file"},
          {"--runs 2 --out good.jsonl", "--out: good.jsonl exists (use --force to replace it)"},
          // Symbolic links are never written through or replaced.
          {"--runs 2 --out /dev/stdout", "--out: /dev/stdout is a symbolic link: "},
          {"--runs 2 --out /dev/stdout --force", "--out: /dev/stdout is a symbolic link: "},
          {"--runs 2 --out link.jsonl --force", "--out: link.jsonl is a symbolic link: "},
          {"--runs 2 --out dangling.jsonl", "--out: dangling.jsonl is a symbolic link: "},
          {"--runs 2 --out ''", "--out: \"\" names no file"},
          // An interrupted batch's results are not overwritten unasked.
          {"--runs 2 --out left.jsonl",
           "--out: left.jsonl has the partial file left.jsonl.partial of an interrupted batch"},
          {"--runs 2 --resume", "--resume: goes on with the partial file of an --out file"},
          {"--runs 2 --out r.jsonl --set generations=2147483647",
           "generations: a run of this experiment needs about "},
          {"--runs 2 --out missing/r.jsonl",
           "--out: missing/r.jsonl cannot be written: No such file or directory"},
          {"--runs 2 --out r.jsonl --experiment dir", "dir: cannot be read: not a regular file"},
          {"--runs 2 --out r.jsonl --experiment truncated.toml", "truncated.toml: line "},
          {"--runs 2 --out r.jsonl --experiment cases_torn.toml", "cases_torn.toml: cases: "},
          {"--runs 2 --out r.jsonl --set population_size=abc", "--set: population_size: line 1"},
          {"--runs 2 --out r.jsonl --set 'is_lengths=[1, \"2\"]'", "--set: is_lengths: "},
      });
}

TEST_F(HostileInputsTest, Summarize) {
  // Rows pass one or more result files. In "good.jsonl torn.jsonl" the good file passes, and the
  // message names the bad file with a line number counted within that file. /dev/zero never ends a
  // line, so it must be refused without being read whole.
  ExpectRefused(
      "summarize",
      {
          {"missing.jsonl", "missing.jsonl: cannot be read"},
          {"dir", "dir: cannot be read"},
          {"truncated.jsonl", "truncated.jsonl: line 1 is not a result: not valid JSON"},
          {"good.jsonl torn.jsonl", "torn.jsonl: line 3 is not a result: not valid JSON"},
          {"nul.jsonl", "nul.jsonl: line 1 is not a result: not valid JSON"},
          {"next_seed.jsonl",
           "next_seed.jsonl: line 1 is not a result: field \"seed\" is not from 0 to 4294967295"},
          {"huge_seed.jsonl",
           "huge_seed.jsonl: line 1 is not a result: field \"seed\" is not a whole number"},
          {"wrong_type.jsonl",
           "wrong_type.jsonl: line 1 is not a result: no number in field \"best_fitness\""},
          {"good.txt", "good.txt: line 1 is not a result: not valid JSON"},
          // A file without line ends is read in bounded memory.
          {"/dev/zero", "/dev/zero: line 1 is not a result: not valid JSON"},
      });
}

TEST_F(HostileInputsTest, Decode) {
  // The appended \001 makes three bytes, and the message counts three symbols. The first
  // --constants row uses the program's experiment, which has no constants; the others use
  // constants.toml so that the values themselves are judged.
  ExpectRefused(
      "decode",
      {
          {"aaa", "a chromosome is 39 symbols, not 3"},
          {"\"$(printf 'aa\\001')\"", "a chromosome is 39 symbols, not 3"},
          {"--experiment dir aaa", "dir: cannot be read: not a regular file"},
          {"--experiment wrong_type.toml aaa", "wrong_type.toml: population_size: "},
          {"--set head_length=99999999999 aaa", "--set: head_length: 99999999999 is not from 1 "},
          {"--set genes=0 aaa", "--set: genes: 0 is not from 1 to 2147483647"},
          {std::string("--constants 1 ") + kChromosome, "--constants: the experiment has no "},
          {"--experiment constants.toml '+?aaaaa1000*a?aaaa1001' --constants '1,x;3,4'",
           "--constants: \"1,x;3,4\" is not finite numbers"},
          {"--experiment constants.toml '+?aaaaa1000*a?aaaa1001' --constants '1,2;1e999,4'",
           "--constants: \"1,2;1e999,4\" is not finite numbers"},
      });
}

TEST_F(HostileInputsTest, FindSeed) {
  // Report inputs that are missing, torn or only a header, a JSONL file given in place of a
  // report, and option values that are out of range or not numbers.
  ExpectRefused(
      "find-seed",
      {
          {"missing.txt", "missing.txt: cannot read the report: No such file or directory"},
          {"dir", "dir: cannot read the report: not a regular file"},
          {"empty.txt", "empty.txt: line 1: no report: the file is empty"},
          {"torn.txt", "torn.txt: line "},
          {"header.txt", "header.txt: no generation listing to search with"},
          {"huge_population.txt", "huge_population.txt: line 42: expected chromosome 0: "},
          {"good.jsonl", "good.jsonl: line 1: expected the header line"},
          {"good.txt --window 99999999999999999999", "--window 99999999999999999999: expected "},
          {"good.txt --around yesterday", "--around yesterday: expected seconds since 1970"},
          {"good.txt --set population_size=abc", "--set: population_size: line 1"},
      });
}

TEST_F(HostileInputsTest, Plot) {
  // An output name must end in .svg or .png. good.txt holds one run, so 0 and a twenty-digit run
  // number are both outside 1 to 1.
  ExpectRefused(
      "plot",
      {
          {"missing.txt -o p.svg", "missing.txt: cannot be read"},
          {"dir -o p.svg", "dir: cannot be read: not a regular file"},
          {"empty.txt -o p.svg", "empty.txt: line 1: no report: the file is empty"},
          {"torn.txt -o p.svg", "torn.txt: line "},
          {"header.txt -o p.svg", "header.txt: run 1 has no listing"},
          {"huge_population.txt -o p.svg", "huge_population.txt: line 42: expected chromosome 0: "},
          {"good.txt -o p.txt", "-o p.txt: the name must end in .svg or .png"},
          {"good.txt -o p.svg --run 0", "--run: 0 is not from 1 to 1"},
          {"good.txt -o p.svg --run 99999999999999999999", "--run: 99999999999999999999 is not "},
          {"--results truncated.jsonl -o p.svg", "truncated.jsonl: line 1 is not a result"},
          {"--results empty.txt -o p.svg", "--results: the result files hold no result"},
          {"--results dir -o p.svg", "dir: cannot be read"},
      });
}

TEST_F(HostileInputsTest, Model) {
  // good.jsonl holds two results, none of them of seed 7. The --out rows check that the
  // destination is a writable regular file before anything is written.
  ExpectRefused(
      "model",
      {
          {"missing.jsonl --seed 1", "missing.jsonl: cannot be read"},
          {"dir --seed 1", "dir: cannot be read"},
          {"truncated.jsonl --seed 1", "truncated.jsonl: line 1 is not a result"},
          {"nul.jsonl --seed 1", "nul.jsonl: line 1 is not a result"},
          {"good.jsonl --seed 99999999999999999999", "--seed: 99999999999999999999 is not from "},
          {"good.jsonl --seed 7", "--seed: no result of seed 7 in good.jsonl"},
          {"good.jsonl --seed 1 --out dir", "--out: dir exists and is not a regular file"},
          {"good.jsonl --seed 1 --out missing/m.json",
           "--out: missing/m.json cannot be written: No such file or directory"},
      });
}

TEST_F(HostileInputsTest, Predict) {
  // control.csv's line of escape bytes has no comma, so it is refused by its cell count, just like
  // torn.csv's last row.
  ExpectRefused(
      "predict",
      {
          {"missing.json data.csv", "missing.json: cannot be read: No such file or directory"},
          {"dir data.csv", "dir: cannot be read: not a regular file"},
          {"empty.txt data.csv", "empty.txt: not JSON: "},
          {"truncated_model.json data.csv", "truncated_model.json: not JSON: "},
          {"good.jsonl data.csv", "good.jsonl: not JSON: "},
          {"model.json missing.csv", "missing.csv: cannot be read: No such file or directory"},
          {"model.json dir", "dir: cannot be read: not a regular file"},
          {"model.json empty.txt", "empty.txt: no header: expected the model's columns"},
          {"model.json torn.csv", "torn.csv: line 3: 1 cells where the header has 2"},
          {"model.json text.csv", "text.csv: line 2, column \"a\": \"x\" is not a finite number"},
          {"model.json beyond.csv", "beyond.csv: line 2, column \"a\": \"1e999\" is not a "},
          {"model.json control.csv", "control.csv: line 3: 1 cells where the header has 2"},
          {"model.json data.csv --out missing/p.csv",
           "--out: missing/p.csv cannot be written: No such file or directory"},
      });
}

TEST_F(HostileInputsTest, Export) {
  // --to accepts only python, c, latex or sympy. The value is echoed in single quotes, so an empty
  // value still shows as ''.
  ExpectRefused("export",
                {
                    {"missing.json --to c", "missing.json: cannot be read: No such file"},
                    {"dir --to c", "dir: cannot be read: not a regular file"},
                    {"empty.txt --to python", "empty.txt: not JSON: "},
                    {"truncated_model.json --to latex", "truncated_model.json: not JSON: "},
                    {"good.jsonl --to sympy", "good.jsonl: not JSON: "},
                    {"model.json --to fortran", "--to: 'fortran' is not python, c, latex or sympy"},
                    {"model.json --to ''", "--to: '' is not python, c, latex or sympy"},
                });
}

// As root every file can be read: the rows of a file its owner may not read
// run for other users only.
TEST_F(HostileInputsTest, UnreadableFiles) {
  // Mode 0 does not stop root from reading, so these rows would not be refused under an effective
  // user id of 0.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Write("locked.txt", ReadFile(Inputs() / "good.txt"));
  Write("locked.jsonl", ReadFile(Inputs() / "good.jsonl"));
  // locked.toml is empty: the run must fail on reading it, not on parsing it.
  Write("locked.toml", "");
  for (const char* name : {"locked.txt", "locked.jsonl", "locked.toml"}) {
    // Mode 0 removes every permission, including the owner's own read permission.
    ASSERT_EQ(::chmod((Inputs() / name).c_str(), 0), 0);
  }
  // Listed again, because the three locked files were added after SetUp took its listing.
  const std::set<std::string> before = Listing();
  // These rows put the command name in their arguments, and each message begins with that name.
  // ExpectRefused prefixes a single command, so it is not used here.
  const Row kRows[] = {
      {"run --seed 1 --experiment locked.toml", "run: locked.toml: cannot be read: "},
      {"summarize locked.jsonl", "summarize: locked.jsonl: cannot be read"},
      {"find-seed locked.txt", "find-seed: locked.txt: cannot read the report: "},
      {"plot locked.txt -o p.svg", "plot: locked.txt: cannot be read"},
      {"model locked.jsonl --seed 1", "model: locked.jsonl: cannot be read"},
      {"predict locked.jsonl data.csv", "predict: locked.jsonl: cannot be read"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.arguments);
    const Output result = Lab(row.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Only the start is checked, because the system's own error text follows the message.
    EXPECT_TRUE(result.err.starts_with("gep-lab " + row.message)) << result.err;
    EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
    EXPECT_EQ(Listing(), before);
  }
}

}  // namespace
}  // namespace gep::lab
