#include "study/formula.hpp"

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "expression/grid.hpp"
#include "genome/functions.hpp"
#include "genome/symbol_set.hpp"
#include "report/format.hpp"

namespace gep::study {

namespace {

// Children of the k-th symbol start right after the children of every symbol
// before it, so one pass over the symbols links the whole tree.
std::vector<TreeNode> ReadLevelOrder(std::string_view symbols) {
  std::vector<TreeNode> nodes;
  std::size_t positionsRead = 1;
  for (std::size_t position = 0; position < positionsRead && position < symbols.size();
       ++position) {
    const int arity = expression::Arity(symbols[position]);
    nodes.push_back({symbols[position], positionsRead, arity});
    positionsRead += static_cast<std::size_t>(arity);
  }
  return nodes;
}

// The k-th `?` of the tree, in reading order, takes the constant that digit k
// of the gene's domain indexes.
void AssignConstants(std::vector<TreeNode>& nodes, std::string_view geneSymbols,
                     GeneConstants constants) {
  const auto domainLength = static_cast<std::size_t>(constants.domainLength);
  if (domainLength == 0 || geneSymbols.size() < domainLength) return;
  const std::string_view domain = geneSymbols.substr(geneSymbols.size() - domainLength);
  std::size_t read = 0;
  for (TreeNode& node : nodes) {
    if (node.symbol != genome::kConstantSymbol) continue;
    assert(read < domain.size() && "a tree has fewer `?`s than its domain has positions");
    const auto index = static_cast<std::size_t>(domain[read++] - genome::ConstantIndexSymbol(0));
    assert(index < constants.values.size() && "a domain index names one of the gene's constants");
    node.constant = index < constants.values.size() ? constants.values[index] : std::nan("");
  }
}

}  // namespace

std::vector<TreeNode> ReadGene(std::string_view geneSymbols, GeneConstants constants) {
  std::vector<TreeNode> nodes = ReadLevelOrder(geneSymbols);
  AssignConstants(nodes, geneSymbols, constants);
  return nodes;
}

namespace {

// Binding strength of an infix operator; 0 for everything that is not one.
int Precedence(char symbol) {
  const genome::FunctionRow* function = genome::FindFunction(symbol);
  return function != nullptr ? function->precedence : 0;
}

// How a formula writes the function: its operator or its call's name; a
// terminal as itself.
std::string Written(char symbol) {
  const genome::FunctionRow* function = genome::FindFunction(symbol);
  return function != nullptr ? std::string(function->written) : std::string(1, symbol);
}

// "sqrt(a)", "min(a, b)", "if(a, b, c)": a function written as a call.
std::string Called(char symbol, const std::vector<std::string>& arguments) {
  std::string text = Written(symbol) + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ", ";
    text += arguments[i];
  }
  return text + ")";
}

// True when every argument of the tree's functions lies within its gene.
bool IsWhole(const std::vector<TreeNode>& nodes) {
  std::size_t needed = 1;
  for (const TreeNode& node : nodes) needed += static_cast<std::size_t>(node.arity);
  return !nodes.empty() && needed == nodes.size();
}

// Whether an operand of `parent` is bracketed. Operators of equal strength
// group from the left (powers from the right), so an operand on the other
// side is bracketed: a-(a-a), and also a*(a/a), which is the same number in
// exact arithmetic but not in floating point.
bool NeedsBrackets(char operand, char parent, bool rightSide) {
  const int own = Precedence(operand);
  const int outer = Precedence(parent);
  const bool groupsAgainst = parent == 'P' ? !rightSide : rightSide;
  return own != 0 && (own < outer || (own == outer && groupsAgainst));
}

// What is still to be written, last piece first: a node's subtree, or a
// fixed text between subtrees.
struct Pending {
  std::size_t node = 0;
  std::string_view text;  // written as it stands when not empty
};

// The pieces of an operand, pushed so that they are written in order.
void PushOperand(std::vector<Pending>& pending, const std::vector<TreeNode>& nodes,
                 std::size_t operand, char parent, bool rightSide) {
  const bool bracketed = NeedsBrackets(nodes[operand].symbol, parent, rightSide);
  if (bracketed) pending.push_back({0, ")"});
  pending.push_back({operand, {}});
  if (bracketed) pending.push_back({0, "("});
}

// Writes the subtree at `index` in infix: an operator between its operands,
// a call as "sqrt(a)", "min(a, b)". A worklist rather than recursion, so that
// a tree as deep as its gene is long (a head of many thousand `Q`) needs no
// deeper stack than a shallow one.
std::string Render(const std::vector<TreeNode>& nodes, std::size_t index,
                   const genome::TerminalNames& names) {
  std::string text;
  std::vector<Pending> pending{{index, {}}};
  while (!pending.empty()) {
    const Pending piece = pending.back();
    pending.pop_back();
    if (!piece.text.empty()) {
      text += piece.text;
      continue;
    }
    const TreeNode& node = nodes[piece.node];
    if (node.symbol == genome::kConstantSymbol) {
      text += ConstantText(node.constant);
    } else if (node.arity == 0) {
      text += names.Of(node.symbol);
    } else if (const std::string_view written = genome::FindFunction(node.symbol)->written;
               Precedence(node.symbol) == 0) {
      text += written;
      text += '(';
      pending.push_back({0, ")"});
      for (int argument = node.arity; argument-- > 0;) {
        pending.push_back({node.firstChild + static_cast<std::size_t>(argument), {}});
        if (argument > 0) pending.push_back({0, ", "});
      }
    } else {
      PushOperand(pending, nodes, node.firstChild + 1, node.symbol, true);
      pending.push_back({0, written});
      PushOperand(pending, nodes, node.firstChild, node.symbol, false);
    }
  }
  return text;
}

}  // namespace

std::string ConstantText(double value) {
  std::string text;
  report::AppendShortest(text, value);
  return std::signbit(value) ? "(" + text + ")" : text;
}

std::string GeneFormula(std::string_view geneSymbols, genome::TerminalNames names,
                        GeneConstants constants) {
  const std::vector<TreeNode> nodes = ReadGene(geneSymbols, constants);
  if (nodes.empty()) return {};
  return Render(nodes, 0, names);
}

std::string ChromosomeFormula(std::string_view chromosomeSymbols, int geneLength,
                              char linkingFunction, genome::TerminalNames names,
                              ChromosomeConstants constants) {
  std::string formula;
  const auto length = static_cast<std::size_t>(geneLength);
  const bool severalGenes = chromosomeSymbols.size() > length;
  const std::string link = Written(linkingFunction);
  std::size_t linked = 0;
  for (std::size_t start = 0; start + length <= chromosomeSymbols.size(); start += length) {
    std::string gene = GeneFormula(chromosomeSymbols.substr(start, length), names,
                                   constants.OfGene(start / length));
    const int rootPrecedence = Precedence(chromosomeSymbols[start]);
    if (linkingFunction == '+') {
      // Sums and differences are bracketed so each gene stays readable as one term.
      if (severalGenes && rootPrecedence == 1) gene = "(" + gene + ")";
    } else if (severalGenes && rootPrecedence != 0 && Precedence(linkingFunction) != 0) {
      // Any other infix link brackets every gene that is an operation, so that
      // the spaced link reads as the outermost operations, folded from the left.
      gene = "(" + gene + ")";
    }
    if (linked == 0) {
      formula = gene;
    } else if (Precedence(linkingFunction) == 0) {
      formula = Called(linkingFunction, {formula, gene});
    } else {
      // Powers group from the right when read, so a fold of powers brackets its left side.
      if (linkingFunction == 'P' && linked >= 2) formula = "(" + formula + ")";
      formula += " " + link + " " + gene;
    }
    ++linked;
  }
  return formula;
}

namespace {

// Exact integers: collecting terms of a product of a few genes quickly passes
// 64 bits in the intermediate steps of a polynomial greatest common divisor.
using Integer = boost::multiprecision::cpp_int;

// The powers of each variable in a term, variable 0 first.
using Powers = std::vector<int>;

// A polynomial with integer coefficients in the formula's variables: every
// term's powers mapped to its coefficient, which is never zero; the zero
// polynomial has no term. The map's order puts the term with the highest
// power of variable 0 (then of variable 1, ...) last.
using Polynomial = std::map<Powers, Integer>;

constexpr std::size_t npos = std::string_view::npos;

// Expanding a formula can cost exponentially more than reading it: a head of
// 16 cubes, quotients and sums already makes polynomials of thousands of terms
// whose greatest common divisors take hours. Simplification gives up when its
// work passes a fixed budget, counted in limb products, terms added and
// division steps, so that the same formula gets the same answer everywhere
// in a fraction of a second.
struct WorkOutOfBudget {};

class Work {
 public:
  void Spend(std::size_t units) {
    if (units > left_) throw WorkOutOfBudget{};
    left_ -= units;
  }

 private:
  static constexpr std::size_t kBudget = std::size_t{1} << 20;
  std::size_t left_ = kBudget;
};

std::size_t Limbs(const Integer& value) { return value.backend().size(); }

std::size_t LimbsOf(const Polynomial& p) {
  std::size_t limbs = 0;
  for (const auto& term : p) limbs += Limbs(term.second);
  return limbs;
}

Polynomial Constant(const Integer& value, std::size_t variableCount) {
  Polynomial constant;
  if (value != 0) constant.emplace(Powers(variableCount, 0), value);
  return constant;
}

void AddTerm(Polynomial& p, const Powers& powers, const Integer& coefficient) {
  auto [term, inserted] = p.try_emplace(powers, coefficient);
  if (inserted) return;
  term->second += coefficient;
  if (term->second == 0) p.erase(term);
}

Polynomial Add(Work& work, const Polynomial& p, const Polynomial& q, int sign = 1) {
  work.Spend(p.size() + q.size());
  Polynomial sum = p;
  for (const auto& [powers, coefficient] : q) AddTerm(sum, powers, sign * coefficient);
  return sum;
}

// A power past what an int holds: the formula is left as it reads.
struct PowerOutOfRange {};

Powers Times(const Powers& x, const Powers& y) {
  Powers product(x.size());
  for (std::size_t v = 0; v < x.size(); ++v) {
    const std::int64_t power = std::int64_t{x[v]} + y[v];
    if (power > std::numeric_limits<int>::max()) throw PowerOutOfRange{};
    product[v] = static_cast<int>(power);
  }
  return product;
}

Polynomial Multiply(Work& work, const Polynomial& p, const Polynomial& q) {
  work.Spend(LimbsOf(p) * LimbsOf(q));
  Polynomial product;
  for (const auto& [xPowers, x] : p) {
    for (const auto& [yPowers, y] : q) AddTerm(product, Times(xPowers, yPowers), x * y);
  }
  return product;
}

bool IsConstant(const Polynomial& p) {
  return p.empty() ||
         (p.size() == 1 && std::ranges::all_of(p.begin()->first, [](int e) { return e == 0; }));
}

// The highest power of `variable` in p; 0 for the zero polynomial.
int Degree(const Polynomial& p, std::size_t variable) {
  int degree = 0;
  for (const auto& term : p) degree = std::max(degree, term.first[variable]);
  return degree;
}

// The coefficient of variable^degree in p, a polynomial without that variable.
Polynomial CoefficientOf(const Polynomial& p, std::size_t variable, int degree) {
  Polynomial coefficient;
  for (const auto& [powers, value] : p) {
    if (powers[variable] != degree) continue;
    Powers rest = powers;
    rest[variable] = 0;
    coefficient.emplace(std::move(rest), value);
  }
  return coefficient;
}

// The highest variable that appears in p or q, or nothing for two constants.
std::optional<std::size_t> MainVariable(const Polynomial& p, const Polynomial& q,
                                        std::size_t variableCount) {
  for (std::size_t v = variableCount; v-- > 0;) {
    if (Degree(p, v) > 0 || Degree(q, v) > 0) return v;
  }
  return std::nullopt;
}

// p / q when q divides p with an integer quotient, term by term from the
// highest; nothing when it does not.
std::optional<Polynomial> DivideExactly(Work& work, Polynomial p, const Polynomial& q) {
  Polynomial quotient;
  const auto& [divisorPowers, divisorCoefficient] = *q.rbegin();
  while (!p.empty()) {
    work.Spend(1);
    const auto& [powers, coefficient] = *p.rbegin();
    Powers shift(powers.size());
    for (std::size_t v = 0; v < powers.size(); ++v) {
      shift[v] = powers[v] - divisorPowers[v];
      if (shift[v] < 0) return std::nullopt;
    }
    if (coefficient % divisorCoefficient != 0) return std::nullopt;
    const Polynomial term = {{shift, coefficient / divisorCoefficient}};
    AddTerm(quotient, shift, coefficient / divisorCoefficient);
    p = Add(work, p, Multiply(work, term, q), -1);
  }
  return quotient;
}

// p / q where q is known to divide p: a content or a common factor.
Polynomial DivideKnownFactor(Work& work, Polynomial p, const Polynomial& q) {
  std::optional<Polynomial> quotient = DivideExactly(work, std::move(p), q);
  assert(quotient.has_value());
  return quotient ? std::move(*quotient) : Polynomial{};
}

Polynomial CommonFactor(Work& work, const Polynomial& p, const Polynomial& q);

// The common factor of p's coefficients as a polynomial in `variable`. Only
// the powers p holds are visited: a^59049 has one coefficient, not 59050.
Polynomial ContentIn(Work& work, const Polynomial& p, std::size_t variable) {
  std::set<int, std::greater<>> degrees;
  for (const auto& term : p) degrees.insert(term.first[variable]);
  Polynomial content;
  for (const int degree : degrees) {
    content = CommonFactor(work, content, CoefficientOf(p, variable, degree));
  }
  return content;
}

// lc(q)^k * p mod q, as polynomials in `variable`, computed without fractions.
Polynomial PseudoRemainder(Work& work, Polynomial p, const Polynomial& q, std::size_t variable) {
  const int divisorDegree = Degree(q, variable);
  const Polynomial divisorLead = CoefficientOf(q, variable, divisorDegree);
  while (!p.empty() && Degree(p, variable) >= divisorDegree) {
    work.Spend(1);
    const int degree = Degree(p, variable);
    Powers shift(q.begin()->first.size(), 0);
    shift[variable] = degree - divisorDegree;
    const Polynomial lead = Multiply(work, CoefficientOf(p, variable, degree), {{shift, 1}});
    p = Add(work, Multiply(work, divisorLead, p), Multiply(work, lead, q), -1);
  }
  return p;
}

// A greatest common divisor over the integers, up to its sign: the common
// factor of the contents times the last divisor of a primitive remainder
// sequence in the highest variable, each coefficient's factor found the same
// way in the variables below it.
Polynomial CommonFactor(Work& work, const Polynomial& p, const Polynomial& q) {
  if (p.empty()) return q;
  if (q.empty()) return p;
  const std::size_t variableCount = p.begin()->first.size();
  const auto variable = MainVariable(p, q, variableCount);
  if (!variable) {
    work.Spend(Limbs(p.begin()->second) * Limbs(q.begin()->second));
    return Constant(boost::multiprecision::gcd(p.begin()->second, q.begin()->second),
                    variableCount);
  }
  const Polynomial pContent = ContentIn(work, p, *variable);
  const Polynomial qContent = ContentIn(work, q, *variable);
  const Polynomial content = CommonFactor(work, pContent, qContent);
  if (Degree(p, *variable) == 0 || Degree(q, *variable) == 0) return content;
  Polynomial x = DivideKnownFactor(work, p, pContent);
  Polynomial y = DivideKnownFactor(work, q, qContent);
  if (Degree(x, *variable) < Degree(y, *variable)) std::swap(x, y);
  while (true) {
    const Polynomial remainder = PseudoRemainder(work, x, y, *variable);
    if (remainder.empty()) break;
    if (Degree(remainder, *variable) == 0) {
      y = Constant(1, variableCount);
      break;
    }
    x = std::move(y);
    y = DivideKnownFactor(work, remainder, ContentIn(work, remainder, *variable));
  }
  return Multiply(work, content, y);
}

Integer IntegerContent(Work& work, const Polynomial& p) {
  Integer content = 0;
  for (const auto& term : p) {
    work.Spend(Limbs(content) * Limbs(term.second));
    content = boost::multiprecision::gcd(content, term.second);
  }
  return content;
}

// The terms in print order: the highest total power first, then the highest
// power of variable 0, then of variable 1, ...: "a^2 + a*b + b^2 + a + 1".
std::vector<std::pair<Powers, Integer>> TermsInOrder(const Polynomial& p) {
  std::vector<std::pair<Powers, Integer>> terms(p.begin(), p.end());
  const auto total = [](const Powers& powers) {
    std::int64_t sum = 0;
    for (const int e : powers) sum += e;
    return sum;
  };
  std::ranges::sort(terms, [&total](const auto& x, const auto& y) {
    const std::int64_t xTotal = total(x.first);
    const std::int64_t yTotal = total(y.first);
    return xTotal != yTotal ? xTotal > yTotal : x.first > y.first;
  });
  return terms;
}

Integer LeadingCoefficient(const Polynomial& p) { return TermsInOrder(p).front().second; }

// numerator / denominator, kept in lowest terms with integer coefficients of
// no common factor and a positive leading denominator coefficient; the
// denominator is never zero.
struct Quotient {
  Polynomial numerator;
  Polynomial denominator;
};

Quotient Reduce(Work& work, Polynomial numerator, Polynomial denominator) {
  const std::size_t variableCount = denominator.begin()->first.size();
  if (numerator.empty()) return {{}, Constant(1, variableCount)};
  const Polynomial factor = CommonFactor(work, numerator, denominator);
  numerator = DivideKnownFactor(work, std::move(numerator), factor);
  denominator = DivideKnownFactor(work, std::move(denominator), factor);
  Integer content = boost::multiprecision::gcd(IntegerContent(work, numerator),
                                               IntegerContent(work, denominator));
  if (LeadingCoefficient(denominator) < 0) content = -content;
  for (auto& term : numerator) term.second /= content;
  for (auto& term : denominator) term.second /= content;
  return {std::move(numerator), std::move(denominator)};
}

enum class Algebra { kDefined, kDividesByZero, kNotRational };

struct AlgebraicValue {
  Algebra status = Algebra::kDefined;
  Quotient value;
};

AlgebraicValue Combine(Work& work, char function, const Quotient& x, const Quotient& y) {
  switch (function) {
    case '+':
    case '-': {
      const int sign = function == '+' ? 1 : -1;
      return {Algebra::kDefined, Reduce(work,
                                        Add(work, Multiply(work, x.numerator, y.denominator),
                                            Multiply(work, y.numerator, x.denominator), sign),
                                        Multiply(work, x.denominator, y.denominator))};
    }
    case '*':
      return {Algebra::kDefined, Reduce(work, Multiply(work, x.numerator, y.numerator),
                                        Multiply(work, x.denominator, y.denominator))};
    case '/':
      if (y.numerator.empty()) return {Algebra::kDividesByZero, {}};
      return {Algebra::kDefined, Reduce(work, Multiply(work, x.numerator, y.denominator),
                                        Multiply(work, x.denominator, y.numerator))};
    default: return {Algebra::kNotRational, {}};
  }
}

// The functions exact algebra computes: the four operations and the powers,
// reciprocal and negation built from them. Any other call is a variable of its
// own, written as the call ("sin(a)"), so that like calls still collect. An
// infix remainder or power is not: written as a variable, "a^b" would read as
// one of the polynomial's own powers.
bool IsRational(char symbol) { return std::string_view("+-*/RKI~").find(symbol) != npos; }

bool IsCall(char symbol) {
  const genome::FunctionRow* function = genome::FindFunction(symbol);
  return function != nullptr && function->notation == genome::Notation::kCall;
}

// What the formula's variables stand for: a terminal as its one symbol, a call
// of another function as its written form (never one character long).
using Variables = std::vector<std::string>;

// The variable node `index` stands for; empty for a constant, which is a
// number, and for a function exact algebra computes, or one it cannot.
std::string VariableOf(const std::vector<TreeNode>& nodes, std::size_t index,
                       const genome::TerminalNames& names) {
  const TreeNode& node = nodes[index];
  if (node.symbol == genome::kConstantSymbol) return {};
  if (node.arity == 0) return std::string(1, node.symbol);
  return !IsRational(node.symbol) && IsCall(node.symbol) ? Render(nodes, index, names)
                                                         : std::string();
}

// Adds the variables of the subtree at `index`, in reading order, none from
// inside a call that is one; false for a terminal that is not a case table's
// anywhere in it, or for a function exact algebra cannot take outside such a
// call. A worklist, as Render, so that the tree's depth costs no stack.
bool CollectVariables(const std::vector<TreeNode>& nodes, std::size_t index,
                      const genome::TerminalNames& names, Variables& variables) {
  struct Visit {
    std::size_t node;
    bool insideCall;
  };
  std::vector<Visit> pending{{index, false}};
  while (!pending.empty()) {
    const Visit visit = pending.back();
    pending.pop_back();
    const TreeNode& node = nodes[visit.node];
    if (node.symbol == genome::kConstantSymbol) continue;
    if (node.arity == 0 && !genome::IsTerminalAlphabetSymbol(node.symbol)) return false;
    // Inside a call that is a variable only the terminals matter: its text names it whole.
    std::string variable;
    if (!visit.insideCall) {
      variable = VariableOf(nodes, visit.node, names);
      if (variable.empty() && !IsRational(node.symbol)) return false;
      if (!variable.empty() && std::ranges::find(variables, variable) == variables.end()) {
        variables.push_back(variable);
      }
    }
    for (int argument = node.arity; argument-- > 0;) {
      pending.push_back({node.firstChild + static_cast<std::size_t>(argument),
                         visit.insideCall || !variable.empty()});
    }
  }
  return true;
}

// The exact rational that a finite double is: an integer times a power of two.
Quotient ExactQuotient(Work& work, double value, std::size_t variableCount) {
  constexpr int kMantissaDigits = 53;
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);
  Integer numerator = static_cast<std::int64_t>(std::ldexp(fraction, kMantissaDigits));
  Integer denominator = 1;
  exponent -= kMantissaDigits;
  if (exponent > 0) {
    numerator <<= exponent;
  } else {
    denominator <<= -exponent;
  }
  return Reduce(work, Constant(numerator, variableCount), Constant(denominator, variableCount));
}

// The value of a leaf of exact algebra: a constant, or a variable the
// formula collected; nothing for a node with arguments to compute first.
std::optional<AlgebraicValue> LeafValue(Work& work, const std::vector<TreeNode>& nodes,
                                        std::size_t index, const genome::TerminalNames& names,
                                        const Variables& variables) {
  const TreeNode& node = nodes[index];
  const std::size_t variableCount = variables.size();
  if (node.symbol == genome::kConstantSymbol) {
    if (!std::isfinite(node.constant)) return AlgebraicValue{Algebra::kNotRational, {}};
    return AlgebraicValue{Algebra::kDefined, ExactQuotient(work, node.constant, variableCount)};
  }
  const std::string name = VariableOf(nodes, index, names);
  if (name.empty()) return std::nullopt;
  const auto variable =
      static_cast<std::size_t>(std::ranges::find(variables, name) - variables.begin());
  Powers powers(variableCount, 0);
  powers[variable] = 1;
  return AlgebraicValue{Algebra::kDefined, {{{powers, 1}}, Constant(1, variableCount)}};
}

// The one-argument functions exact algebra computes, applied to x.
AlgebraicValue ApplyUnary(Work& work, char function, const Quotient& x, std::size_t variableCount) {
  const Quotient one{Constant(1, variableCount), Constant(1, variableCount)};
  switch (function) {
    case 'R': return Combine(work, '*', x, x);
    case 'K': return Combine(work, '*', Combine(work, '*', x, x).value, x);
    case 'I': return Combine(work, '/', one, x);
    default: return Combine(work, '-', {{}, one.denominator}, x);  // '~'
  }
}

// The exact value of the subtree at `index`. The first argument is computed
// before the second, and a failure of either is the subtree's value without
// computing further, as a recursive reading would; but the arguments wait on
// a stack of their own, so that the tree's depth costs no call stack.
AlgebraicValue Evaluate(Work& work, const std::vector<TreeNode>& nodes, std::size_t index,
                        const genome::TerminalNames& names, const Variables& variables) {
  struct Step {
    std::size_t node;
    int argumentsDone;  // -1: not begun
  };
  std::vector<Step> steps{{index, -1}};
  std::vector<AlgebraicValue> values;  // the finished arguments of the nodes in `steps`
  while (!steps.empty()) {
    Step& step = steps.back();
    const TreeNode& node = nodes[step.node];
    if (step.argumentsDone < 0) {
      if (std::optional<AlgebraicValue> leaf =
              LeafValue(work, nodes, step.node, names, variables)) {
        values.push_back(std::move(*leaf));
        steps.pop_back();
        continue;
      }
      step.argumentsDone = 0;
    }
    if (step.argumentsDone > 0 && values.back().status != Algebra::kDefined) {
      // The failed argument stands for the node, in place of every argument taken so far.
      AlgebraicValue failed = std::move(values.back());
      values.resize(values.size() - static_cast<std::size_t>(step.argumentsDone));
      values.push_back(std::move(failed));
      steps.pop_back();
      continue;
    }
    if (step.argumentsDone < std::min(node.arity, 2)) {
      const std::size_t argument = node.firstChild + static_cast<std::size_t>(step.argumentsDone);
      ++step.argumentsDone;
      steps.push_back({argument, -1});
      continue;
    }
    AlgebraicValue result;
    if (node.arity == 1) {
      result = ApplyUnary(work, node.symbol, values.back().value, variables.size());
      values.pop_back();
    } else {
      result = Combine(work, node.symbol, values[values.size() - 2].value, values.back().value);
      values.resize(values.size() - 2);
    }
    values.push_back(std::move(result));
    steps.pop_back();
  }
  return std::move(values.back());
}

// "3/2", "-5", "1": a reduced fraction of integers.
std::string FractionText(Integer numerator, Integer denominator) {
  const Integer common = boost::multiprecision::gcd(numerator, denominator);
  numerator /= common;
  denominator /= common;
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  std::string text = numerator.str();
  if (denominator != 1) {
    text += '/';
    text += denominator.str();
  }
  return text;
}

// The double that numerator / denominator is exactly, if there is one.
std::optional<double> ExactDouble(const Integer& numerator, const Integer& denominator) {
  if (numerator == 0) return 0.0;
  // A double's denominator is a power of two, and one as large as 2^1074 has no double itself.
  if ((denominator & (denominator - 1)) != 0) return std::nullopt;
  const auto shift = static_cast<int>(boost::multiprecision::msb(denominator));
  const double value = std::ldexp(static_cast<double>(numerator), -shift);
  if (!std::isfinite(value) || value == 0.0) return std::nullopt;
  // Two constants: a few gcds of the coefficient's size, far within any budget.
  Work work;
  const Quotient exact = ExactQuotient(work, value, 0);
  const Quotient wanted = Reduce(work, Constant(numerator, 0), Constant(denominator, 0));
  if (exact.numerator != wanted.numerator || exact.denominator != wanted.denominator) {
    return std::nullopt;
  }
  return value;
}

// A coefficient's magnitude: as a fraction of integers, or, when `asDecimal`
// and it is exactly a double, in the double's shortest form ("0.1", "3").
std::string CoefficientText(const Integer& numerator, const Integer& denominator, bool asDecimal) {
  if (asDecimal) {
    if (const std::optional<double> value = ExactDouble(numerator, denominator)) {
      std::string text;
      report::AppendShortest(text, *value);
      return text;
    }
  }
  return FractionText(numerator, denominator);
}

// "a^2*b", "c": the variables of a term with their powers; empty for 1.
std::string PowersText(const Powers& powers, const Variables& variables) {
  std::string text;
  for (std::size_t v = 0; v < powers.size(); ++v) {
    if (powers[v] == 0) continue;
    if (!text.empty()) text += '*';
    text += variables[v];
    if (powers[v] > 1) text += "^" + std::to_string(powers[v]);
  }
  return text;
}

// The terms in print order, each coefficient divided by `divisor`:
// "a^4 + a^3 - 1/2*a + 3", "a*b - 2*b^2".
std::string PolynomialText(const Polynomial& p, const Integer& divisor, const Variables& variables,
                           bool decimalCoefficients = false) {
  if (p.empty()) return "0";
  std::string text;
  for (const auto& [powers, value] : TermsInOrder(p)) {
    const bool negative = (value < 0) != (divisor < 0);
    if (text.empty()) {
      text = negative ? "-" : "";
    } else {
      text += negative ? " - " : " + ";
    }
    const std::string coefficient =
        CoefficientText(boost::multiprecision::abs(value), boost::multiprecision::abs(divisor),
                        decimalCoefficients);
    const std::string power = PowersText(powers, variables);
    if (power.empty()) {
      text += coefficient;
    } else {
      text += coefficient == "1" ? power : coefficient + "*" + power;
    }
  }
  return text;
}

std::string QuotientText(const Quotient& quotient, const Variables& variables) {
  const Polynomial& denominator = quotient.denominator;
  std::string numerator = PolynomialText(quotient.numerator, 1, variables);
  if (quotient.numerator.size() != 1) numerator = "(" + numerator + ")";
  std::string divisor = PolynomialText(denominator, 1, variables);
  // Only a bare power of one variable reads right without parentheses after "/".
  const bool barePower =
      denominator.size() == 1 && denominator.begin()->second == 1 &&
      std::ranges::count_if(denominator.begin()->first, [](int e) { return e != 0; }) == 1;
  if (!barePower) divisor = "(" + divisor + ")";
  return numerator + "/" + divisor;
}

}  // namespace

namespace {

SimplifiedFormula Simplify(std::string_view chromosomeSymbols, int geneLength, char linkingFunction,
                           genome::TerminalNames names, ChromosomeConstants constants) {
  const auto length = static_cast<std::size_t>(geneLength);
  std::vector<std::vector<TreeNode>> genes;
  Variables variables;
  for (std::size_t start = 0; start + length <= chromosomeSymbols.size(); start += length) {
    genes.push_back(
        ReadGene(chromosomeSymbols.substr(start, length), constants.OfGene(start / length)));
    if (!IsWhole(genes.back()) || !CollectVariables(genes.back(), 0, names, variables)) {
      return {SimplifiedKind::kNotRational, {}};
    }
  }
  if (genes.empty()) return {SimplifiedKind::kNotRational, {}};
  // What a variable prints as: a terminal its column's name, a call its written form.
  const auto printed = [&names](const std::string& variable) {
    return variable.size() == 1 ? names.Of(variable[0]) : variable;
  };
  // The terminals that the expressed genes read, in the alphabetical order of
  // their names, then the calls.
  std::ranges::sort(variables, [&](const std::string& x, const std::string& y) {
    if ((x.size() == 1) != (y.size() == 1)) return x.size() == 1;
    return printed(x) < printed(y);
  });
  Variables variableNames;
  for (const std::string& variable : variables) variableNames.push_back(printed(variable));
  const Quotient zero{{}, Constant(1, variables.size())};
  // Addition starts from zero, as the program links; other links fold from the first gene.
  std::optional<Quotient> linked;
  if (linkingFunction == '+') linked = zero;
  Work work;
  for (const std::vector<TreeNode>& nodes : genes) {
    const AlgebraicValue gene = Evaluate(work, nodes, 0, names, variables);
    if (gene.status == Algebra::kDividesByZero) return {SimplifiedKind::kDividesByZero, {}};
    if (gene.status == Algebra::kNotRational) return {SimplifiedKind::kNotRational, {}};
    if (!linked) {
      linked = gene.value;
      continue;
    }
    const AlgebraicValue link = Combine(work, linkingFunction, *linked, gene.value);
    if (link.status == Algebra::kDividesByZero) return {SimplifiedKind::kDividesByZero, {}};
    if (link.status == Algebra::kNotRational) return {SimplifiedKind::kNotRational, {}};
    linked = link.value;
  }
  if (IsConstant(linked->denominator)) {
    return {SimplifiedKind::kPolynomial,
            PolynomialText(linked->numerator, linked->denominator.begin()->second, variableNames,
                           constants.perGene > 0)};
  }
  return {SimplifiedKind::kRational, QuotientText(*linked, variableNames)};
}

}  // namespace

SimplifiedFormula SimplifyChromosome(std::string_view chromosomeSymbols, int geneLength,
                                     char linkingFunction, genome::TerminalNames names,
                                     ChromosomeConstants constants) {
  try {
    return Simplify(chromosomeSymbols, geneLength, linkingFunction, names, constants);
  } catch (const PowerOutOfRange&) {
    return {SimplifiedKind::kNotRational, {}};
  } catch (const WorkOutOfBudget&) {
    return {SimplifiedKind::kTooLarge, {}};
  }
}

}  // namespace gep::study
