#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/keys.hpp"

namespace gep::experiment {

// True for a key that neither the canonical text nor the record names: one
// added later, at its default.
bool OmittedFrom(const KeyRow& row, const Experiment& experiment);

// A key's value as the canonical text writes it: whole numbers and doubles in
// the shortest form that reads back to the same value, lengths joined by
// commas, characters as they are.
std::string KeyValueText(const KeyRow& row, const Experiment& experiment);

// Every key's value, one "key=value" line each in table order, then
// "terminals=..." (their text), "names=..." when the columns have names, and
// one line per case: its inputs, then its target; "weights=..." when the cases
// are weighted. With test cases, "test_cases=N" and theirs likewise.
std::string CanonicalText(const Experiment& experiment);

// 64-bit FNV-1a (offset basis 14695981039346656037, prime 1099511628211) of the bytes.
std::uint64_t Fnv1a64(std::string_view bytes);

// The FNV-1a hash of the canonical text as 16 lowercase hexadecimal digits:
// equal for equal experiments on any machine, different when any value or case differs.
std::string ExperimentDigest(const Experiment& experiment);

// The digest of the program's own experiment.
const std::string& DefaultExperimentDigest();

// The map from each terminal's text to its column's name, in column order:
// {"a":"temperature","b":"pressure"}.
nlohmann::ordered_json NamesRecord(const genome::CaseTable& cases);

// The names a NamesRecord gives `terminals`, in their order; nothing when it
// does not give each of them, and only them, a name.
std::optional<std::vector<std::string>> ReadNamesRecord(const nlohmann::json& record,
                                                        std::string_view terminals);

// The experiment as a result line records it: "digest" first, then every
// key's value in table order, then the terminals, their names (NamesRecord,
// only when the columns have names), the number of cases and, with test data,
// "test_case_count" (the cases themselves only through the digest).
nlohmann::ordered_json ExperimentRecord(const Experiment& experiment);

}  // namespace gep::experiment
