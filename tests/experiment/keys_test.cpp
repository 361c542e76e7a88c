#include "experiment/keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "experiment/digest.hpp"
#include "experiment/experiment_file.hpp"
#include "experiment/resolve.hpp"

namespace gep::experiment {
namespace {

bool StatesAMember(const KeyRow& row) {
  return !std::holds_alternative<std::monostate>(row.member);
}

// A value of each kind other than the program's, as --set states it and as
// the canonical text writes it back.
struct Sample {
  std::string stated;
  std::string canonical;
};

Sample SampleOf(const KeyRow& row) {
  switch (row.kind) {
    case Kind::kCount: return {"5", "5"};
    case Kind::kRate: return {"0.25", "0.25"};
    case Kind::kNumber: return {"2.5", "2.5"};
    case Kind::kLengths: return {"[1, 4]", "1,4"};
    case Kind::kFunctionString: return {"+Q-", "+Q-"};
    case Kind::kLinkingCharacter: return {"%", "%"};
    case Kind::kRange: return {"[-2, 3.5]", "-2,3.5"};
    case Kind::kChoice: {
      // A measure that takes any targets and weights, so that the samples of
      // the cases and of the weight column go with it.
      if (row.key == KeyOf(&Experiment::fitness)) return {"r2", "r2"};
      // The last word: never the default, which is the first.
      const std::string word(row.choices.substr(row.choices.rfind('|') + 1));
      return {word, word};
    }
    case Kind::kColumnName: return {"w", "w"};
    default: return {};
  }
}

// The settings a key's sample needs beside it to be accepted: weights need a
// measure that takes them, and the wheel more points than chromosomes.
std::vector<std::string> CompanionsOf(const KeyRow& row) {
  if (row.key == KeyOf(&Experiment::roulettePoints)) return {"population_size=4"};
  if (row.key == KeyOf(&Experiment::weightColumn)) {
    return {"cases=" + std::string(GEP_FIXTURE_DIR) + "/weighted_cases.csv",
            "fitness=" + SampleOf(*FindKey(KeyOf(&Experiment::fitness))).stated};
  }
  return {};
}

bool SetBy(const std::vector<std::string>& settings, const KeyRow& row) {
  return std::ranges::any_of(settings, [&](const std::string& setting) {
    return setting.starts_with(std::string(row.key) + "=");
  });
}

// Each key read from "key=value" lands in its member (and in its run
// parameter), and comes back in the canonical text and the record as stated,
// every other key keeping the program's value.
TEST(KeyTableTest, EveryKeyRoundTripsThroughSetTheTextAndTheRecord) {
  const Experiment program;
  for (const KeyRow& row : kKeys) {
    if (!StatesAMember(row)) continue;
    SCOPED_TRACE(row.key);
    const Sample sample = SampleOf(row);
    std::vector<std::string> settings = {std::string(row.key) + "=" + sample.stated};
    // Unstated, the roulette's points follow the population; here they stay the program's.
    if (row.check != Check::kDrawablePoints) settings.emplace_back("roulette_points=300");
    const std::vector<std::string> companions = CompanionsOf(row);
    settings.insert(settings.end(), companions.begin(), companions.end());
    const Expected<Experiment> loaded = LoadExperiment(std::nullopt, settings);
    ASSERT_TRUE(loaded) << loaded.refusal().Text();
    for (const KeyRow& other : kKeys) {
      if (!StatesAMember(other) || SetBy(companions, other)) continue;
      const std::string expected = &other == &row ? sample.canonical : KeyValueText(other, program);
      EXPECT_EQ(KeyValueText(other, *loaded), expected) << other.key;
    }
    const std::string line = std::string(row.key) + "=" + sample.canonical + "\n";
    const nlohmann::ordered_json record = ExperimentRecord(*loaded);
    if (row.sameResultsForEveryValue) {
      // Named by neither: the experiment is the program's.
      EXPECT_EQ(CanonicalText(*loaded), CanonicalText(program));
      EXPECT_FALSE(record.contains(std::string(row.key)));
    } else {
      EXPECT_NE(CanonicalText(*loaded).find(line), std::string::npos) << CanonicalText(*loaded);
      EXPECT_EQ(record[std::string(row.key)],
                nlohmann::ordered_json::parse(TakesText(row.kind) ? "\"" + sample.stated + "\""
                                                                  : sample.stated));
    }
    if (row.resolved.index() != 0) {
      // The run takes the value as it stands: the resolved parameters of the
      // loaded experiment differ from the program's in this key.
      const genome::RunParameters params = ResolveRunParameters(*loaded);
      std::visit(
          [&](auto member) {
            if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
              using Value = std::decay_t<decltype((*loaded).*member)>;
              const auto resolved = std::get<Value genome::RunParameters::*>(row.resolved);
              EXPECT_EQ(params.*resolved, (*loaded).*member);
              EXPECT_NE(params.*resolved, program.*member);
            }
          },
          row.member);
    }
  }
}

// The text and the record hold every key once, in table order: the digest of
// stored results depends on the order of the text. The keys added later are
// named only away from their defaults, so that the experiments stored before
// them keep their digests.
TEST(KeyTableTest, TextAndRecordHoldEveryKeyOnceInTableOrder) {
  std::vector<std::string> everyKey;
  std::vector<std::string> settings;
  for (const KeyRow& row : kKeys) {
    // Tuning takes real constants, and the other samples make them integers; a
    // weight column needs a case file and a measure that weighs cases.
    if (!StatesAMember(row) || row.key == KeyOf(&Experiment::constantOptimization) ||
        row.kind == Kind::kColumnName) {
      continue;
    }
    if (row.omittedAtDefault) settings.push_back(std::string(row.key) + "=" + SampleOf(row).stated);
    // A key that changes no result is named by neither, at any value.
    if (row.sameResultsForEveryValue) continue;
    everyKey.emplace_back(row.key);
  }
  const Expected<Experiment> away = LoadExperiment(std::nullopt, settings);
  ASSERT_TRUE(away) << away.refusal().Text();
  std::vector<std::string> firstKeys;
  for (const KeyRow& row : kKeys) {
    if (StatesAMember(row) && !row.omittedAtDefault) firstKeys.emplace_back(row.key);
  }

  for (const auto& [experiment, expectedKeys] :
       {std::pair{Experiment{}, firstKeys}, std::pair{*away, everyKey}}) {
    std::vector<std::string> textKeys;
    std::istringstream text(CanonicalText(experiment));
    for (std::string line; std::getline(text, line) && !line.starts_with("terminals=");) {
      textKeys.push_back(line.substr(0, line.find('=')));
    }
    EXPECT_EQ(textKeys, expectedKeys);

    std::vector<std::string> recordKeys;
    const nlohmann::ordered_json record = ExperimentRecord(experiment);
    for (const auto& [key, value] : record.items()) recordKeys.push_back(key);
    std::vector<std::string> expected = {"digest"};
    expected.insert(expected.end(), expectedKeys.begin(), expectedKeys.end());
    expected.insert(expected.end(), {"terminals", "case_count"});
    // test_fraction's sample holds some of the cases out.
    if (experiment.testCases.caseCount() > 0) expected.emplace_back("test_case_count");
    EXPECT_EQ(recordKeys, expected);
  }
}

TEST(KeyTableTest, DefaultsAreTheProgramsOwnExperiment) {
  const std::map<std::string_view, std::string> kProgram = {
      {"population_size", "30"},
      {"generations", "50"},
      {"head_length", "6"},
      {"genes", "3"},
      {"functions", "*+-/"},
      {"linking_function", "+"},
      {"mutation_rate", "0.044"},
      {"one_point_rate", "0.3"},
      {"two_point_rate", "0.3"},
      {"gene_recombination_rate", "0.1"},
      {"gene_transposition_rate", "0.1"},
      {"is_rate", "0.1"},
      {"is_lengths", "1,2,3"},
      {"ris_rate", "0.1"},
      {"ris_lengths", "1,2,3"},
      {"selection_range", "100"},
      {"precision", "0.01"},
      {"roulette_points", "300"},
      {"constants", "0"},
      {"constant_domain_length", "0"},
      {"constant_range", "-10,10"},
      {"constant_kind", "real"},
      {"dc_mutation_rate", "0.044"},
      {"dc_inversion_rate", "0.1"},
      {"dc_transposition_rate", "0.1"},
      {"constant_mutation_rate", "0.01"},
      {"constant_optimization", "none"},
      {"optimization_iterations", "10"},
      {"optimized_per_generation", "1"},
      {"fitness", "absolute"},
      {"threshold", "0.5"},
      {"test_fraction", "0"},
      {"split_seed", "1"},
      {"weight_column", ""},
      {"cache_mib", "256"},
  };
  std::map<std::string_view, std::string> defaults;
  for (const KeyRow& row : kKeys) {
    if (StatesAMember(row)) defaults[row.key] = KeyValueText(row, Experiment{});
  }
  EXPECT_EQ(defaults, kProgram);
  EXPECT_EQ(DefaultExperimentDigest(), "0b1f56d6c69f7270");
}

// The labels are the words the program's own report writes before each value.
TEST(KeyTableTest, HeaderLabelsAreThoseOfTheProgramsReport) {
  std::ifstream file(std::filesystem::path(GEP_FIXTURE_DIR) / "seed_1_report.txt");
  const std::string report((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  const std::string header = report.substr(0, report.find("Generation N: "));
  ASSERT_FALSE(header.empty());
  // Keys added later (the constants') state a line only when a run uses them.
  for (const KeyRow& row : kKeys) {
    if (row.headerLabel.empty()) continue;
    SCOPED_TRACE(row.key);
    EXPECT_EQ(header.find("\n" + std::string(row.headerLabel)) != std::string::npos,
              !row.omittedAtDefault);
  }
}

}  // namespace
}  // namespace gep::experiment
