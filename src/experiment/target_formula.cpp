#include "experiment/target_formula.hpp"

#include <fmt/format.h>
#include <muParser.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "experiment/case_file.hpp"
#include "expression/evaluate.hpp"
#include "genome/fitness_case.hpp"
#include "genome/functions.hpp"

namespace gep::experiment {

namespace {

constexpr const char* kKey = "target";

// The function written as `kSymbol`, computed as the evaluator computes it
// (one case fills no register wider than the baseline's); NaN where the
// evaluator rejects, which refuses the target.
template <char kSymbol>
double CallThree(double x, double y, double z) {
  double result = 0.0;
  const bool accepted = expression::ApplyAtEveryCase(
      expression::VectorWidth::kSse2, kSymbol, std::span(&x, 1), std::span(&y, 1), std::span(&z, 1),
      genome::ComputeOverflowLimit(), std::span(&result, 1));
  return accepted ? result : std::numeric_limits<double>::quiet_NaN();
}

template <char kSymbol>
double Call(double x, double y) {
  return CallThree<kSymbol>(x, y, y);
}

template <char kSymbol>
double CallOne(double x) {
  return CallThree<kSymbol>(x, x, x);
}

// Every function of the table that has a name of letters, as a call, in place
// of the parser's own function of that name: a target's sin is the evaluator's.
template <std::size_t... kRows>
void DefineFunctions(mu::Parser& parser, std::index_sequence<kRows...>) {
  const auto define = [&parser]<std::size_t kRow>() {
    constexpr genome::FunctionRow kFunction = genome::kFunctions[kRow];
    if constexpr (kFunction.name[0] >= 'a' && kFunction.name[0] <= 'z') {
      if constexpr (kFunction.arity == 1) {
        parser.DefineFun(std::string(kFunction.name), &CallOne<kFunction.symbol>);
      } else if constexpr (kFunction.arity == 2) {
        parser.DefineFun(std::string(kFunction.name), &Call<kFunction.symbol>);
      } else {
        parser.DefineFun(std::string(kFunction.name), &CallThree<kFunction.symbol>);
      }
    }
  };
  (define.template operator()<kRows>(), ...);
}

// The optimiser would rewrite powers as products and fuse additions, which
// changes last bits: unoptimised, a^4 is std::pow(a, 4) and sums run left to right.
void SetUp(mu::Parser& parser, const std::string& target) {
  parser.EnableOptimizer(false);
  DefineFunctions(parser, std::make_index_sequence<std::size(genome::kFunctions)>());
  parser.SetExpr(target);
}

// Why `target` is not one expression: muParser also reads assignments
// ("a=5" sets a) and lists of expressions ("a,a+1" yields the last), which
// would compute something else than the formula seems to say. Commas inside
// a call's parentheses separate its arguments.
std::optional<std::string> NotOneExpression(std::string_view target) {
  int depth = 0;
  for (std::size_t i = 0; i < target.size(); ++i) {
    const char c = target[i];
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (c == ',' && depth <= 0) {
      return "a target is one expression, not a list separated by ','";
    }
    const bool comparison =
        (i > 0 && std::string_view("<>!=").find(target[i - 1]) != std::string_view::npos) ||
        (i + 1 < target.size() && target[i + 1] == '=');
    if (c == '=' && !comparison) {
      return "a target is an expression, not an assignment with '='";
    }
  }
  return std::nullopt;
}

// muParser does not read a number beyond the doubles' range as a number and
// takes its text for a variable's name: say what it is instead.
std::optional<std::string> NumberOutOfRange(const std::string& name) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
  if (error != std::errc::result_out_of_range || end != name.data() + name.size()) {
    return std::nullopt;
  }
  return name + " is out of the range of a double";
}

}  // namespace

Expected<std::vector<std::string>> FormulaVariables(const std::string& target,
                                                    const std::string& where) {
  if (const auto fault = NotOneExpression(target)) return Refusal{where, kKey, *fault};
  std::vector<std::string> variables;
  // muParser refuses by exception; its message becomes the refusal's reason here.
  try {
    mu::Parser parser;
    SetUp(parser, target);
    // The variables come in the order of their names.
    for (const auto& [name, unused] : parser.GetUsedVar()) {
      if (const auto fault = NumberOutOfRange(name)) return Refusal{where, kKey, *fault};
      if (const auto fault = TerminalNameFault(name)) {
        return Refusal{where, kKey, "unknown name: " + *fault};
      }
      variables.push_back(name);
    }
  } catch (const mu::Parser::exception_type& error) {
    return Refusal{where, kKey, error.GetMsg()};
  }
  if (variables.empty()) return Refusal{where, kKey, "the formula names no terminal"};
  std::ranges::sort(variables);
  return variables;
}

Expected<genome::CaseTable> ComputeTargets(const std::string& target,
                                           const std::vector<std::string>& variables,
                                           const std::vector<std::vector<double>>& points,
                                           const std::string& where) {
  Expected<genome::NamedTerminals> named = TerminalsNamed(variables, where, kKey);
  if (!named) return named.refusal();
  genome::CaseTable table;
  table.terminals = std::move(named->terminals);
  table.names = std::move(named->names);
  std::vector<double> values(variables.size());
  table.inputs.resize(points.size() * values.size());
  try {
    mu::Parser parser;
    SetUp(parser, target);
    for (std::size_t t = 0; t < values.size(); ++t) {
      parser.DefineVar(variables[t], &values[t]);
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
