/*
 * Tests the commands that turn a run into a model file, apply it to CSV data and export it as
 * source code. Each test first makes a model with RunSeed, or a results file with Batch that
 * MakeModelFile reads back by seed; Predict and Export then read that model file. A refusal is
 * checked by its exit status 2, the start of its message on the error stream and, through Files(),
 * a scratch directory with no new file in it. The fixture's out_ and err_ streams are shared by
 * every call in a test, so err_ is emptied before a case whose message is compared.
 */
#include "lab/model_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/experiment_file.hpp"
#include "lab/command.hpp"
#include "lab/study_commands.hpp"
#include "study/result.hpp"
#include "support/report_files.hpp"

namespace gep::lab {
namespace {

using test_support::ReadFile;
using test_support::WriteFile;

class ModelCommandsTest : public test_support::ScratchDirectoryTest {
 protected:
  // Path of an example's experiment.toml, reached from the fixture directory, for experiments
  // other than the program's own.
  std::string Example(const std::string& name) const {
    return std::string(GEP_FIXTURE_DIR) + "/../../examples/" + name + "/experiment.toml";
  }
  // The files of the scratch directory, by name.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      names.push_back(entry.path().filename().string());
    }
    // Sorted so the comparison with a literal list does not depend on the order of
    // directory_iterator, which the standard leaves unspecified.
    std::ranges::sort(names);
    return names;
  }
  // Shared by all commands of one test: text piles up across calls until a test resets it with
  // str("").
  std::ostringstream out_, err_;
};

// For each experiment, the model that run writes directly and the one MakeModelFile rebuilds from
// seed 12 of a batch of seeds 11 to 13 must be byte for byte the same file.
TEST_F(ModelCommandsTest, RunAndResultsMakeTheSameModel) {
  // The empty options run the program's own experiment, as the trace label says; the other two
  // load example files with settings that shorten the runs.
  const ExperimentOptions experiments[] = {
      {},
      {Example("named-columns"), {"generations=10"}},
      {Example("falling-body"), {"generations=5", "constant_optimization=none"}},
  };
  for (const ExperimentOptions& experiment : experiments) {
    SCOPED_TRACE(experiment.file.value_or("the program's own"));
    RunOptions run{"12", std::nullopt, experiment, Path("run.json")};
    ASSERT_EQ(RunSeed(run, out_, err_), 0) << err_.str();
    // force is needed because every pass of the loop writes r.jsonl again, over the file of the
    // experiment before.
    BatchOptions batch{.runs = "3",
                       .firstSeed = "11",
                       .out = Path("r.jsonl"),
                       .force = true,
                       .experiment = experiment};
    ASSERT_EQ(Batch(batch, out_, err_), 0) << err_.str();
    ASSERT_EQ(MakeModelFile({Path("r.jsonl"), "12", Path("results.json"), experiment}, out_, err_),
              0)
        << err_.str();
    EXPECT_EQ(ReadFile(Path("results.json")), ReadFile(Path("run.json")));

    // The experiment must resolve on its own before its model is used.
    const auto loaded = ResolveExperiment(experiment);
    ASSERT_TRUE(loaded);
    std::ostringstream predicted;
    // An empty CSV has no header line, so Predict refuses it with status 2 before it looks at any
    // row, whatever the model's inputs are.
    WriteFile(Path("data.csv"), "");
    EXPECT_EQ(Predict({Path("run.json"), Path("data.csv"), std::nullopt}, predicted, err_), 2);
    EXPECT_EQ(err_.str(), "gep-lab predict: " + Path("data.csv") +
                              ": no header: expected the model's columns\n");
    // Emptied so the next experiment's message is compared alone.
    err_.str("");
  }
}

// Seed 23 of the program's own experiment gives a model of the single input a. A CSV with a column
// a gets the prediction column appended to each row; a CSV without it fails with status 2, and
// out2.csv is never created.
TEST_F(ModelCommandsTest, PredictWritesItsFileWholeOrNotAtAll) {
  ASSERT_EQ(RunSeed({"23", std::nullopt, {}, Path("m.json")}, out_, err_), 0) << err_.str();
  WriteFile(Path("data.csv"), "a,f\n2,0\n");
  ASSERT_EQ(Predict({Path("m.json"), Path("data.csv"), Path("out.csv")}, out_, err_), 0);
  EXPECT_EQ(ReadFile(Path("out.csv")), "a,f,prediction\n2,0,30\n");  // a^4 + a^3 + a^2 + a at 2
  WriteFile(Path("bad.csv"), "b\n2\n");
  EXPECT_EQ(Predict({Path("m.json"), Path("bad.csv"), Path("out2.csv")}, out_, err_), 2);
  EXPECT_EQ(err_.str(), "gep-lab predict: " + Path("bad.csv") +
                            ": line 1: no column \"a\", an input of the model\n");
  // No out2.csv and no partial file: a refused prediction leaves nothing behind.
  EXPECT_EQ(Files(), (std::vector<std::string>{"bad.csv", "data.csv", "m.json", "out.csv"}));
}

TEST_F(ModelCommandsTest, RefusesWhatCannotMakeAModel) {
  // Two results of the program's own experiment; the first line serves below as the model of a
  // result of another experiment.
  ASSERT_EQ(Batch({.runs = "2", .out = Path("r.jsonl")}, out_, err_), 0);
  const std::string results = ReadFile(Path("r.jsonl"));
  // A line of another experiment that carries no figures.
  study::RunResult other = *study::ParseResultLine(results.substr(0, results.find('\n')));
  // Seed 7 with its train and test figures removed is recorded under a two_point_rate=0.5
  // experiment, so MakeModelFile finds the seed but has no figures to check a rebuilt model
  // against.
  other.seed = 7;
  other.train.reset();
  other.test.reset();
  const auto twoPoint =
      experiment::LoadExperiment(std::nullopt, std::vector<std::string>{"two_point_rate=0.5"});
  ASSERT_TRUE(twoPoint);
  WriteFile(Path("other.jsonl"),
            study::FormatResultLine(other, study::ExperimentRecordText(*twoPoint)) + "\n");
  WriteFile(Path("broken.jsonl"), results + "{\"seed\":3}\n");
  struct Case {
    ModelOptions options;
    std::string error;
  };
  // Each error is the text after "gep-lab model: "; the last case writes into a directory that
  // does not exist and gets the system's reason.
  const Case kCases[] = {
      {{Path("r.jsonl"), "9"}, "--seed: no result of seed 9 in " + Path("r.jsonl")},
      {{Path("r.jsonl"), "x"}, "--seed: \"x\" is not a whole number"},
      {{Path("none.jsonl"), "1"}, Path("none.jsonl") + ": cannot be read"},
      {{Path("broken.jsonl"), "3"},
       Path("broken.jsonl") + ": line 3 is not a result: no field \"outcome\""},
      {{Path("other.jsonl"), "7"},
       Path("other.jsonl") + " line 1: the result of seed 7 carries no figures, which are measured "
                             "on its experiment"},
      {{Path("r.jsonl"), "1", Path("missing/m.json")},
       "--out: " + Path("missing/m.json") + " cannot be written: No such file or directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    err_.str("");
    EXPECT_EQ(MakeModelFile(c.options, out_, err_), 2);
    EXPECT_TRUE(err_.str().starts_with("gep-lab model: " + c.error)) << err_.str();
  }
  // Only the three inputs remain: no model file is written and none.jsonl is not created.
  EXPECT_EQ(Files(), (std::vector<std::string>{"broken.jsonl", "other.jsonl", "r.jsonl"}));
}

// Export writes what the model file holds, and refuses a language it does not
// know or a file that is not a model, writing nothing.
TEST_F(ModelCommandsTest, ExportWritesTheModelOrRefuses) {
  // The model of seed 23 has the input a, so the C export defines a one-argument function named
  // model.
  ASSERT_EQ(RunSeed({"23", std::nullopt, {}, Path("m.json")}, out_, err_), 0) << err_.str();
  std::ostringstream code;
  ASSERT_EQ(Export(Path("m.json"), "c", code, err_), 0) << err_.str();
  EXPECT_NE(code.str().find("double model(double a)"), std::string::npos) << code.str();
  WriteFile(Path("not-a-model.json"), "{}\n");
  struct Case {
    std::string file;
    std::string language;
    std::string error;
  };
  // The two file cases fix only the prefix naming the file; the reason after it is left open.
  const Case kCases[] = {
      {Path("m.json"), "fortran",
       "gep-lab export: --to: 'fortran' is not python, c, latex or sympy"},
      {Path("none.json"), "c", "gep-lab export: " + Path("none.json")},
      {Path("not-a-model.json"), "python", "gep-lab export: " + Path("not-a-model.json")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    std::ostringstream written;
    err_.str("");
    EXPECT_EQ(Export(c.file, c.language, written, err_), 2);
    EXPECT_TRUE(err_.str().starts_with(c.error)) << err_.str();
    // On refusal not a byte reaches the output stream.
    EXPECT_EQ(written.str(), "");
  }
}

}  // namespace
}  // namespace gep::lab
