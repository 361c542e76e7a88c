/*
 * Turns a found model into text in C, Python, LaTeX or sympy. ReadGenes decodes each gene of the
 * chromosome into an Expression tree, and Link joins the genes with the experiment's linking
 * function. Write renders a tree through a Style that gives the language's function forms, input
 * names, constant writer and brackets. The code languages write each gene as a named local, link
 * those names and add the helper functions their forms call. The formula languages inline the
 * whole chromosome as one expression. ExportModel picks the path by language.
 */
#include "model/export.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "experiment/resolve.hpp"
#include "genome/functions.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"
#include "model/export_forms.hpp"
#include "study/formula.hpp"

namespace gep::model {

namespace {

// The chromosome as one expression: the genes' trees, joined by the linking function.
struct Expression {
  // kGene stands for a gene already written as a named value; only the linked expression of the
  // code languages uses it.
  enum class Kind { kFunction, kInput, kConstant, kGene };
  Kind kind = Kind::kConstant;
  const FunctionForms* forms = nullptr;  // kFunction
  std::size_t index = 0;                 // kInput: the terminal; kGene: the gene
  double constant = 0.0;                 // kConstant
  std::vector<Expression> arguments{};
};

// Looks up the function row by its symbol, then the language forms by the row's name. Both are
// asserted present, so every function symbol must have forms.
const FunctionForms& FormsOf(char symbol) {
  const genome::FunctionRow* function = genome::FindFunction(symbol);
  assert(function != nullptr);
  const FunctionForms* forms = FindForms(function->name);
  assert(forms != nullptr);
  return *forms;
}

// Builds the tree recursively from the flat node list: a node's arguments sit at firstChild,
// firstChild + 1, and so on, and each is read in order.
Expression ReadNode(const std::vector<study::TreeNode>& nodes, std::size_t index,
                    std::string_view terminals) {
  const study::TreeNode& node = nodes[index];
  // The constant symbol is tested first, so a constant is never read as an input.
  if (node.symbol == genome::kConstantSymbol) {
    return {Expression::Kind::kConstant, nullptr, 0, node.constant};
  }
  // An input's index is the symbol's position in the terminal string, which is the column order
  // the name lists use.
  if (node.arity == 0) return {Expression::Kind::kInput, nullptr, terminals.find(node.symbol)};
  Expression function{Expression::Kind::kFunction, &FormsOf(node.symbol)};
  for (std::size_t argument = 0; argument < static_cast<std::size_t>(node.arity); ++argument) {
    function.arguments.push_back(ReadNode(nodes, node.firstChild + argument, terminals));
  }
  return function;
}

// Each gene's tree, gene 0 first.
std::vector<Expression> ReadGenes(const Model& model) {
  // Gene count and length, constant count and domain length come from the experiment's resolved
  // parameters, not from the model's own text.
  const genome::RunParameters params = experiment::ResolveRunParameters(model.experiment);
  const study::ChromosomeConstants constants{params.domainLength, params.constantCount,
                                             model.constants};
  const std::string_view chromosome = model.chromosome;
  const auto geneLength = static_cast<std::size_t>(params.geneLength);
  std::vector<Expression> genes;
  for (std::size_t gene = 0; gene < static_cast<std::size_t>(params.geneCount); ++gene) {
    // Gene g takes characters g * geneLength up to (g + 1) * geneLength; with length 15, gene 2 is
    // characters 30 to 44. Each gene is read with its own share of the constants.
    const std::vector<study::TreeNode> nodes =
        study::ReadGene(chromosome.substr(gene * geneLength, geneLength), constants.OfGene(gene));
    genes.push_back(ReadNode(nodes, 0, model.experiment.cases.terminals));
  }
  return genes;
}

// The genes joined as the run joins them: addition adds them to zero in
// order, ((0 + gene 0) + gene 1) + ..., which turns -0 into +0 and checks a
// gene that is a terminal alone; any other function folds them from gene 0.
// A formula has no use for the zero (`fromZero` false).
Expression Link(char linkingFunction, std::vector<Expression> genes, bool fromZero) {
  const FunctionForms& forms = FormsOf(linkingFunction);
  std::size_t next = 0;
  Expression linked;
  // Example with three genes and '+': ((0 + g0) + g1) + g2. With fromZero false or another
  // function it becomes (g0 op g1) op g2.
  if (linkingFunction == '+' && fromZero) {
    linked = {Expression::Kind::kConstant, nullptr, 0, 0.0};
  } else {
    // At least one gene is needed here; a single gene with no zero comes back as it stands.
    linked = std::move(genes[next++]);
  }
  for (; next < genes.size(); ++next) {
    Expression step{Expression::Kind::kFunction, &forms};
    step.arguments.push_back(std::move(linked));
    step.arguments.push_back(std::move(genes[next]));
    linked = std::move(step);
  }
  return linked;
}

// True when the expression reads input `input`.
bool Reads(const Expression& expression, std::size_t input) {
  // An input matches by its terminal index; any other node matches if one of its arguments does,
  // at any depth.
  if (expression.kind == Expression::Kind::kInput) return expression.index == input;
  return std::ranges::any_of(expression.arguments,
                             [&](const Expression& argument) { return Reads(argument, input); });
}

// The helpers an expression's forms call, by name.
void CollectHelpers(const Expression& expression, std::string_view FunctionForms::*helper,
                    std::set<std::string_view>& names) {
  // helper picks the language's helper-name field; an empty name means the form calls no helper.
  if (expression.kind == Expression::Kind::kFunction && !(expression.forms->*helper).empty()) {
    names.insert(expression.forms->*helper);
  }
  for (const Expression& argument : expression.arguments) {
    CollectHelpers(argument, helper, names);
  }
}

// --- Writing an expression in a language ---

struct Written {
  std::string text;
  // Text with the default precedence, such as an input or a gene name, never gets brackets.
  int precedence = kAtom;
};

struct Style {
  // Member pointers pick one language's form out of each FunctionForms, so one Write serves every
  // language.
  Form FunctionForms::*form;
  std::vector<std::string> inputs;  // each terminal's text, in column order
  std::vector<std::string> genes;   // each gene's text, for kGene
  Written (*constant)(double);
  std::string_view open;
  std::string_view close;
};

// A '$' followed by a digit inserts that argument. For example, "$0 + $1" with {"x", "y"} gives "x
// + y". Other characters are copied.
std::string Substitute(std::string_view pattern, const std::vector<std::string>& arguments) {
  std::string text;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '$' && i + 1 < pattern.size()) {
      text += arguments[static_cast<std::size_t>(pattern[++i] - '0')];
    } else {
      text += pattern[i];
    }
  }
  return text;
}

Written Write(const Expression& expression, const Style& style) {
  switch (expression.kind) {
    // Inputs and gene names are written as atoms from the name lists, indexed by terminal and
    // gene.
    case Expression::Kind::kInput: return {style.inputs[expression.index]};
    case Expression::Kind::kGene: return {style.genes[expression.index]};
    case Expression::Kind::kConstant: return style.constant(expression.constant);
    case Expression::Kind::kFunction: break;
  }
  const Form& form = expression.forms->*style.form;
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < expression.arguments.size(); ++i) {
    Written argument = Write(expression.arguments[i], style);
    // An argument is bracketed when its precedence is below the one operand i of this form
    // demands. The language's own open and close texts are used.
    if (argument.precedence < form.operands[i]) {
      argument.text = std::string(style.open) + argument.text + std::string(style.close);
    }
    arguments.push_back(std::move(argument.text));
  }
  return {Substitute(form.pattern, arguments), form.precedence};
}

// --- Constants ---

std::string ShortestText(double value) {
  std::array<char, 32> text{};
  // With no format given, to_chars writes the shortest text that reads back to the same double; 32
  // characters hold any of them.
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

// A hexadecimal floating literal is the double itself, with no decimal rounding.
Written CConstant(double value) {
  // Only +0 is written as 0.0; -0 goes on and becomes (-0x0p+0).
  if (value == 0.0 && !std::signbit(value)) return {"0.0"};
  std::array<char, 32> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(value),
                                    std::chars_format::hex);
  // Hex to_chars leaves out the 0x prefix, so it is added: 1.5 becomes 0x1.8p+0.
  const std::string literal = "0x" + std::string(digits.data(), result.ptr);
  // A negative literal is bracketed, so its minus never meets an operator before it.
  return {std::signbit(value) ? "(-" + literal + ")" : literal};
}

// The shortest decimal that reads back to the same double, as a float literal.
Written PythonConstant(double value) {
  std::string text = ShortestText(value);
  // A whole number gains .0 so Python reads a float: 2 becomes 2.0. Text such as 1e+100 is kept.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return {std::signbit(value) ? "(" + text + ")" : text};
}

Written LatexConstant(double value) {
  std::string text = ShortestText(value);
  const std::size_t e = text.find('e');
  // A negative constant counts as a sum, so it is bracketed wherever a sum would be.
  int precedence = std::signbit(value) ? kSum : kAtom;
  if (e != std::string::npos) {
    // 1.5e-07 becomes 1.5 \cdot 10^{-7}; stoi reads "-07" as -7.
    const int exponent = std::stoi(text.substr(e + 1));
    text = text.substr(0, e) + " \\cdot 10^{" + std::to_string(exponent) + "}";
    // With a power of ten the text is a product, so it binds no tighter than one.
    precedence = std::min(precedence, kProduct);
  }
  return {text, precedence};
}

// A double is m * 2^e with m a whole number, so sympy holds it exactly as an
// integer or a rational with a power of two below.
Written SympyConstant(double value) {
  // Both zeros compare equal to 0.0 and are written as 0.
  if (value == 0.0) return {"0"};
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  // frexp gives a fraction in [0.5, 1), so fraction times 2^53 is a whole number holding every
  // significant bit. Lowering the exponent by 53 keeps value = mantissa * 2^exponent.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  // Trailing zero bits are stripped. For 0.75 the mantissa is 3 * 2^51 and the exponent -53, which
  // become 3 and -2, written Rational(3, 4). The loop ends because a nonzero value has a nonzero
  // mantissa.
  while (mantissa % 2 == 0) {
    mantissa /= 2;
    ++exponent;
  }
  const std::string sign = std::signbit(value) ? "-" : "";
  // A leading minus on a plain integer makes the text bind like a product.
  const int signedPrecedence = std::signbit(value) ? kProduct : kAtom;
  // Exponents 0 to 10 give a plain integer: 12 = 3 * 2^2 is written 12. The mantissa is below
  // 2^53, so the shift stays within 64 bits.
  if (exponent >= 0 && exponent <= 10) {
    return {sign + std::to_string(mantissa << exponent), signedPrecedence};
  }
  if (exponent > 10) {
    // Larger exponents stay as a power: 2^20 becomes 1*2**20.
    return {sign + std::to_string(mantissa) + "*2**" + std::to_string(exponent), kProduct};
  }
  const int shift = -exponent;
  // A denominator up to 2^62 is written out as a number; a larger one as a power, so shift 70
  // gives 2**70.
  const std::string denominator =
      shift <= 62 ? std::to_string(std::uint64_t{1} << shift) : "2**" + std::to_string(shift);
  return {"Rational(" + sign + std::to_string(mantissa) + ", " + denominator + ")"};
}

// --- Input names ---

// The names a column may have that the language or the exported file keeps
// for itself; such a column's parameter takes a `_` after its name.
constexpr std::string_view kCReserved[] = {
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum",
    "extern", "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict",
    "return", "short", "signed", "sizeof", "static", "struct", "switch", "typedef", "union",
    "unsigned", "void", "volatile", "while", "model",
    // The mathematics header's macros, and the functions the file calls.
    "NAN", "INFINITY", "HUGE_VAL", "HUGE_VALF", "HUGE_VALL", "FP_NAN", "FP_INFINITE", "FP_ZERO",
    "FP_SUBNORMAL", "FP_NORMAL", "FP_FAST_FMA", "FP_FAST_FMAF", "FP_FAST_FMAL", "FP_ILOGB0",
    "FP_ILOGBNAN", "MATH_ERRNO", "MATH_ERREXCEPT", "math_errhandling", "fpclassify", "isfinite",
    "isinf", "isnan", "isnormal", "signbit", "isgreater", "isgreaterequal", "isless", "islessequal",
    "islessgreater", "isunordered", "fabs", "fmod", "floor", "ceil", "sqrt", "log", "exp", "pow",
    "sin", "cos", "tan", "tanh", "cbrt", "M_E", "M_PI"};
// np and model are listed too, because the exported file imports numpy as np and defines model.
constexpr std::string_view kPythonReserved[] = {
    "False",   "None",     "True",     "and",    "as",   "assert", "async",  "await",
    "break",   "class",    "continue", "def",    "del",  "elif",   "else",   "except",
    "finally", "for",      "from",     "global", "if",   "import", "in",     "is",
    "lambda",  "nonlocal", "not",      "or",     "pass", "raise",  "return", "try",
    "while",   "with",     "yield",    "np",     "model"};

// A column's name as a parameter: names the file uses itself (its own begin
// with `prefix`) and reserved words take `_` until they are free.
std::vector<std::string> ParameterNames(const Model& model,
                                        std::span<const std::string_view> reserved,
                                        std::string_view prefix) {
  const genome::CaseTable& cases = model.experiment.cases;
  std::set<std::string> taken;
  // taken starts with every column name, so a renamed column can never take another column's name.
  for (const char terminal : cases.terminals) taken.insert(cases.Names().Of(terminal));
  std::vector<std::string> names;
  for (const char terminal : cases.terminals) {
    const std::string column = cases.Names().Of(terminal);
    std::string name = column;
    const auto kept = [&](const std::string& candidate) {
      // A candidate is refused if it starts with the file's prefix or "__", is an underscore
      // followed by a capital letter, is a reserved word, or is a name other than this column's
      // own that is already taken.
      return candidate.starts_with(prefix) || candidate.starts_with("__") ||
             (candidate.size() > 1 && candidate[0] == '_' && std::isupper(candidate[1]) != 0) ||
             std::ranges::find(reserved, candidate) != std::end(reserved) ||
             (candidate != column && taken.contains(candidate));
    };
    // A name that begins wrongly cannot be freed at its end.
    while (kept(name)) {
      // A bad start is fixed by a leading v, anything else by a trailing _. With prefix gep_, the
      // column gep_x becomes vgep_x. The column int becomes int_, or int__ if int_ is another
      // column.
      name = name.starts_with(prefix) || name.starts_with("_") ? "v" + name : name + "_";
    }
    // The chosen name is recorded, so later columns cannot reuse it.
    taken.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> LatexNames(const Model& model) {
  const genome::CaseTable& cases = model.experiment.cases;
  std::vector<std::string> names;
  for (const char terminal : cases.terminals) {
    const std::string name = cases.Names().Of(terminal);
    // A one-character name stays as LaTeX's italic variable. A longer one is set upright with its
    // underscores escaped, so x_1 becomes \mathrm{x\_1}.
    if (name.size() == 1) {
      names.push_back(name);
      continue;
    }
    std::string escaped;
    for (const char c : name) escaped += c == '_' ? std::string("\\_") : std::string(1, c);
    names.push_back("\\mathrm{" + escaped + "}");
  }
  return names;
}

std::vector<std::string> SympyNames(const Model& model) {
  const genome::CaseTable& cases = model.experiment.cases;
  std::vector<std::string> names;
  for (const char terminal : cases.terminals) {
    // Each column becomes a sympy Symbol under its own name, with no renaming.
    names.push_back("Symbol('" + cases.Names().Of(terminal) + "')");
  }
  return names;
}

// --- Helpers of the code languages ---

// C: each mirrors the evaluator's checks of its function, with NaN for a
// rejection; the C library's functions are the ones the program calls, except
// sin, cos, tan, tanh, cbrt and the exponential of logistic, which the program
// takes from a portable library that agrees with them within 1 ulp.
constexpr Helper kCHelpers[] = {
    {"gep_ok", "", R"(/* NaN or +infinity: a result the program rejects. */
static double gep_ok(double r) { return isnan(r) || r == INFINITY ? NAN : r; })"},
    {"gep_div", "gep_ok", R"(static double gep_div(double x, double y) {
  return y == 0.0 || isnan(y) ? NAN : gep_ok(x / y);
})"},
    {"gep_sqrt", "",
     R"(static double gep_sqrt(double x) { return x < 0.0 || isnan(x) ? NAN : sqrt(x); })"},
    {"gep_ln", "",
     R"(static double gep_ln(double x) { return x <= 0.0 || isnan(x) ? NAN : log(x); })"},
    {"gep_floor", "", R"(static double gep_floor(double x) { return floor(x); })"},
    {"gep_ceil", "", R"(static double gep_ceil(double x) { return ceil(x); })"},
    {"gep_exp", "gep_ok",
     R"(static double gep_exp(double x) { return isinf(x) ? NAN : gep_ok(exp(x)); })"},
    {"gep_mod", "", R"(/* The remainder of whole numbers within +-2147483647, as C's %. */
static int gep_whole(double x) {
  return fmod(x, 1.0) == 0.0 && x >= -2147483647.0 && x <= 2147483647.0;
}
static double gep_mod(double x, double y) {
  return gep_whole(x) && gep_whole(y) && y != 0.0 ? (double)((long)x % (long)y) : NAN;
})"},
    {"gep_pow", "gep_ok", R"(/* An infinite or NaN exponent has no fraction. */
static int gep_fractional(double y) {
  const double fraction = fmod(y, 1.0);
  return fraction != 0.0 && !isnan(fraction);
}
static double gep_pow(double x, double y) {
  if (isnan(x) || isnan(y) || (x == 0.0 && y < 0.0) || (x < 0.0 && gep_fractional(y))) return NAN;
  return gep_ok(pow(x, y));
})"},
    {"gep_sq", "gep_ok", R"(static double gep_sq(double x) { return gep_ok(x * x); })"},
    {"gep_cube", "gep_ok", R"(static double gep_cube(double x) { return gep_ok(x * x * x); })"},
    {"gep_inv", "gep_ok", R"(static double gep_inv(double x) {
  return x == 0.0 || isnan(x) ? NAN : gep_ok(1.0 / x);
})"},
    {"gep_min", "gep_ok", R"(static double gep_min(double x, double y) {
  return isnan(x) || isnan(y) ? NAN : gep_ok(y < x ? y : x);
})"},
    {"gep_max", "gep_ok", R"(static double gep_max(double x, double y) {
  return isnan(x) || isnan(y) ? NAN : gep_ok(y > x ? y : x);
})"},
    {"gep_logistic", "gep_ok",
     R"(static double gep_logistic(double x) { return gep_ok(1.0 / (1.0 + exp(-x))); })"},
    {"gep_and", "", R"(/* A value is true from 0.5 up. */
static double gep_and(double x, double y) {
  return isnan(x) || isnan(y) ? NAN : x >= 0.5 && y >= 0.5 ? 1.0 : 0.0;
})"},
    {"gep_or", "", R"(static double gep_or(double x, double y) {
  return isnan(x) || isnan(y) ? NAN : x >= 0.5 || y >= 0.5 ? 1.0 : 0.0;
})"},
    {"gep_not", "",
     R"(static double gep_not(double x) { return isnan(x) ? NAN : x >= 0.5 ? 0.0 : 1.0; })"},
    {"gep_xor", "", R"(static double gep_xor(double x, double y) {
  return isnan(x) || isnan(y) ? NAN : (x >= 0.5) != (y >= 0.5) ? 1.0 : 0.0;
})"},
    {"gep_nand", "", R"(static double gep_nand(double x, double y) {
  return isnan(x) || isnan(y) ? NAN : x >= 0.5 && y >= 0.5 ? 0.0 : 1.0;
})"},
    {"gep_nor", "", R"(static double gep_nor(double x, double y) {
  return isnan(x) || isnan(y) ? NAN : x >= 0.5 || y >= 0.5 ? 0.0 : 1.0;
})"},
    {"gep_if", "", R"(static double gep_if(double a, double b, double c) {
  return isnan(a) || isnan(b) || isnan(c) ? NAN : a >= 0.5 ? b : c;
})"},
    {"gep_mux", "", R"(static double gep_mux(double s, double x0, double x1) {
  return isnan(s) || isnan(x0) || isnan(x1) ? NAN : s >= 0.5 ? x1 : x0;
})"},
};

// Python: the same checks over whole arrays; np.where picks NaN where one fails.
constexpr Helper kPythonHelpers[] = {
    {"_gep_ok", "", R"(def _gep_ok(r):
    # NaN or +infinity: a result the program rejects.
    return np.where(np.isnan(r) | (r == np.inf), np.nan, r))"},
    {"_gep_known", "", R"(def _gep_known(result, *arguments):
    # Not a number wherever an argument is not one.
    rejected = False
    for argument in arguments:
        rejected = rejected | np.isnan(argument)
    return np.where(rejected, np.nan, result))"},
    {"_gep_div", "_gep_ok", R"(def _gep_div(x, y):
    return np.where((y == 0) | np.isnan(y), np.nan, _gep_ok(np.divide(x, y))))"},
    {"_gep_sqrt", "", R"(def _gep_sqrt(x):
    return np.where((x < 0) | np.isnan(x), np.nan, np.sqrt(x)))"},
    {"_gep_ln", "", R"(def _gep_ln(x):
    return np.where((x <= 0) | np.isnan(x), np.nan, np.log(x)))"},
    {"_gep_exp", "_gep_ok", R"(def _gep_exp(x):
    return np.where(np.isinf(x), np.nan, _gep_ok(np.exp(x))))"},
    {"_gep_mod", "", R"(def _gep_whole(x):
    # A whole number within +-2147483647.
    return (np.fmod(x, 1.0) == 0) & (np.abs(x) <= 2147483647.0)


def _gep_mod(x, y):
    # The remainder of whole numbers, with the sign of x; a zero is +0, as in C.
    kept = _gep_whole(x) & _gep_whole(y) & (y != 0)
    return np.where(kept, np.fmod(x, y) + 0.0, np.nan))"},
    {"_gep_pow", "_gep_ok _gep_known", R"(def _gep_fractional(y):
    # An infinite or NaN exponent has no fraction.
    fraction = np.fmod(y, 1.0)
    return (fraction != 0) & np.logical_not(np.isnan(fraction))


def _gep_pow(x, y):
    rejected = ((x == 0) & (y < 0)) | ((x < 0) & _gep_fractional(y))
    return _gep_known(np.where(rejected, np.nan, _gep_ok(np.power(x, y))), x, y))"},
    {"_gep_sq", "_gep_ok", R"(def _gep_sq(x):
    return _gep_ok(np.multiply(x, x)))"},
    {"_gep_cube", "_gep_ok", R"(def _gep_cube(x):
    return _gep_ok(np.multiply(np.multiply(x, x), x)))"},
    {"_gep_inv", "_gep_ok", R"(def _gep_inv(x):
    return np.where((x == 0) | np.isnan(x), np.nan, _gep_ok(np.divide(1.0, x))))"},
    {"_gep_min", "_gep_ok _gep_known", R"(def _gep_min(x, y):
    return _gep_known(_gep_ok(np.where(y < x, y, x)), x, y))"},
    {"_gep_max", "_gep_ok _gep_known", R"(def _gep_max(x, y):
    return _gep_known(_gep_ok(np.where(y > x, y, x)), x, y))"},
    {"_gep_logistic", "_gep_ok", R"(def _gep_logistic(x):
    return _gep_ok(np.divide(1.0, 1.0 + np.exp(np.negative(x)))))"},
    {"_gep_and", "_gep_known", R"(def _gep_and(x, y):
    # A value is true from 0.5 up.
    return _gep_known(np.where(np.logical_and(x >= 0.5, y >= 0.5), 1.0, 0.0), x, y))"},
    {"_gep_or", "_gep_known", R"(def _gep_or(x, y):
    return _gep_known(np.where(np.logical_or(x >= 0.5, y >= 0.5), 1.0, 0.0), x, y))"},
    {"_gep_not", "_gep_known", R"(def _gep_not(x):
    return _gep_known(np.where(x >= 0.5, 0.0, 1.0), x))"},
    {"_gep_xor", "_gep_known", R"(def _gep_xor(x, y):
    return _gep_known(np.where(np.logical_xor(x >= 0.5, y >= 0.5), 1.0, 0.0), x, y))"},
    {"_gep_nand", "_gep_known", R"(def _gep_nand(x, y):
    return _gep_known(np.where(np.logical_and(x >= 0.5, y >= 0.5), 0.0, 1.0), x, y))"},
    {"_gep_nor", "_gep_known", R"(def _gep_nor(x, y):
    return _gep_known(np.where(np.logical_or(x >= 0.5, y >= 0.5), 0.0, 1.0), x, y))"},
    {"_gep_if", "_gep_known", R"(def _gep_if(a, b, c):
    return _gep_known(np.where(a >= 0.5, b, c), a, b, c))"},
    {"_gep_mux", "_gep_known", R"(def _gep_mux(s, x0, x1):
    return _gep_known(np.where(s >= 0.5, x1, x0), s, x0, x1))"},
};

// The definitions of the helpers `used` calls and of those they call, in table order.
std::vector<std::string_view> HelperDefinitions(std::span<const Helper> helpers,
                                                std::set<std::string_view> used) {
  // The table is walked from its end, so the needs of a used helper are added before the walk
  // reaches them. This relies on every helper's needs standing earlier in the table, as the ok and
  // known helpers do.
  for (auto helper = helpers.rbegin(); helper != helpers.rend(); ++helper) {
    if (!used.contains(helper->name)) continue;
    std::string_view needs = helper->needs;
    while (!needs.empty()) {
      // needs is separated by spaces: "_gep_ok _gep_known" adds both names.
      const std::size_t end = std::min(needs.find(' '), needs.size());
      used.insert(needs.substr(0, end));
      needs.remove_prefix(std::min(end + 1, needs.size()));
    }
  }
  std::vector<std::string_view> definitions;
  // Definitions come out in table order, so each follows the helpers it calls.
  for (const Helper& helper : helpers) {
    if (used.contains(helper.name)) definitions.push_back(helper.definition);
  }
  return definitions;
}

// --- The code ---

// What the code of either language is made of: each gene's expression and
// the genes linked, in the language's own text.
struct Code {
  // One name per column, in terminal order, as the function's parameters.
  std::vector<std::string> parameters;
  std::vector<std::string> genes;
  std::string linked;
  std::vector<std::string_view> helpers;
  std::vector<bool> used;  // per parameter: read by some gene
};

Code WriteCode(const Model& model, Form FunctionForms::*form,
               std::string_view FunctionForms::*helper, Written (*constant)(double),
               std::span<const std::string_view> reserved, std::string_view prefix,
               std::string_view genePrefix, std::span<const Helper> helpers) {
  const std::vector<Expression> genes = ReadGenes(model);
  std::vector<Expression> geneReferences;
  for (std::size_t gene = 0; gene < genes.size(); ++gene) {
    // The linked expression refers to genes by index, so each gene's text is written once as a
    // local and linked through its name.
    geneReferences.push_back({Expression::Kind::kGene, nullptr, gene});
  }
  const Expression linked = Link(model.experiment.linkingFunction, geneReferences, true);
  Code code;
  code.parameters = ParameterNames(model, reserved, prefix);
  Style style{form, code.parameters, {}, constant, "(", ")"};
  std::set<std::string_view> used;
  for (std::size_t gene = 0; gene < genes.size(); ++gene) {
    // Gene names are added as genes are written. A gene tree holds no kGene node, so it never
    // needs a later name.
    style.genes.push_back(std::string(genePrefix) + std::to_string(gene));
    code.genes.push_back(Write(genes[gene], style).text);
    CollectHelpers(genes[gene], helper, used);
  }
  // The linking function's own helper is collected as well, since it appears only in the linked
  // expression.
  CollectHelpers(linked, helper, used);
  code.linked = Write(linked, style).text;
  code.helpers = HelperDefinitions(helpers, std::move(used));
  for (std::size_t input = 0; input < code.parameters.size(); ++input) {
    // A parameter counts as used when any gene tree reads it; the C program marks the others with
    // (void).
    code.used.push_back(
        std::ranges::any_of(genes, [&](const Expression& gene) { return Reads(gene, input); }));
  }
  return code;
}

// A comment must not end early.
std::string CommentText(std::string text) {
  for (std::size_t at = text.find("*/"); at != std::string::npos; at = text.find("*/", at)) {
    text.replace(at, 2, "* /");
  }
  return text;
}

std::string Joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += separator;
    text += item;
  }
  return text;
}

std::string Origin(const Model& model) {
  // The seed and the experiment's digest name where the model came from; both files put this in
  // their header.
  return "seed " + std::to_string(model.seed) + " of experiment " + model.digest;
}

std::string CProgram(const Model& model) {
  const Code code = WriteCode(model, &FunctionForms::c, &FunctionForms::cHelper, CConstant,
                              kCReserved, "gep_", "gep_gene", kCHelpers);
  // The formula goes into a C block comment, so it passes through CommentText first.
  std::string text = "/* A model found by gep: " + Origin(model) +
                     ".\n *\n * Formula: " + CommentText(model.formula) + "\n *\n" +
                     R"( * model() computes it as the run computed it, and returns NaN where the
 * program rejects the formula: a value outside a function's domain, or a
 * result that is NaN or +infinity. Constants are hexadecimal literals, the
 * doubles themselves. Compile with -ffp-contract=off and never -ffast-math,
 * so that no multiply-add changes a bit, and link with -lm:
 *   cc -std=c99 -ffp-contract=off -c model.c
 */
#include <math.h>
)";
  for (const std::string_view helper : code.helpers) text += "\n" + std::string(helper) + "\n";
  std::vector<std::string> parameters;
  for (const std::string& name : code.parameters) parameters.push_back("double " + name);
  text += "\ndouble model(" + Joined(parameters, ", ") + ") {\n";
  for (std::size_t input = 0; input < code.parameters.size(); ++input) {
    // A cast to void marks a parameter no gene reads, so the compiler does not warn about it.
    if (!code.used[input]) text += "  (void)" + code.parameters[input] + ";\n";
  }
  for (std::size_t gene = 0; gene < code.genes.size(); ++gene) {
    // Each gene becomes a const local, in gene order, before the return links them by name.
    text += "  const double gep_gene" + std::to_string(gene) + " = " + code.genes[gene] + ";\n";
  }
  return text + "  return " + code.linked + ";\n}\n";
}

std::string PythonProgram(const Model& model) {
  const Code code =
      WriteCode(model, &FunctionForms::python, &FunctionForms::pythonHelper, PythonConstant,
                kPythonReserved, "_gep_", "_gep_gene", kPythonHelpers);
  const std::string parameters = Joined(code.parameters, ", ");
  std::string text = "\"\"\"A model found by gep: " + Origin(model) +
                     ".\n\nFormula: " + model.formula + "\n\n" +
                     R"(model() computes it at every row of its inputs, numpy arrays of one shape
or numbers, as the run computed it: not a number where the program rejects
the formula (a value outside a function's domain, or a result that is NaN or
+infinity). Needs numpy only.
"""
import numpy as np
)";
  for (const std::string_view helper : code.helpers) text += "\n\n" + std::string(helper) + "\n";
  text += "\n\ndef model(" + parameters + "):\n";
  std::vector<std::string> shapes;
  for (const std::string& name : code.parameters) {
    // Each input is turned into a float64 array, so plain numbers and arrays go through the same
    // numpy code.
    text += "    " + name + " = np.asarray(" + name + ", dtype=np.float64)\n";
    shapes.push_back("np.shape(" + name + ")");
  }
  // Floating warnings are silenced, because every rejection is already turned into NaN by the
  // helpers.
  text += "    with np.errstate(all=\"ignore\"):\n";
  for (std::size_t gene = 0; gene < code.genes.size(); ++gene) {
    text += "        _gep_gene" + std::to_string(gene) + " = " + code.genes[gene] + "\n";
  }
  text += "        _gep_value = " + code.linked + "\n";
  // The result is broadcast to the inputs' common shape, so a model that reads no input still
  // gives one value per row.
  text += "    _gep_shape = np.broadcast_shapes(" + Joined(shapes, ", ") + ")\n";
  // broadcast_to returns a read-only view, so it is copied. [()] turns a 0-d result into a plain
  // number when every input was a number.
  return text + "    return np.broadcast_to(_gep_value, _gep_shape).copy()[()]\n";
}

// The formula languages write the whole chromosome as one expression.
std::string Formula(const Model& model, Form FunctionForms::*form, std::vector<std::string> inputs,
                    Written (*constant)(double), std::string_view open, std::string_view close) {
  // The genes' own trees are linked with no leading zero, so the formula shows the whole
  // chromosome in one expression.
  const Expression linked = Link(model.experiment.linkingFunction, ReadGenes(model), false);
  const Style style{form, std::move(inputs), {}, constant, open, close};
  return Write(linked, style).text + "\n";
}

}  // namespace

std::string ExportModel(const Model& model, Language language) {
  switch (language) {
    case Language::kPython: return PythonProgram(model);
    case Language::kC: return CProgram(model);
    case Language::kLatex:
      return Formula(model, &FunctionForms::latex, LatexNames(model), LatexConstant, "\\left(",
                     "\\right)");
    case Language::kSympy:
      return Formula(model, &FunctionForms::sympy, SympyNames(model), SympyConstant, "(", ")");
  }
  // A value outside the four languages gives empty text.
  return {};
}

std::string LanguageList() {
  std::string list;
  const std::size_t count = std::size(kLanguages);
  for (std::size_t i = 0; i < count; ++i) {
    // Three names come out as "a, b or c"; a single name stands alone.
    if (i > 0) list += i + 1 == count ? " or " : ", ";
    list += kLanguages[i].name;
  }
  return list;
}

std::optional<Language> LanguageNamed(std::string_view name) {
  // Looks up the row whose name matches exactly; an unknown name gives nullopt.
  const auto* row = std::ranges::find(kLanguages, name, &LanguageName::name);
  if (row == std::end(kLanguages)) return std::nullopt;
  return row->language;
}

}  // namespace gep::model
