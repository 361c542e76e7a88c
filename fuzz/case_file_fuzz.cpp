// Feeds any bytes to the case-file reader as a CSV's text. The reader must
// accept or refuse without a fault; what it accepts must be a consistent case
// table: one input per terminal and case, names for all terminals or none,
// distinct terminals whose text reads back, finite values; read again with a
// weight column "w", weights of each case, at least 0 and of a positive sum.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "experiment/case_file.hpp"
#include "genome/symbol_text.hpp"

namespace {

using namespace gep;

void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckTable(const genome::CaseTable& cases) {
  const auto terminals = static_cast<std::size_t>(cases.terminalCount());
  Check(terminals >= 1 && terminals <= static_cast<std::size_t>(genome::kTerminalAlphabetSize));
  Check(cases.caseCount() >= 1);
  Check(cases.inputs.size() == terminals * cases.targets.size());
  Check(cases.names.empty() || cases.names.size() == terminals);
  for (std::size_t t = 0; t < terminals; ++t) {
    Check(cases.terminals.find(cases.terminals[t]) == t);
    Check(cases.names.empty() || !experiment::TerminalNameFault(cases.names[t]));
  }
  Check(genome::SymbolsOfText(genome::SymbolText(cases.terminals)) == cases.terminals);
  for (const double value : cases.inputs) Check(std::isfinite(value));
  for (const double value : cases.targets) Check(std::isfinite(value));
}

void CheckWeights(const genome::CaseTable& cases) {
  Check(cases.weights.size() == cases.targets.size());
  double sum = 0.0;
  for (const double weight : cases.weights) {
    Check(std::isfinite(weight) && weight >= 0.0);
    sum += weight;
  }
  Check(sum > 0.0);
}

template <typename Result>
void CheckResult(const Result& cases, bool weighted) {
  if (!cases) {
    Check(!cases.refusal().reason.empty());
    return;
  }
  CheckTable(*cases);
  if (weighted) {
    CheckWeights(*cases);
  } else {
    Check(cases->weights.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckResult(experiment::ParseCaseText(text, "fuzz.csv", "fuzz"), false);
  CheckResult(experiment::ParseCaseText(text, "fuzz.csv", "fuzz", {"cases", "w"}), true);
  return 0;
}
