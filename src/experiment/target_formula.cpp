#include "experiment/target_formula.hpp"

#include <fmt/format.h>
#include <muParser.h>

#include <algorithm>
#include <cmath>

#include "experiment/case_file.hpp"

namespace gep::experiment {

namespace {

constexpr const char* kKey = "target";

// The optimiser would rewrite powers as products and fuse additions, which
// changes last bits: unoptimised, a^4 is std::pow(a, 4) and sums run left to right.
void SetUp(mu::Parser& parser, const std::string& target) {
  parser.EnableOptimizer(false);
  parser.SetExpr(target);
}

}  // namespace

Expected<std::string> FormulaTerminals(const std::string& target, const std::string& where) {
  std::string terminals;
  // muParser refuses by exception; its message becomes the refusal's reason here.
  try {
    mu::Parser parser;
    SetUp(parser, target);
    for (const auto& [name, unused] : parser.GetUsedVar()) {
      const Expected<char> terminal = TerminalNamed(name);
      if (!terminal) return Refusal{where, kKey, "unknown name: " + terminal.refusal().reason};
      terminals += *terminal;
    }
  } catch (const mu::Parser::exception_type& error) {
    return Refusal{where, kKey, error.GetMsg()};
  }
  if (terminals.empty()) return Refusal{where, kKey, "the formula names no terminal"};
  std::ranges::sort(terminals);
  return terminals;
}

Expected<genome::CaseTable> ComputeTargets(const std::string& target, const std::string& terminals,
                                           const std::vector<std::vector<double>>& points,
                                           const std::string& where) {
  genome::CaseTable table;
  table.terminals = terminals;
  std::vector<double> values(terminals.size());
  table.inputs.resize(points.size() * values.size());
  try {
    mu::Parser parser;
    SetUp(parser, target);
    for (std::size_t t = 0; t < values.size(); ++t) {
      parser.DefineVar(std::string(1, terminals[t]), &values[t]);
    }
    for (std::size_t k = 0; k < points.size(); ++k) {
      for (std::size_t t = 0; t < values.size(); ++t) {
        values[t] = points[k][t];
        table.inputs[t * points.size() + k] = points[k][t];
      }
      const double value = parser.Eval();
      if (!std::isfinite(value)) {
        return Refusal{where, kKey, fmt::format("not a finite number at point {}", k + 1)};
      }
      table.targets.push_back(value);
    }
  } catch (const mu::Parser::exception_type& error) {
    return Refusal{where, kKey, error.GetMsg()};
  }
  return table;
}

}  // namespace gep::experiment
