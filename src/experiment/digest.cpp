/*
 * Turns an experiment into a canonical text and hashes it with 64-bit FNV-1a into a hexadecimal
 * digest. It also builds the JSON record of a result line. The key table kKeys fixes the order of
 * both. OmittedFrom decides which keys both leave out, and keys without a member (the cases) write
 * nothing. NamesRecord writes the map from terminal text to column name that ReadNamesRecord reads
 * back.
 */
#include "experiment/digest.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <iterator>
#include <type_traits>
#include <variant>

namespace gep::experiment {

namespace {

// Calls `use` with the value of `row`'s member; not at all for a key that
// states the cases.
template <typename Use>
void WithValue(const KeyRow& row, const Experiment& experiment, const Use& use) {
  // The variant holds a pointer to an Experiment member; its monostate alternative marks a key
  // that states the cases.
  std::visit(
      [&](auto member) {
        if constexpr (!std::is_same_v<decltype(member), std::monostate>) use(experiment.*member);
      },
      row.member);
}

}  // namespace

nlohmann::ordered_json NamesRecord(const genome::CaseTable& cases) {
  nlohmann::ordered_json names = nlohmann::ordered_json::object();
  for (std::size_t t = 0; t < cases.names.size(); ++t) {
    names[genome::SymbolText(cases.terminals.substr(t, 1))] = cases.names[t];
  }
  return names;
}

std::optional<std::vector<std::string>> ReadNamesRecord(const nlohmann::json& record,
                                                        std::string_view terminals) {
  // The size check and the lookup of each terminal together require exactly those keys. Terminals
  // "ab" against {"a":"x","c":"y"} pass the size check but fail at "b".
  if (!record.is_object() || record.size() != terminals.size()) return std::nullopt;
  std::vector<std::string> names;
  // Looked up by key: a reader need not keep the object's order.
  for (std::size_t t = 0; t < terminals.size(); ++t) {
    const auto entry = record.find(genome::SymbolText(terminals.substr(t, 1)));
    if (entry == record.end() || !entry->is_string()) return std::nullopt;
    names.push_back(entry->get<std::string>());
  }
  return names;
}

bool OmittedFrom(const KeyRow& row, const Experiment& experiment) {
  // Such a key is left out whatever its value.
  if (row.sameResultsForEveryValue) return true;
  if (!row.omittedAtDefault) return false;
  // Built once from the member initialisers, which hold the defaults.
  static const Experiment defaults;
  bool same = false;
  std::visit(
      [&](auto member) {
        if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
          same = experiment.*member == defaults.*member;
        }
      },
      row.member);
  return same;
}

std::string KeyValueText(const KeyRow& row, const Experiment& experiment) {
  std::string text;
  WithValue(row, experiment, [&text](const auto& value) {
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<Value, std::vector<int>> ||
                  std::is_same_v<Value, std::vector<double>>) {
      // A vector is joined by commas, so {1,2,3} becomes "1,2,3".
      text = fmt::format("{}", fmt::join(value, ","));
    } else {
      text = fmt::format("{}", value);
    }
  });
  return text;
}

namespace {

// One line per case, its inputs, then its target; then the weights when weighted.
void AppendCases(std::string& text, const genome::CaseTable& cases) {
  auto out = std::back_inserter(text);
  for (int k = 0; k < cases.caseCount(); ++k) {
    for (int t = 0; t < cases.terminalCount(); ++t) fmt::format_to(out, "{},", cases.Input(t, k));
    fmt::format_to(out, "{}\n", cases.targets[static_cast<std::size_t>(k)]);
  }
  if (!cases.weights.empty()) fmt::format_to(out, "weights={}\n", fmt::join(cases.weights, ","));
}

}  // namespace

std::string CanonicalText(const Experiment& experiment) {
  std::string text;
  auto out = std::back_inserter(text);
  // The line order is the table's order, so reordering kKeys changes every digest.
  for (const KeyRow& row : kKeys) {
    if (std::holds_alternative<std::monostate>(row.member) || OmittedFrom(row, experiment))
      continue;
    fmt::format_to(out, "{}={}\n", row.key, KeyValueText(row, experiment));
  }
  const genome::CaseTable& cases = experiment.cases;
  fmt::format_to(out, "terminals={}\n", genome::SymbolText(cases.terminals));
  // Only named columns add a line, so the digests of letter columns stay as they were.
  if (!cases.names.empty()) fmt::format_to(out, "names={}\n", fmt::join(cases.names, ","));
  AppendCases(text, cases);
  // Only held-out data adds lines, so the digests of experiments without stay as they were.
  if (experiment.testCases.caseCount() > 0) {
    fmt::format_to(out, "test_cases={}\n", experiment.testCases.caseCount());
    AppendCases(text, experiment.testCases);
  }
  return text;
}

std::uint64_t Fnv1a64(std::string_view bytes) {
  // For empty input the offset basis is returned unchanged, giving the digest "cbf29ce484222325".
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : bytes) {
    // The cast keeps bytes above 0x7F as 128 to 255 rather than negative values.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string ExperimentDigest(const Experiment& experiment) {
  // The hash is zero-padded to 16 lowercase hexadecimal digits.
  return fmt::format("{:016x}", Fnv1a64(CanonicalText(experiment)));
}

const std::string& DefaultExperimentDigest() {
  // Computed on the first call and reused afterwards.
  static const std::string digest = ExperimentDigest(Experiment{});
  return digest;
}

nlohmann::ordered_json ExperimentRecord(const Experiment& experiment) {
  nlohmann::ordered_json record;
  record["digest"] = ExperimentDigest(experiment);
  for (const KeyRow& row : kKeys) {
    if (OmittedFrom(row, experiment)) continue;
    WithValue(row, experiment, [&](const auto& value) {
      // A character is recorded as a one-character string.
      if constexpr (std::is_same_v<std::decay_t<decltype(value)>, char>) {
        // Otherwise assigned directly, which would record a char as a number.
        record[std::string(row.key)] = std::string(1, value);
      } else {
        record[std::string(row.key)] = value;
      }
    });
  }
  record["terminals"] = genome::SymbolText(experiment.cases.terminals);
  if (!experiment.cases.names.empty()) record["names"] = NamesRecord(experiment.cases);
  // Counts only the training cases when a split or test file is present; the test cases get their
  // own field.
  record["case_count"] = experiment.cases.caseCount();
  if (experiment.testCases.caseCount() > 0) {
    record["test_case_count"] = experiment.testCases.caseCount();
  }
  return record;
}

}  // namespace gep::experiment
