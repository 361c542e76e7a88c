/*
 * Tests the experiment digest. CanonicalText writes every setting and case of an Experiment as
 * key=value lines, Fnv1a64 hashes that text, and ExperimentDigest gives the hash as 16 hexadecimal
 * digits. ExperimentRecord puts the same values into an ordered JSON object led by the digest.
 * ReadNamesRecord reads the names object back, checked against a terminal string.
 */
#include "experiment/digest.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace gep::experiment {
namespace {

TEST(ExperimentDigestTest, IsFnv1aOfTheCanonicalText) {
  // The published test vectors of 64-bit FNV-1a.
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ULL);
  const Experiment program;
  const std::string text = CanonicalText(program);
  // The first 90 characters cover exactly the first six lines, so both their order and their
  // spelling are fixed.
  EXPECT_EQ(text.substr(0, 90),
            "population_size=30\ngenerations=50\nhead_length=6\ngenes=3\nfunctions=*+-/\n"
            "linking_function=+\n");
  EXPECT_NE(text.find("\nmutation_rate=0.044\n"), std::string::npos);
  EXPECT_NE(text.find("\nis_lengths=1,2,3\n"), std::string::npos);
  // The cases follow the terminals line, one input,target pair per line, with doubles written to
  // enough digits to read back the same value.
  EXPECT_NE(text.find("\nterminals=a\n2.455,59.603401725625005\n"), std::string::npos) << text;
  // {:016x} pads with zeros to 16 digits, so every digest has the same length.
  EXPECT_EQ(ExperimentDigest(program), fmt::format("{:016x}", Fnv1a64(text)));
  // Result files written today are compared with later ones by this value.
  EXPECT_EQ(DefaultExperimentDigest(), "0b1f56d6c69f7270");
}

TEST(ExperimentDigestTest, DiffersWhenAnyValueOrCaseDiffers) {
  using Change = std::function<void(Experiment&)>;
  const Change kChanges[] = {
      [](Experiment& e) { e.populationSize = 31; },
      [](Experiment& e) { e.generations = 51; },
      [](Experiment& e) { e.headLength = 7; },
      [](Experiment& e) { e.genes = 4; },
      [](Experiment& e) { e.functions = "+*-/"; },
      [](Experiment& e) { e.linkingFunction = '*'; },
      [](Experiment& e) { e.mutationRate = 0.045; },
      [](Experiment& e) { e.onePointRate = 0.2; },
      [](Experiment& e) { e.twoPointRate = 0.2; },
      [](Experiment& e) { e.geneRecombinationRate = 0.2; },
      [](Experiment& e) { e.geneTranspositionRate = 0.2; },
      [](Experiment& e) { e.isRate = 0.2; },
      [](Experiment& e) {
        e.isLengths = {1, 2};
      },
      [](Experiment& e) { e.risRate = 0.2; },
      [](Experiment& e) {
        e.risLengths = {1, 2, 4};
      },
      [](Experiment& e) { e.selectionRange = 101; },
      [](Experiment& e) { e.precision = 0.001; },
      [](Experiment& e) { e.roulettePoints = 301; },
      [](Experiment& e) { e.cases.terminals = "b"; },
      [](Experiment& e) { e.cases.names = {"temperature"}; },
      [](Experiment& e) { e.cases.names = {"pressure"}; },
      [](Experiment& e) { e.cases.inputs[9] = -2.2793; },
      // The last bit of one target.
      [](Experiment& e) { e.cases.targets[0] = std::nextafter(e.cases.targets[0], 0.0); },
      [](Experiment& e) {
        e.cases.inputs.push_back(1.0);
        e.cases.targets.push_back(4.0);
      },
  };
  // The set starts with the default digest. Each change must add a new entry, so no two of these
  // experiments share a digest.
  std::set<std::string> digests = {ExperimentDigest(Experiment{})};
  for (std::size_t index = 0; index < std::size(kChanges); ++index) {
    SCOPED_TRACE(index);
    Experiment changed;
    kChanges[index](changed);
    // insert returns false in .second when the digest is already present.
    EXPECT_TRUE(digests.insert(ExperimentDigest(changed)).second);
    EXPECT_EQ(ExperimentDigest(changed), fmt::format("{:016x}", Fnv1a64(CanonicalText(changed))));
  }
}

TEST(ExperimentDigestTest, RecordHoldsTheDigestAndTheResolvedValues) {
  Experiment experiment;
  experiment.mutationRate = 0.05;
  const nlohmann::ordered_json record = ExperimentRecord(experiment);
  // ordered_json keeps insertion order, so the digest must be the first key.
  EXPECT_EQ(record.begin().key(), "digest");
  EXPECT_EQ(record["digest"], ExperimentDigest(experiment));
  EXPECT_EQ(record["mutation_rate"], 0.05);
  EXPECT_EQ(record["functions"], "*+-/");
  EXPECT_EQ(record["is_lengths"], nlohmann::json::array({1, 2, 3}));
  EXPECT_EQ(record["terminals"], "a");
  EXPECT_EQ(record["case_count"], 10);
  // 21 keys for an experiment with no names.
  EXPECT_EQ(record.size(), 21U);
}

TEST(ExperimentDigestTest, NamedColumnsAddTheirNamesToTheTextAndTheRecord) {
  Experiment named;
  // A terminal byte outside ASCII is written as a two-byte UTF-8 sequence, so both the text and
  // the JSON stay valid UTF-8.
  named.cases.terminals = "\x80";
  named.cases.names = {"temperature"};
  const std::string text = CanonicalText(named);
  EXPECT_NE(text.find("\nterminals=\xC4\x80\nnames=temperature\n2.455,"), std::string::npos)
      << text;
  const nlohmann::ordered_json record = ExperimentRecord(named);
  EXPECT_EQ(record["terminals"], "\xC4\x80");
  // names is an object keyed by each terminal and mapping it to its column name.
  EXPECT_EQ(record["names"], nlohmann::ordered_json::parse(R"({"\u0100":"temperature"})"));
  EXPECT_EQ(std::next(record.find("terminals")).key(), "names");
  // Read back from the record as a result file's reader parses it.
  const nlohmann::json parsed = nlohmann::json::parse(record.dump());
  // The names read back only against the same terminals. A mismatched terminal string, a value
  // that is not a string, or an array each give nullopt.
  EXPECT_EQ(ReadNamesRecord(parsed["names"], "\x80"), std::vector<std::string>{"temperature"});
  EXPECT_EQ(ReadNamesRecord(parsed["names"], "a"), std::nullopt);
  EXPECT_EQ(ReadNamesRecord(nlohmann::json::parse(R"({"a":1})"), "a"), std::nullopt);
  EXPECT_EQ(ReadNamesRecord(nlohmann::json::parse(R"(["x"])"), "a"), std::nullopt);
  // Letter columns state no names, so their text and digest are as before.
  EXPECT_EQ(ExperimentRecord(Experiment{}).count("names"), 0U);
  EXPECT_EQ(CanonicalText(Experiment{}).find("names="), std::string::npos);
}

}  // namespace
}  // namespace gep::experiment
