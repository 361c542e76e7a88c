#include "study/score.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/experiment_file.hpp"
#include "genome/fitness_case.hpp"
#include "report/format.hpp"
#include "report/reader.hpp"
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

// Each gene reads its own constants: a * a + c1 of gene 0, and c0 of gene 1.
TEST(ScoreTest, TakesTheConstantsOfEveryGene) {
  experiment::Experiment experiment;
  experiment.genes = 2;
  experiment.constants = 2;
  const std::vector<double> constants = {0.5, -3.25, 7.0, 1.0};
  const ChromosomeScore score =
      ScoreChromosome("+*?aaaaaaaaaa1000000?aaaaaaaaaaaa0000000", experiment, constants);
  const genome::FitnessCases cases = genome::MakeFitnessCases();
  ASSERT_TRUE(score.viable);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    const double a = cases[k].a;
    EXPECT_EQ(score.geneValues[0][k], a * a + -3.25);
    EXPECT_EQ(score.geneValues[1][k], 7.0);
    EXPECT_EQ(score.linkedValues[k], a * a + -3.25 + 7.0);
  }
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
    const auto runs = report::ParseReport(test_support::Fixture(name));
    ASSERT_TRUE(runs) << runs.refusal().Text();
    for (const report::GenerationListing& listing : runs->at(0).listings) {
      for (const report::ListedChromosome& chromosome : listing.chromosomes) {
        std::string printed;
        report::AppendGeneral(printed, ScoreChromosome(chromosome.symbols).fitness,
                              report::kListingDigits);
        ASSERT_EQ(printed, chromosome.fitnessText)
            << "generation " << listing.generation << ": " << chromosome.symbols;
      }
    }
  }
}

// The same for runs of other experiments: two terminals, four genes, a
// population of 50, linked by addition and by multiplication with a
// one-argument function in the set.
TEST(ScoreTest, AgreesWithTheListingsOfOtherExperiments) {
  const std::string file = std::string(GEP_FIXTURE_DIR) + "/two_terminal_experiment.toml";
  const std::vector<std::string> kOverrides[] = {
      {}, {"linking_function=*", "head_length=4", "functions=+-*/Q", "generations=20"}};
  for (const std::vector<std::string>& overrides : kOverrides) {
    SCOPED_TRACE(overrides.size());
    const experiment::Experiment experiment = *experiment::LoadExperiment(file, overrides);
    const auto runs = report::ParseReport(test_support::ReportOf(7, experiment));
    ASSERT_TRUE(runs) << runs.refusal().Text();
    int nonViable = 0;
    for (const report::GenerationListing& listing : runs->at(0).listings) {
      for (const report::ListedChromosome& chromosome : listing.chromosomes) {
        const ChromosomeScore score = ScoreChromosome(chromosome.symbols, experiment);
        std::string printed;
        report::AppendGeneral(printed, score.fitness, report::kListingDigits);
        ASSERT_EQ(printed, chromosome.fitnessText)
            << "generation " << listing.generation << ": " << chromosome.symbols;
        nonViable += score.viable ? 0 : 1;
      }
    }
    // Non-viable chromosomes were met, so both ways of scoring were compared.
    EXPECT_GT(nonViable, 0);
  }
}

}  // namespace
}  // namespace gep::study
