#pragma once

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "genome/functions.hpp"

namespace gep::model {

// How tightly a written expression binds, for the formula languages: an
// operand weaker than its place asks for is bracketed.
inline constexpr int kSum = 1;
inline constexpr int kProduct = 2;
inline constexpr int kPower = 3;
inline constexpr int kAtom = 4;

// How one language writes a function: `$0`, `$1`, `$2` stand for the
// arguments' text. The code languages call a function for every operation, so
// their forms are atoms whose arguments are never bracketed.
struct Form {
  std::string_view pattern;
  int precedence = kAtom;
  std::array<int, 3> operands{};  // the least precedence each argument keeps unbracketed
};

// A function of the exported code, defined once in the file that calls it.
// `needs` names the helpers its definition calls, each defined earlier.
struct Helper {
  std::string_view name;
  std::string_view needs;
  std::string_view definition;
};

// How each language computes one function of genome::kFunctions, by its name.
// The code forms follow the evaluator: a rejection is NaN, and a NaN argument
// gives NaN, so that a rejection anywhere in the tree reaches the result.
struct FunctionForms {
  std::string_view name;
  Form c;
  std::string_view cHelper;  // the helper its form calls; "" for none
  Form python;
  std::string_view pythonHelper;
  Form latex;
  Form sympy;
};

// clang-format off
inline constexpr FunctionForms kFunctionForms[] = {
    {"+", {"gep_ok($0 + $1)"}, "gep_ok", {"_gep_ok($0 + $1)"}, "_gep_ok",
     {"$0 + $1", kSum, {kSum, kProduct}}, {"$0 + $1", kSum, {kSum, kProduct}}},
    {"-", {"gep_ok($0 - $1)"}, "gep_ok", {"_gep_ok($0 - $1)"}, "_gep_ok",
     {"$0 - $1", kSum, {kSum, kProduct}}, {"$0 - $1", kSum, {kSum, kProduct}}},
    {"*", {"gep_ok($0 * $1)"}, "gep_ok", {"_gep_ok($0 * $1)"}, "_gep_ok",
     {"$0 \\cdot $1", kProduct, {kProduct, kPower}}, {"$0*$1", kProduct, {kProduct, kPower}}},
    {"/", {"gep_div($0, $1)"}, "gep_div", {"_gep_div($0, $1)"}, "_gep_div",
     {"\\frac{$0}{$1}", kPower}, {"$0/$1", kProduct, {kProduct, kPower}}},
    {"sqrt", {"gep_sqrt($0)"}, "gep_sqrt", {"_gep_sqrt($0)"}, "_gep_sqrt",
     {"\\sqrt{$0}"}, {"sqrt($0)"}},
    {"ln", {"gep_ln($0)"}, "gep_ln", {"_gep_ln($0)"}, "_gep_ln",
     {"\\ln\\left($0\\right)", kPower}, {"log($0)"}},
    {"floor", {"gep_floor($0)"}, "gep_floor", {"np.floor($0)"}, "",
     {"\\left\\lfloor $0 \\right\\rfloor"}, {"floor($0)"}},
    {"ceil", {"gep_ceil($0)"}, "gep_ceil", {"np.ceil($0)"}, "",
     {"\\left\\lceil $0 \\right\\rceil"}, {"ceiling($0)"}},
    {"exp", {"gep_exp($0)"}, "gep_exp", {"_gep_exp($0)"}, "_gep_exp",
     {"e^{$0}", kPower}, {"exp($0)"}},
    // The remainder of whole numbers takes the sign of the dividend, as C's `%`.
    {"mod", {"gep_mod($0, $1)"}, "gep_mod", {"_gep_mod($0, $1)"}, "_gep_mod",
     {"$0 \\bmod $1", kProduct, {kPower, kPower}}, {"sign($0)*Mod(Abs($0), Abs($1))", kProduct}},
    {"pow", {"gep_pow($0, $1)"}, "gep_pow", {"_gep_pow($0, $1)"}, "_gep_pow",
     {"{$0}^{$1}", kPower, {kAtom, 0}}, {"$0**$1", kPower, {kAtom, kPower}}},
    {"sin", {"gep_ok(sin($0))"}, "gep_ok", {"_gep_ok(np.sin($0))"}, "_gep_ok",
     {"\\sin\\left($0\\right)", kPower}, {"sin($0)"}},
    {"cos", {"gep_ok(cos($0))"}, "gep_ok", {"_gep_ok(np.cos($0))"}, "_gep_ok",
     {"\\cos\\left($0\\right)", kPower}, {"cos($0)"}},
    {"tan", {"gep_ok(tan($0))"}, "gep_ok", {"_gep_ok(np.tan($0))"}, "_gep_ok",
     {"\\tan\\left($0\\right)", kPower}, {"tan($0)"}},
    {"tanh", {"gep_ok(tanh($0))"}, "gep_ok", {"_gep_ok(np.tanh($0))"}, "_gep_ok",
     {"\\tanh\\left($0\\right)", kPower}, {"tanh($0)"}},
    {"abs", {"gep_ok(fabs($0))"}, "gep_ok", {"_gep_ok(np.abs($0))"}, "_gep_ok",
     {"\\left|$0\\right|"}, {"Abs($0)"}},
    {"sq", {"gep_sq($0)"}, "gep_sq", {"_gep_sq($0)"}, "_gep_sq",
     {"{$0}^{2}", kPower, {kAtom}}, {"$0**2", kPower, {kAtom}}},
    {"cube", {"gep_cube($0)"}, "gep_cube", {"_gep_cube($0)"}, "_gep_cube",
     {"{$0}^{3}", kPower, {kAtom}}, {"$0**3", kPower, {kAtom}}},
    // The real cube root, negative for a negative argument.
    {"cbrt", {"gep_ok(cbrt($0))"}, "gep_ok", {"_gep_ok(np.cbrt($0))"}, "_gep_ok",
     {"\\sqrt[3]{$0}"}, {"sign($0)*Abs($0)**Rational(1, 3)", kProduct}},
    {"inv", {"gep_inv($0)"}, "gep_inv", {"_gep_inv($0)"}, "_gep_inv",
     {"\\frac{1}{$0}", kPower}, {"1/$0", kProduct, {kPower}}},
    {"neg", {"gep_ok(-$0)"}, "gep_ok", {"_gep_ok(np.negative($0))"}, "_gep_ok",
     {"-$0", kSum, {kPower}}, {"-$0", kProduct, {kPower}}},
    {"min", {"gep_min($0, $1)"}, "gep_min", {"_gep_min($0, $1)"}, "_gep_min",
     {"\\min\\left($0, $1\\right)", kPower}, {"Min($0, $1)"}},
    {"max", {"gep_max($0, $1)"}, "gep_max", {"_gep_max($0, $1)"}, "_gep_max",
     {"\\max\\left($0, $1\\right)", kPower}, {"Max($0, $1)"}},
    {"logistic", {"gep_logistic($0)"}, "gep_logistic", {"_gep_logistic($0)"}, "_gep_logistic",
     {"\\frac{1}{1 + e^{-$0}}", kPower, {kPower}}, {"1/(1 + exp(-$0))", kProduct, {kPower}}},
    // The logical functions: a value is true from 0.5 up; and, or, not, xor,
    // nand and nor give 1 or 0, if and mux the chosen argument itself.
    {"and", {"gep_and($0, $1)"}, "gep_and", {"_gep_and($0, $1)"}, "_gep_and",
     {"\\operatorname{and}\\left($0, $1\\right)", kPower},
     {"Piecewise((1, ($0 >= S.Half) & ($1 >= S.Half)), (0, True))"}},
    {"or", {"gep_or($0, $1)"}, "gep_or", {"_gep_or($0, $1)"}, "_gep_or",
     {"\\operatorname{or}\\left($0, $1\\right)", kPower},
     {"Piecewise((1, ($0 >= S.Half) | ($1 >= S.Half)), (0, True))"}},
    {"not", {"gep_not($0)"}, "gep_not", {"_gep_not($0)"}, "_gep_not",
     {"\\operatorname{not}\\left($0\\right)", kPower},
     {"Piecewise((0, $0 >= S.Half), (1, True))"}},
    {"xor", {"gep_xor($0, $1)"}, "gep_xor", {"_gep_xor($0, $1)"}, "_gep_xor",
     {"\\operatorname{xor}\\left($0, $1\\right)", kPower},
     {"Piecewise((1, Xor($0 >= S.Half, $1 >= S.Half)), (0, True))"}},
    {"nand", {"gep_nand($0, $1)"}, "gep_nand", {"_gep_nand($0, $1)"}, "_gep_nand",
     {"\\operatorname{nand}\\left($0, $1\\right)", kPower},
     {"Piecewise((0, ($0 >= S.Half) & ($1 >= S.Half)), (1, True))"}},
    {"nor", {"gep_nor($0, $1)"}, "gep_nor", {"_gep_nor($0, $1)"}, "_gep_nor",
     {"\\operatorname{nor}\\left($0, $1\\right)", kPower},
     {"Piecewise((0, ($0 >= S.Half) | ($1 >= S.Half)), (1, True))"}},
    {"if", {"gep_if($0, $1, $2)"}, "gep_if", {"_gep_if($0, $1, $2)"}, "_gep_if",
     {"\\operatorname{if}\\left($0, $1, $2\\right)", kPower},
     {"Piecewise(($1, $0 >= S.Half), ($2, True))"}},
    {"mux", {"gep_mux($0, $1, $2)"}, "gep_mux", {"_gep_mux($0, $1, $2)"}, "_gep_mux",
     {"\\operatorname{mux}\\left($0, $1, $2\\right)", kPower},
     {"Piecewise(($2, $0 >= S.Half), ($1, True))"}},
};
// clang-format on

// The forms of the function named `name`; nullptr for any other name.
constexpr const FunctionForms* FindForms(std::string_view name) {
  const auto* row = std::ranges::find(kFunctionForms, name, &FunctionForms::name);
  return row == std::end(kFunctionForms) ? nullptr : row;
}

namespace detail {

// True when `pattern` names exactly the arguments $0 to $(arity - 1).
constexpr bool NamesArguments(std::string_view pattern, int arity) {
  std::array<bool, 3> named{};
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '$') continue;
    const int argument = pattern[i + 1] - '0';
    if (argument < 0 || argument >= arity) return false;
    named[static_cast<std::size_t>(argument)] = true;
  }
  return std::all_of(named.begin(), named.begin() + arity, [](bool seen) { return seen; });
}

// Every function an experiment may choose has its forms, each naming its arguments.
// The row is compared with the table's end, not a null pointer: with the
// undefined-behaviour sanitizer GCC does not take the address of a constant
// table compared with nullptr as a constant expression.
constexpr bool EveryFunctionHasForms() {
  for (const genome::FunctionRow& function : genome::kFunctions) {
    const auto forms = std::ranges::find(kFunctionForms, function.name, &FunctionForms::name);
    if (forms == std::end(kFunctionForms)) return false;
    for (const Form& form : {forms->c, forms->python, forms->latex, forms->sympy}) {
      if (!NamesArguments(form.pattern, function.arity)) return false;
    }
  }
  return true;
}

}  // namespace detail

static_assert(detail::EveryFunctionHasForms(),
              "every function of genome::kFunctions needs its row in kFunctionForms");

}  // namespace gep::model
