#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace gep::genome {

// How a formula writes a function: between its two arguments, or as a call.
enum class Notation { kInfix, kCall };

// One row per function an experiment may choose. The vocabulary, the names an
// experiment file may use, the arities, the tail rule, the refusals of an
// experiment file, the report header's linking words and formula writing all
// read this table; the evaluator keeps its own kernels for speed and is checked
// against it.
struct FunctionRow {
  char symbol;            // as chromosomes and reports write it
  std::string_view name;  // as an experiment file and a target formula name it
  std::string_view word;  // what it is; a two-argument function's linking word in a report header
  int arity;
  Notation notation;
  std::string_view written;  // the infix operator ("+", "^") or the call's name ("sqrt")
  int precedence;            // binding strength of an infix operator; 0 for a call
};

// In the order an experiment file's refusals list them.
inline constexpr FunctionRow kFunctions[] = {
    {'+', "+", "addition", 2, Notation::kInfix, "+", 1},
    {'-', "-", "subtraction", 2, Notation::kInfix, "-", 1},
    {'*', "*", "multiplication", 2, Notation::kInfix, "*", 2},
    {'/', "/", "division", 2, Notation::kInfix, "/", 2},
    {'Q', "sqrt", "square root", 1, Notation::kCall, "sqrt", 0},
    {'L', "ln", "natural logarithm", 1, Notation::kCall, "ln", 0},
    {'F', "floor", "floor", 1, Notation::kCall, "floor", 0},
    {'T', "ceil", "ceiling", 1, Notation::kCall, "ceil", 0},
    {'E', "exp", "exponential", 1, Notation::kCall, "exp", 0},
    {'%', "mod", "remainder", 2, Notation::kInfix, "%", 2},
    {'P', "pow", "power", 2, Notation::kInfix, "^", 3},
    {'S', "sin", "sine", 1, Notation::kCall, "sin", 0},
    {'C', "cos", "cosine", 1, Notation::kCall, "cos", 0},
    {'N', "tan", "tangent", 1, Notation::kCall, "tan", 0},
    {'H', "tanh", "hyperbolic tangent", 1, Notation::kCall, "tanh", 0},
    {'A', "abs", "absolute value", 1, Notation::kCall, "abs", 0},
    {'R', "sq", "square", 1, Notation::kCall, "sq", 0},
    {'K', "cube", "cube", 1, Notation::kCall, "cube", 0},
    {'U', "cbrt", "cube root", 1, Notation::kCall, "cbrt", 0},
    {'I', "inv", "reciprocal", 1, Notation::kCall, "inv", 0},
    {'~', "neg", "negation", 1, Notation::kCall, "neg", 0},
    {'M', "min", "minimum", 2, Notation::kCall, "min", 0},
    {'X', "max", "maximum", 2, Notation::kCall, "max", 0},
    {'G', "logistic", "logistic function", 1, Notation::kCall, "logistic", 0},
    {'&', "and", "logical and", 2, Notation::kCall, "and", 0},
    {'|', "or", "logical or", 2, Notation::kCall, "or", 0},
    {'!', "not", "logical not", 1, Notation::kCall, "not", 0},
    {'Y', "xor", "exclusive or", 2, Notation::kCall, "xor", 0},
    {'D', "nand", "not and", 2, Notation::kCall, "nand", 0},
    {'W', "nor", "not or", 2, Notation::kCall, "nor", 0},
    {'B', "if", "if-then-else", 3, Notation::kCall, "if", 0},
    {'Z', "mux", "multiplexer", 3, Notation::kCall, "mux", 0},
};

// The logical functions take a value as true when it is at least this.
inline constexpr double kTruthThreshold = 0.5;

// True for a value the logical functions take as true; NaN is false.
constexpr bool IsTrue(double value) { return value >= kTruthThreshold; }

// The row of the function written as `symbol`; nullptr for any other character.
constexpr const FunctionRow* FindFunction(char symbol) {
  const auto* row = std::ranges::find(kFunctions, symbol, &FunctionRow::symbol);
  return row == std::end(kFunctions) ? nullptr : row;
}

// The row of the function named `name` ("sin", "+"); nullptr for any other name.
constexpr const FunctionRow* FindFunctionNamed(std::string_view name) {
  const auto* row = std::ranges::find(kFunctions, name, &FunctionRow::name);
  return row == std::end(kFunctions) ? nullptr : row;
}

// How many arguments the function written as `symbol` takes; 0 for any other character.
constexpr int FunctionArity(char symbol) {
  const FunctionRow* row = FindFunction(symbol);
  return row == nullptr ? 0 : row->arity;
}

namespace detail {

struct SymbolList {
  std::array<char, std::size(kFunctions)> symbols{};
  std::size_t count = 0;
};

// The symbols of the table's functions of `arity` (of any arity for 0), in table order.
constexpr SymbolList ListSymbols(int arity) {
  SymbolList list;
  for (const FunctionRow& row : kFunctions) {
    if (arity == 0 || row.arity == arity) list.symbols[list.count++] = row.symbol;
  }
  return list;
}

inline constexpr SymbolList kEveryFunction = ListSymbols(0);
inline constexpr SymbolList kTwoArgumentFunction = ListSymbols(2);

}  // namespace detail

// Every function character an experiment may choose from, in table order.
inline constexpr std::string_view kFunctionVocabulary{detail::kEveryFunction.symbols.data(),
                                                      detail::kEveryFunction.count};

// The functions that may link genes: those of two arguments.
inline constexpr std::string_view kTwoArgumentFunctions{detail::kTwoArgumentFunction.symbols.data(),
                                                        detail::kTwoArgumentFunction.count};

// The word a report's header names a linking function by ("addition"); empty
// for a character that is not a two-argument function.
constexpr std::string_view LinkingWord(char function) {
  const FunctionRow* row = FindFunction(function);
  return row != nullptr && row->arity == 2 ? row->word : std::string_view{};
}

// The most arguments any of `functions` takes, and at least 1.
constexpr int LargestArity(std::string_view functions) {
  int largest = 1;
  for (const char function : functions) largest = std::max(largest, FunctionArity(function));
  return largest;
}

// The terminals a gene's tail holds so that any head of `functions` can close:
// h * (A - 1) + 1, A the largest arity. Wide enough for any head a file states.
constexpr std::int64_t TailLength(std::int64_t headLength, std::string_view functions) {
  return headLength * (LargestArity(functions) - 1) + 1;
}

// True for the name of a function (a column may not have one, since a
// formula would read it as a call); "+" and the other operators are not
// identifiers, so no column meets them.
constexpr bool IsFunctionName(std::string_view name) { return FindFunctionNamed(name) != nullptr; }

}  // namespace gep::genome
