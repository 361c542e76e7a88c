#include "tuning/slopes.hpp"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "expression/elementary.hpp"
#include "genome/functions.hpp"

namespace gep::tuning {

namespace {

constexpr double kRejected = std::numeric_limits<double>::quiet_NaN();
// The evaluator takes a remainder of whole numbers within the 32-bit range only.
constexpr double kRemainderBound = 2147483647.0;

bool FitsRemainderRange(double value) {
  return std::fmod(value, 1.0) == 0.0 && value >= -kRemainderBound && value <= kRemainderBound;
}

// Between the jumps of its quotient, x mod y = x - y * trunc(x / y).
Slope Remainder(double x, double y) {
  if (!FitsRemainderRange(x) || !FitsRemainderRange(y) || y == 0.0) return {kRejected};
  const auto dividend = static_cast<std::int32_t>(x);
  const auto divisor = static_cast<std::int32_t>(y);
  return {static_cast<double>(dividend % divisor), 1.0, -static_cast<double>(dividend / divisor)};
}

// Where the base is not positive the power exists at whole exponents only (or
// is 0 for every positive one), so it does not change with the exponent.
Slope Power(double x, double y) {
  const double value = std::pow(x, y);
  const double byBase = y == 0.0 ? 0.0 : y * std::pow(x, y - 1.0);
  const double byExponent = x > 0.0 ? value * std::log(x) : 0.0;
  return {value, byBase, byExponent};
}

Slope Divide(double x, double y) {
  const double quotient = x / y;
  return {quotient, 1.0 / y, -quotient / y};
}

double Sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

// A logical function's value, 1 or 0, which no small change of an argument moves.
Slope Flat(bool truth) { return {truth ? 1.0 : 0.0}; }

// The second argument or the third, with its slope; the condition's is 0.
Slope Choose(bool second, double y, double z) {
  return second ? Slope{y, 0.0, 1.0, 0.0} : Slope{z, 0.0, 0.0, 1.0};
}

Slope OfThree(char symbol, double x, double y, double z) {
  switch (symbol) {
    case 'B': return Choose(genome::IsTrue(x), y, z);
    case 'Z': return Choose(!genome::IsTrue(x), y, z);
    default: assert(false && "not a function of three arguments"); return {kRejected};
  }
}

Slope OfTwo(char symbol, double x, double y) {
  switch (symbol) {
    case '+': return {x + y, 1.0, 1.0};
    case '-': return {x - y, 1.0, -1.0};
    case '*': return {x * y, y, x};
    case '/': return Divide(x, y);
    case '%': return Remainder(x, y);
    case 'P': return Power(x, y);
    case 'M': return y < x ? Slope{y, 0.0, 1.0} : Slope{x, 1.0, 0.0};
    case 'X': return y > x ? Slope{y, 0.0, 1.0} : Slope{x, 1.0, 0.0};
    case '&': return Flat(genome::IsTrue(x) && genome::IsTrue(y));
    case '|': return Flat(genome::IsTrue(x) || genome::IsTrue(y));
    case 'Y': return Flat(genome::IsTrue(x) != genome::IsTrue(y));
    case 'D': return Flat(!(genome::IsTrue(x) && genome::IsTrue(y)));
    case 'W': return Flat(!(genome::IsTrue(x) || genome::IsTrue(y)));
    default: assert(false && "not a function of two arguments"); return {kRejected};
  }
}

Slope OfOne(char symbol, double x) {
  switch (symbol) {
    case 'Q': return {std::sqrt(x), 0.5 / std::sqrt(x)};
    case 'L': return {std::log(x), 1.0 / x};
    case 'E': return {std::exp(x), std::exp(x)};
    case 'F': return {std::floor(x), 0.0};
    case 'T': return {std::ceil(x), 0.0};
    case 'S': return {expression::Sin(x), expression::Cos(x)};
    case 'C': return {expression::Cos(x), -expression::Sin(x)};
    case 'N': {
      const double tangent = expression::Tan(x);
      return {tangent, 1.0 + tangent * tangent};
    }
    case 'H': {
      const double tangent = expression::Tanh(x);
      return {tangent, 1.0 - tangent * tangent};
    }
    case 'A': return {std::fabs(x), Sign(x)};
    case 'R': return {x * x, 2.0 * x};
    case 'K': return {x * x * x, 3.0 * (x * x)};
    case 'U': {
      const double root = expression::Cbrt(x);
      return {root, 1.0 / (3.0 * (root * root))};
    }
    case 'I': {
      const double inverse = 1.0 / x;
      return {inverse, -(inverse * inverse)};
    }
    case '~': return {-x, -1.0};
    case 'G': {
      const double share = expression::Logistic(x);
      return {share, share * (1.0 - share)};
    }
    case '!': return Flat(!genome::IsTrue(x));
    default: assert(false && "not a function of one argument"); return {kRejected};
  }
}

}  // namespace

Slope SlopeOf(char symbol, double x, double y, double z) {
  switch (genome::FunctionArity(symbol)) {
    case 3: return OfThree(symbol, x, y, z);
    case 2: return OfTwo(symbol, x, y);
    default: return OfOne(symbol, x);
  }
}

}  // namespace gep::tuning
