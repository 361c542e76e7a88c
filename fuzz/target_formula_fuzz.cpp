// Feeds any bytes to the target formula reader: the first line is the
// formula, and the bytes after it, eight to a double (NaN, infinities and
// subnormals included), the values of its variables at up to four points. The
// reader must accept or refuse without a fault; the variables it accepts are
// distinct column names in order, and the cases it computes hold the points as
// given and a finite target at each, the same on a second computation.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/case_file.hpp"
#include "experiment/target_formula.hpp"

namespace {

using namespace gep;

constexpr std::size_t kMostPoints = 4;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void CheckVariables(const std::vector<std::string>& variables) {
  Check(!variables.empty());
  Check(std::ranges::is_sorted(variables));
  Check(std::ranges::adjacent_find(variables) == variables.end());
  for (const std::string& name : variables) Check(!experiment::TerminalNameFault(name));
}

// As many points as the bytes fill, each a value for every variable.
std::vector<std::vector<double>> ReadPoints(std::string_view bytes, std::size_t variableCount) {
  std::vector<std::vector<double>> points;
  constexpr std::size_t kDouble = sizeof(double);
  while (points.size() < kMostPoints && bytes.size() >= variableCount * kDouble) {
    std::vector<double>& point = points.emplace_back();
    for (std::size_t t = 0; t < variableCount; ++t) {
      std::array<char, kDouble> raw{};
      std::memcpy(raw.data(), bytes.data(), kDouble);
      point.push_back(std::bit_cast<double>(raw));
      bytes.remove_prefix(kDouble);
    }
  }
  return points;
}

void CheckCases(const genome::CaseTable& cases, const std::vector<std::vector<double>>& points,
                const std::vector<std::string>& variables) {
  Check(cases.terminals.size() == variables.size());
  Check(cases.targets.size() == points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    Check(std::isfinite(cases.targets[k]));
    for (std::size_t t = 0; t < variables.size(); ++t) {
      Check(SameBits(cases.inputs[t * points.size() + k], points[k][t]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = std::min(input.find('\n'), input.size());
  const std::string formula(input.substr(0, end));
  const std::string_view values = input.substr(std::min(end + 1, input.size()));
  const auto variables = experiment::FormulaVariables(formula, "fuzz.toml");
  if (!variables) {
    Check(!variables.refusal().reason.empty());
    return 0;
  }
  CheckVariables(*variables);
  const std::vector<std::vector<double>> points = ReadPoints(values, variables->size());
  const auto cases = experiment::ComputeTargets(formula, *variables, points, "fuzz.toml");
  const auto again = experiment::ComputeTargets(formula, *variables, points, "fuzz.toml");
  Check(cases.has_value() == again.has_value());
  if (!cases) {
    Check(!cases.refusal().reason.empty());
    return 0;
  }
  CheckCases(*cases, points, *variables);
  for (std::size_t k = 0; k < points.size(); ++k) {
    Check(SameBits(cases->targets[k], again->targets[k]));
  }
  return 0;
}
