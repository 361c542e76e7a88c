#pragma once

#include <algorithm>
#include <iterator>

namespace gep::tuning {

// A function's value at a point and its partial derivatives there. A value
// that is not a finite number, NaN included, means the function rejects the
// point; the partials are then of no use.
struct Slope {
  double value = 0.0;
  double byFirst = 0.0;   // d value / d first argument
  double bySecond = 0.0;  // d value / d second argument; 0 for one argument
};

struct DifferentiableFunction {
  char symbol;
  int arity;
};

// Every function the tuning can differentiate, with its arity; checked against
// the function table, which may hold fewer.
inline constexpr DifferentiableFunction kDifferentiableFunctions[] = {
    {'+', 2}, {'-', 2}, {'*', 2}, {'/', 2}, {'%', 2}, {'P', 2}, {'Q', 1}, {'L', 1},
    {'E', 1}, {'F', 1}, {'T', 1}, {'S', 1}, {'C', 1}, {'N', 1}, {'H', 1}, {'A', 1},
    {'R', 1}, {'K', 1}, {'U', 1}, {'I', 1}, {'~', 1}, {'M', 2}, {'X', 2}, {'G', 1},
};

// How many arguments the function written as `symbol` takes; 0 for any other character.
constexpr int DifferentiableArity(char symbol) {
  const auto* row =
      std::ranges::find(kDifferentiableFunctions, symbol, &DifferentiableFunction::symbol);
  return row == std::end(kDifferentiableFunctions) ? 0 : row->arity;
}

// The value and partial derivatives of the function written as `symbol` at
// (x, y), y unused by a function of one argument. Where a function has no
// derivative the rule takes a one-sided or flat one: floor and ceil 0, abs 0
// at 0, min and max that of the argument they return (the first on a tie).
Slope SlopeOf(char symbol, double x, double y);

}  // namespace gep::tuning
