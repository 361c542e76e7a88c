#include "study/seed_search.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "experiment/resolve.hpp"
#include "genome/initial_population.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"
#include "random/generator.hpp"
#include "support/default_experiment.hpp"
#include "support/report_files.hpp"

namespace gep::study {
namespace {

using test_support::Fixture;

// The search for one run of the program's experiment.
std::optional<FoundSeed> FindSeed(const report::ReportRun& run, const SeedWindow& window) {
  return FindSeeds(std::span<const report::ReportRun>(&run, 1), window).front();
}

// The literal way: draw a whole population through the program's generator.
std::uint32_t StateAfterDrawingPopulation(std::uint32_t state,
                                          const experiment::Experiment& experiment = {}) {
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  random::GeneratorState generator(state);
  random::RandomSource rng(generator);
  std::vector<std::int32_t> codes(static_cast<std::size_t>(params.populationCodeCount()));
  std::vector<char> symbols(codes.size());
  genome::GenerateInitialPopulation(rng, params, experiment::MakeSymbolSet(experiment), codes,
                                    symbols);
  return generator.value();
}

// An experiment of `terminals` with one case, the rest as given.
experiment::Experiment Sized(int populationSize, int genes, int headLength, std::string functions,
                             std::string terminals) {
  experiment::Experiment experiment;
  experiment.populationSize = populationSize;
  experiment.genes = genes;
  experiment.headLength = headLength;
  experiment.functions = std::move(functions);
  experiment.cases.inputs.assign(terminals.size(), 1.0);
  experiment.cases.targets = {1.0};
  experiment.cases.terminals = std::move(terminals);
  return experiment;
}

report::ReportRun OnlyRun(const std::string& text) {
  auto runs = report::ParseReport(text);
  if (!runs) {
    ADD_FAILURE() << runs.refusal().Text();
    return {};
  }
  EXPECT_EQ(runs->size(), 1U);
  return runs->at(0);
}

TEST(SeedSearchTest, SkipsAPopulationExactlyAsDrawingItDoes) {
  for (std::uint32_t seed : {0U, 1U, 117U, 0xFFFFFFFFU}) {
    EXPECT_EQ(StateAfterPopulation(seed, test_support::DefaultParameters()),
              StateAfterDrawingPopulation(seed))
        << seed;
  }
  std::uint32_t state = 20261212;
  for (int candidate = 0; candidate < 2000; ++candidate) {
    const std::uint32_t expected = StateAfterDrawingPopulation(state);
    ASSERT_EQ(StateAfterPopulation(state, test_support::DefaultParameters()), expected) << state;
    state = expected ^ static_cast<std::uint32_t>(candidate);
  }
}

// Other sizes: tails drawn from several terminals, symbol codes past 9
// (draws that keep two digits), one function, heads of a single root.
TEST(SeedSearchTest, SkipsAPopulationOfAnyExperimentAsDrawingItDoes) {
  const experiment::Experiment kExperiments[] = {
      Sized(50, 4, 6, "*+-/", "ab"),       Sized(7, 2, 10, "+-*/%PQFTEL", "xyz"),
      Sized(13, 1, 1, "+", "a"),           Sized(30, 3, 4, "Q", "ab"),
      Sized(101, 5, 3, "+-*/%PQFTE", "a"),
  };
  for (const experiment::Experiment& experiment : kExperiments) {
    SCOPED_TRACE(experiment.functions + " " + experiment.cases.terminals);
    const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
    std::uint32_t state = 117;
    for (int candidate = 0; candidate < 200; ++candidate) {
      const std::uint32_t expected = StateAfterDrawingPopulation(state, experiment);
      ASSERT_EQ(StateAfterPopulation(state, params), expected) << state;
      state = expected ^ static_cast<std::uint32_t>(candidate);
    }
  }
}

TEST(SeedSearchTest, ClipsTheWindowToTheSeedRange) {
  struct Case {
    std::uint32_t centre, window, first, last;
  };
  constexpr Case kCases[] = {{1000, 10, 990, 1010},
                             {5, 10, 0, 15},
                             {0xFFFFFFF0U, 100, 0xFFFFFF8CU, 0xFFFFFFFFU},
                             {7, 0, 7, 7},
                             {0x80000000U, 0xFFFFFFFFU, 0, 0xFFFFFFFFU}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.centre);
    const SeedWindow window{c.centre, c.window};
    EXPECT_EQ(window.first(), c.first);
    EXPECT_EQ(window.last(), c.last);
  }
}

// The first listing's first batch rejects every other seed of a window in a
// few draws; with a single function, where every root is the same, the rest
// of the heads do.
TEST(SeedSearchTest, FirstListingSinglesOutTheSeed) {
  experiment::Experiment oneFunction = Sized(20, 2, 5, "+", "ab");
  oneFunction.cases.inputs = {1.0, 2.0};
  struct Case {
    const char* name;
    experiment::Experiment experiment;
    std::string report;
  };
  const Case kCases[] = {
      {"the kept report", {}, Fixture("seed_117_report.txt")},
      {"one function", oneFunction, test_support::ReportOf(117, oneFunction)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const report::ReportRun run = OnlyRun(c.report);
    const auto batch = FirstBatchOfListing(run.listings.at(0), c.experiment);
    ASSERT_TRUE(batch.has_value());
    const genome::RunParameters params = experiment::ResolveRunParameters(c.experiment);
    int matches = 0;
    for (std::uint32_t seed = 0; seed < 100000; ++seed) {
      matches += DrawsFirstBatch(seed, *batch, params) ? 1 : 0;
    }
    EXPECT_EQ(matches, 1);
    EXPECT_TRUE(DrawsFirstBatch(117, *batch, params));
  }
}

TEST(SeedSearchTest, FindsTheKeptReportsSeeds) {
  struct Case {
    const char* fixture;
    std::uint32_t seed;
    SeedWindow window;
  };
  const Case kCases[] = {{"seed_1_report.txt", 1, {0, 50}},
                         {"seed_1_report.txt", 1, {3000, 3000}},
                         {"seed_117_report.txt", 117, {100, 20}},
                         {"seed_117_report.txt", 117, {1000, 1000}},
                         // The state's top bit never reaches a draw, so s + 2^31
                         // runs as s does; the search keeps the seed nearest the centre.
                         {"seed_117_report.txt", 0x80000075U, {0x80000080U, 100}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fixture);
    SCOPED_TRACE(c.window.centre);
    const auto found = FindSeed(OnlyRun(Fixture(c.fixture)), c.window);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->seed, c.seed);
    EXPECT_EQ(found->recreations, 0);
  }
  EXPECT_FALSE(FindSeed(OnlyRun(Fixture("seed_117_report.txt")), {200, 50}).has_value());
}

// A run that matches its seed's first listing but not a later line is not
// that seed's run.
TEST(SeedSearchTest, ChecksTheWholeRun) {
  std::string text = Fixture("seed_1_report.txt");
  const report::ReportRun genuine = OnlyRun(text);
  EXPECT_TRUE(ReproducesRun(1, genuine));
  text.replace(text.rfind("= 1000"), 6, "= 999");
  const report::ReportRun altered = OnlyRun(text);
  EXPECT_TRUE(DrawsFirstBatch(1, *FirstBatchOfListing(altered.listings.at(0), {}),
                              test_support::DefaultParameters()));
  EXPECT_FALSE(ReproducesRun(1, altered));
  EXPECT_FALSE(FindSeed(altered, {1, 10}).has_value());
  // A run the program did not finish need only be the beginning of the replay.
  const std::string stopped = text.substr(0, text.find("Generation N: 5\n"));
  EXPECT_EQ(FindSeed(OnlyRun(stopped), {10, 10}).value().seed, 1U);
}

// A run stopped in the middle of a listing is searched as the beginning of
// the replay; a cut first listing shows only the first genes of the first
// batch, and the roots of the others are skipped to reach their heads.
TEST(SeedSearchTest, FindsARunStoppedInTheMiddleOfAListing) {
  const std::string text = Fixture("seed_1_report.txt");
  // The report up to the line that holds `row`, first met from `from` on.
  const auto cutBefore = [&text](const std::string& row, std::size_t from = 0) {
    return text.substr(0, text.rfind('\n', text.find(row, from)) + 1);
  };
  struct Case {
    const char* what;
    std::string report;
    int unshownRoots;  // of the first batch's 30
  };
  const Case kCases[] = {
      {"one row of generation 0", cutBefore("-[ 1]"), 27},
      {"ten rows of generation 0", cutBefore("-[10]"), 0},
      {"four rows of generation 2", cutBefore("-[ 4]", text.find("Generation N: 2\n")), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const report::ReportRun run = OnlyRun(c.report);
    ASSERT_NE(report::FirstListing(run), nullptr);
    const auto batch = FirstBatchOfListing(*report::FirstListing(run), {});
    ASSERT_TRUE(batch.has_value());
    EXPECT_EQ(batch->unshownRoots, c.unshownRoots);
    EXPECT_TRUE(DrawsFirstBatch(1, *batch, test_support::DefaultParameters()));
    EXPECT_FALSE(DrawsFirstBatch(2, *batch, test_support::DefaultParameters()));
    const auto found = FindSeed(run, {1000, 1000});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->seed, 1U);
  }
}

// When generation 0 scores nothing, the listing shows the second population,
// drawn from where the first one left the generator.
TEST(SeedSearchTest, FollowsARecreatedFirstGeneration) {
  test_support::UnreachableAt firstAttempt(0);
  const report::ReportRun run = OnlyRun(test_support::ReportOf(1, {}, &firstAttempt));
  const auto batch = FirstBatchOfListing(run.listings.at(0), {});
  ASSERT_TRUE(batch.has_value());
  EXPECT_FALSE(DrawsFirstBatch(1, *batch, test_support::DefaultParameters()));
  EXPECT_TRUE(DrawsFirstBatch(StateAfterPopulation(1, test_support::DefaultParameters()), *batch,
                              test_support::DefaultParameters()));
}

}  // namespace
}  // namespace gep::study
