#pragma once

namespace gep::tuning {

// A function's value at a point and its partial derivatives there. A value
// that is not a finite number, NaN included, means the function rejects the
// point; the partials are then of no use.
struct Slope {
  double value = 0.0;
  double byFirst = 0.0;   // d value / d first argument
  double bySecond = 0.0;  // d value / d second argument; 0 for one argument
};

// The value and partial derivatives of the function written as `symbol` at
// (x, y), y unused by a function of one argument. Where a function has no
// derivative the rule takes a one-sided or flat one: floor and ceil 0, abs 0
// at 0, min and max that of the argument they return (the first on a tie).
Slope SlopeOf(char symbol, double x, double y);

}  // namespace gep::tuning
