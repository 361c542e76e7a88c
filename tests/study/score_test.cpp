#include "study/score.hpp"

#include <gtest/gtest.h>

#include <string>

#include "driver/report.hpp"
#include "genome/fitness_case.hpp"
#include "study/report_file.hpp"
#include "support/report_files.hpp"

namespace gep::study {
namespace {

TEST(ScoreTest, GivesEachGenesValueAtEveryCase) {
  // Genes a + a, a * a and a.
  const ChromosomeScore score = ScoreChromosome("+aaaaaaaaaaaa*aaaaaaaaaaaaaaaaaaaaaaaaa");
  const genome::FitnessCases cases = genome::MakeFitnessCases();
  ASSERT_TRUE(score.viable);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    const double a = cases[k].a;
    EXPECT_EQ(score.geneValues[0][k], a + a);
    EXPECT_EQ(score.geneValues[1][k], a * a);
    EXPECT_EQ(score.geneValues[2][k], a);
    EXPECT_EQ(score.linkedValues[k], a + a + a * a + a);
  }
  EXPECT_GT(score.fitness, 0.0);
  EXPECT_LT(score.fitness, 1000.0);
}

TEST(ScoreTest, ExactFormulaScoresTheMaximum) {
  const ChromosomeScore score = ScoreChromosome("**+*a/aaaaaaa++-*-+aaaaaaa**a+-*aaaaaaa");
  EXPECT_TRUE(score.viable);
  EXPECT_EQ(score.fitness, 1000.0);
}

TEST(ScoreTest, DivisionByZeroMakesOnlyItsGeneNonViable) {
  // a/(a-a), a + a, a*(a/a)
  const ChromosomeScore score = ScoreChromosome("/a-aaaaaaaaaa+aaaaaaaaaaaa*a/aaaaaaaaaa");
  EXPECT_FALSE(score.viable);
  EXPECT_EQ(score.fitness, 0.0);
  EXPECT_FALSE(score.geneViable[0]);
  EXPECT_TRUE(score.geneViable[1]);
  EXPECT_TRUE(score.geneViable[2]);
}

// Every chromosome the kept reports list scores, printed as the listing prints
// it, the fitness listed beside it.
TEST(ScoreTest, AgreesWithEveryListedFitness) {
  for (const char* name : {"seed_1_report.txt", "seed_117_report.txt"}) {
    SCOPED_TRACE(name);
    const ParsedReport report = ParseReport(test_support::Fixture(name));
    ASSERT_EQ(report.error, "");
    for (const GenerationListing& listing : report.runs.at(0).listings) {
      for (const ListedChromosome& chromosome : listing.chromosomes) {
        std::string printed;
        driver::AppendGeneral(printed, ScoreChromosome(chromosome.symbols).fitness, 7);
        ASSERT_EQ(printed, chromosome.fitnessText)
            << "generation " << listing.generation << ": " << chromosome.symbols;
      }
    }
  }
}

}  // namespace
}  // namespace gep::study
