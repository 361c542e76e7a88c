// The kernels of the functions: each applies one function to the values of
// its arguments at every case of a block, and says whether the block passes
// its domain and overflow tests. Compiled once per vector width by
// expression/for_each_width-inl.hpp, inside evaluate.cpp; no include guard.

constexpr double kRemainderBound = 2147483647.0;

// Domain tests run over all cases before anything is computed where a
// rejected case may hold operands that must not be computed on (a remainder of
// a value beyond the integer range).

template <typename Cases, typename Operation>
bool Checked(const double* x, const double* y, double overflowLimit, double* result, Cases cases,
             Operation operation) {
  return !AnyLaneFails(cases, [&](std::size_t k, auto width) {
    using Vector = decltype(width);
    const Vector value = operation(Load<Vector>(x + k), Load<Vector>(y + k));
    Store(result + k, value);
    return Overflows(value, overflowLimit);
  });
}

// The library functions, one case at a time.
template <typename Cases, typename Operation>
bool CheckedEach(const double* x, const double* y, double overflowLimit, double* result,
                 Cases cases, Operation operation) {
  bool rejected = false;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    result[k] = operation(x[k], y[k]);
    rejected = rejected || result[k] == overflowLimit || std::isnan(result[k]);
  }
  return !rejected;
}

template <typename Cases, typename Operation>
void Unchecked(const double* x, double* result, Cases cases, Operation operation) {
  for (std::size_t k = 0; k < cases.size(); ++k) result[k] = operation(x[k]);
}

// True when `outside` holds for the argument of any case.
template <typename Cases, typename Test>
bool AnyOutside(const double* x, Cases cases, Test outside) {
  unsigned found = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) found |= static_cast<unsigned>(outside(x[k]));
  return found != 0;
}

bool IsWholeNumber(double value) { return std::fmod(value, 1.0) == 0.0; }

// A NaN or infinite exponent never counts as fractional.
bool HasFractionalPart(double value) {
  const double fraction = std::fmod(value, 1.0);
  return fraction != 0.0 && !std::isnan(fraction);
}

bool FitsRemainderRange(double value) {
  return IsWholeNumber(value) && value >= -kRemainderBound && value <= kRemainderBound;
}

// A zero or NaN divisor rejects, in the same pass as the quotient's overflow:
// a quotient by zero is computed but never used.
template <typename Cases>
bool Divide(const double* x, const double* y, double overflowLimit, double* result, Cases cases) {
  return !AnyLaneFails(cases, [&](std::size_t k, auto width) {
    using Vector = decltype(width);
    const Vector divisor = Load<Vector>(y + k);
    const Vector value = Load<Vector>(x + k) / divisor;
    Store(result + k, value);
    return MaskOf<Vector>((divisor == Splat<Vector>(0.0)) | (divisor != divisor)) |
           Overflows(value, overflowLimit);
  });
}

template <typename Cases>
bool Remainder(const double* x, const double* y, double* result, Cases cases) {
  for (std::size_t k = 0; k < cases.size(); ++k) {
    if (!FitsRemainderRange(x[k]) || !FitsRemainderRange(y[k]) || y[k] == 0.0) return false;
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    result[k] =
        static_cast<double>(static_cast<std::int32_t>(x[k]) % static_cast<std::int32_t>(y[k]));
  }
  return true;
}

// A NaN base counts both as zero and as negative, a NaN exponent as negative.
template <typename Cases>
bool Power(const double* x, const double* y, double overflowLimit, double* result, Cases cases) {
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const bool baseZero = x[k] == 0.0 || std::isnan(x[k]);
    const bool baseNegative = x[k] < 0.0 || std::isnan(x[k]);
    const bool exponentNegative = y[k] < 0.0 || std::isnan(y[k]);
    if (baseZero && exponentNegative) return false;
    if (baseNegative && HasFractionalPart(y[k])) return false;
  }
  return CheckedEach(x, y, overflowLimit, result, cases,
                     [](double u, double v) { return std::pow(u, v); });
}

template <typename Cases>
bool Exponential(const double* x, double overflowLimit, double* result, Cases cases) {
  // e to an infinite power, of either sign, is taken as NaN and rejected.
  if (AnyOutside(x, cases, [](double v) { return std::isinf(v); })) return false;
  return CheckedEach(x, x, overflowLimit, result, cases,
                     [](double u, double) { return std::exp(u); });
}

template <typename Cases>
bool Reciprocal(const double* x, double overflowLimit, double* result, Cases cases) {
  if (AnyOutside(x, cases, [](double v) { return v == 0.0 || std::isnan(v); })) return false;
  return CheckedEach(x, x, overflowLimit, result, cases, [](double u, double) { return 1.0 / u; });
}

// A NaN argument is rejected, so that neither argument's NaN can vanish in the choice.
template <typename Cases, typename Choose>
bool Choice(const double* x, const double* y, double overflowLimit, double* result, Cases cases,
            Choose choose) {
  if (AnyOutside(x, cases, [](double v) { return std::isnan(v); }) ||
      AnyOutside(y, cases, [](double v) { return std::isnan(v); })) {
    return false;
  }
  return CheckedEach(x, y, overflowLimit, result, cases, choose);
}

// Functions of one argument that reject only what the overflow test rejects.
template <typename Cases>
bool ApplyUnary(char symbol, const double* x, double overflowLimit, double* result, Cases cases) {
  const auto each = [&](auto function) {
    return CheckedEach(x, x, overflowLimit, result, cases,
                       [function](double u, double) { return function(u); });
  };
  switch (symbol) {
    case 'S': return each([](double v) { return Sin(v); });
    case 'C': return each([](double v) { return Cos(v); });
    case 'N': return each([](double v) { return Tan(v); });
    case 'H': return each([](double v) { return Tanh(v); });
    case 'A': return each([](double v) { return std::fabs(v); });
    case 'R': return each([](double v) { return v * v; });
    case 'K': return each([](double v) { return v * v * v; });
    case 'U': return each([](double v) { return Cbrt(v); });
    case '~': return each([](double v) { return -v; });
    case 'G': return each([](double v) { return Logistic(v); });
    default: return false;
  }
}

// A logical function of the truth of each argument: exactly 1 or 0. Its
// arguments are any numbers, so it never rejects.
template <typename Cases, typename Logic>
bool Logical(const double* x, const double* y, double* result, Cases cases, Logic logic) {
  for (std::size_t k = 0; k < cases.size(); ++k) {
    result[k] = logic(genome::IsTrue(x[k]), genome::IsTrue(y[k])) ? 1.0 : 0.0;
  }
  return true;
}

// The value of `whenTrue` where `condition` is true, else that of
// `whenFalse`, unchanged: a choice never rejects.
template <typename Cases>
bool Select(const double* condition, const double* whenTrue, const double* whenFalse,
            double* result, Cases cases) {
  for (std::size_t k = 0; k < cases.size(); ++k) {
    result[k] = genome::IsTrue(condition[k]) ? whenTrue[k] : whenFalse[k];
  }
  return true;
}

template <typename Cases, typename ThirdArgument>
bool ApplyLogical(char symbol, const double* x, const double* y, ThirdArgument third,
                  double overflowLimit, double* result, Cases cases) {
  switch (symbol) {
    case '&': return Logical(x, y, result, cases, [](bool u, bool v) { return u && v; });
    case '|': return Logical(x, y, result, cases, [](bool u, bool v) { return u || v; });
    case '!': return Logical(x, x, result, cases, [](bool u, bool) { return !u; });
    case 'Y': return Logical(x, y, result, cases, [](bool u, bool v) { return u != v; });
    case 'D': return Logical(x, y, result, cases, [](bool u, bool v) { return !(u && v); });
    case 'W': return Logical(x, y, result, cases, [](bool u, bool v) { return !(u || v); });
    // if(a, b, c) is b when a holds; mux(s, x0, x1) is x1 when s holds.
    case 'B': return Select(x, y, third(), result, cases);
    case 'Z': return Select(x, third(), y, result, cases);
    default: return ApplyUnary(symbol, x, overflowLimit, result, cases);
  }
}

// The functions the program's own set never holds, out of the common path. The
// third argument is looked up only by a function of three arguments.
template <typename Cases, typename ThirdArgument>
bool ApplyOtherFunction(char symbol, const double* x, const double* y, ThirdArgument third,
                        double overflowLimit, double* result, Cases cases) {
  switch (symbol) {
    case 'Q':
      if (AnyOutside(x, cases, [](double v) { return v < 0.0 || std::isnan(v); })) return false;
      Unchecked(x, result, cases, [](double v) { return std::sqrt(v); });
      return true;
    case 'L':
      if (AnyOutside(x, cases, [](double v) { return v <= 0.0 || std::isnan(v); })) return false;
      Unchecked(x, result, cases, [](double v) { return std::log(v); });
      return true;
    case 'F': Unchecked(x, result, cases, [](double v) { return std::floor(v); }); return true;
    case 'T': Unchecked(x, result, cases, [](double v) { return std::ceil(v); }); return true;
    case 'E': return Exponential(x, overflowLimit, result, cases);
    case '%': return Remainder(x, y, result, cases);
    case 'P': return Power(x, y, overflowLimit, result, cases);
    case 'I': return Reciprocal(x, overflowLimit, result, cases);
    case 'M':
      return Choice(x, y, overflowLimit, result, cases,
                    [](double u, double v) { return v < u ? v : u; });
    case 'X':
      return Choice(x, y, overflowLimit, result, cases,
                    [](double u, double v) { return v > u ? v : u; });
    default: return ApplyLogical(symbol, x, y, third, overflowLimit, result, cases);
  }
}

// The program's four functions without a call: most trees hold nothing else.
// `third` gives the third argument's values.
template <typename Cases, typename ThirdArgument>
inline bool Apply(char symbol, const double* x, const double* y, ThirdArgument third,
                  double overflowLimit, double* result, Cases cases) {
  switch (symbol) {
    case '+':
      return Checked(x, y, overflowLimit, result, cases, [](auto u, auto v) { return u + v; });
    case '-':
      return Checked(x, y, overflowLimit, result, cases, [](auto u, auto v) { return u - v; });
    case '*':
      return Checked(x, y, overflowLimit, result, cases, [](auto u, auto v) { return u * v; });
    case '/': return Divide(x, y, overflowLimit, result, cases);
    default: return ApplyOtherFunction(symbol, x, y, third, overflowLimit, result, cases);
  }
}

// Applies a tree's functions from the last to the first over one block of
// rows: every argument of a function lies after it in level order, so it has
// its values by then. False at the first function that rejects.
template <typename Cases>
bool ApplyTreeFunctions(const TreeBlock& tree, Cases cases) {
  const std::size_t rows = cases.size();
  const auto valuesAt = [&](std::size_t position) { return tree.ValuesAt(position, rows); };
  for (std::size_t function = tree.functionCount; function-- > 0;) {
    const std::size_t position = tree.functionPositions[function];
    const std::size_t argument = tree.firstArguments[function];
    const char symbol = tree.gene[position];
    const double* const x = valuesAt(argument);
    const double* const y = Arity(symbol) >= 2 ? valuesAt(argument + 1) : x;
    const auto third = [&] { return valuesAt(argument + 2); };
    if (!Apply(symbol, x, y, third, tree.overflowLimit, tree.cells + position * rows, cases)) {
      return false;
    }
  }
  return true;
}

// The entries a run calls through pointers, for a count of rows read at run time.
bool ApplyTreeFunctionsToRows(const TreeBlock& tree, std::size_t rows) {
  return ApplyTreeFunctions(tree, AnyCases{rows});
}

bool ApplyToRows(char symbol, const double* x, const double* y, const double* z,
                 double overflowLimit, double* result, std::size_t rows) {
  return Apply(
      symbol, x, y, [z] { return z; }, overflowLimit, result, AnyCases{rows});
}
