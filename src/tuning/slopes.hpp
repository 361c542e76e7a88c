#pragma once

namespace gep::tuning {

// A function's value at a point and its partial derivatives there. A value
// that is not a finite number, NaN included, means the function rejects the
// point; the partials are then of no use.
struct Slope {
  double value = 0.0;
  double byFirst = 0.0;   // d value / d first argument
  double bySecond = 0.0;  // d value / d second argument; 0 for one argument
  double byThird = 0.0;   // d value / d third argument; 0 for one or two
};

// The value and partial derivatives of the function written as `symbol` at
// (x, y, z), the arguments past its arity unused. Where a function has no
// derivative the rule takes a one-sided or flat one: floor and ceil 0, abs 0
// at 0, min and max that of the argument they return (the first on a tie).
// The logical functions are flat, and if and mux pass on the slope of the
// argument they choose.
Slope SlopeOf(char symbol, double x, double y, double z);

}  // namespace gep::tuning
