#include "study/seed_search.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "genome/initial_population.hpp"
#include "random/generator.hpp"
#include "support/report_files.hpp"

namespace gep::study {
namespace {

using test_support::Fixture;

// The literal way: draw a whole population through the program's generator.
std::uint32_t StateAfterDrawingPopulation(std::uint32_t state) {
  random::GeneratorState generator(state);
  random::RandomSource rng(generator);
  test_support::NoReopener reopener;
  std::array<std::int32_t, genome::kPopulationCodeCount> codes{};
  std::array<char, genome::kPopulationCodeCount> symbols{};
  genome::GenerateInitialPopulation(rng, reopener, genome::RunParameters{}, genome::SymbolSet{},
                                    codes, symbols);
  return generator.value();
}

ReportRun OnlyRun(const std::string& text) {
  ParsedReport report = ParseReport(text);
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.runs.size(), 1U);
  return report.runs.at(0);
}

TEST(SeedSearchTest, SkipsAPopulationExactlyAsDrawingItDoes) {
  for (std::uint32_t seed : {0U, 1U, 117U, 0xFFFFFFFFU}) {
    EXPECT_EQ(StateAfterPopulation(seed), StateAfterDrawingPopulation(seed)) << seed;
  }
  std::uint32_t state = 20261212;
  for (int candidate = 0; candidate < 2000; ++candidate) {
    const std::uint32_t expected = StateAfterDrawingPopulation(state);
    ASSERT_EQ(StateAfterPopulation(state), expected) << state;
    state = expected ^ static_cast<std::uint32_t>(candidate);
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

// The first listing's roots reject every other seed of a window in a few draws.
TEST(SeedSearchTest, FirstListingRootsSingleOutTheSeed) {
  const ReportRun run = OnlyRun(Fixture("seed_117_report.txt"));
  const auto roots = RootsOfFirstListing(run.listings.at(0));
  ASSERT_TRUE(roots.has_value());
  int matches = 0;
  for (std::uint32_t seed = 0; seed < 100000; ++seed) matches += DrawsRoots(seed, *roots) ? 1 : 0;
  EXPECT_EQ(matches, 1);
  EXPECT_TRUE(DrawsRoots(117, *roots));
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
  const ReportRun genuine = OnlyRun(text);
  EXPECT_TRUE(ReproducesRun(1, genuine));
  text.replace(text.rfind("= 1000"), 6, "= 999");
  const ReportRun altered = OnlyRun(text);
  EXPECT_TRUE(DrawsRoots(1, *RootsOfFirstListing(altered.listings.at(0))));
  EXPECT_FALSE(ReproducesRun(1, altered));
  EXPECT_FALSE(FindSeed(altered, {1, 10}).has_value());
  // A run the program did not finish need only be the beginning of the replay.
  const std::string stopped = text.substr(0, text.find("Generation N: 5\n"));
  EXPECT_EQ(FindSeed(OnlyRun(stopped), {10, 10}).value().seed, 1U);
}

// When generation 0 scores nothing, the listing shows the second population,
// drawn from where the first one left the generator.
TEST(SeedSearchTest, FollowsARecreatedFirstGeneration) {
  test_support::UnreachableAt firstAttempt(0);
  const ReportRun run = OnlyRun(test_support::ReportOf(1, &firstAttempt));
  const auto roots = RootsOfFirstListing(run.listings.at(0));
  ASSERT_TRUE(roots.has_value());
  EXPECT_FALSE(DrawsRoots(1, *roots));
  EXPECT_TRUE(DrawsRoots(StateAfterPopulation(1), *roots));
}

}  // namespace
}  // namespace gep::study
