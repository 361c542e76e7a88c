#include "study/formula.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "expression/grid.hpp"

namespace gep::study {

namespace {

// A node of a level-order tree: its symbol position and its first child's.
struct TreeNode {
  char symbol;
  std::size_t firstChild;
  int arity;
};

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

// Binding strength of an infix operator; 0 for everything that is not one.
int Precedence(char symbol) {
  switch (symbol) {
    case '+':
    case '-':
      return 1;
    case '*':
    case '/':
    case '%':
      return 2;
    case 'P':
      return 3;
    default:
      return 0;
  }
}

const char* CallName(char symbol) {
  switch (symbol) {
    case 'Q':
      return "sqrt";
    case 'F':
      return "floor";
    case 'T':
      return "ceil";
    case 'E':
      return "exp";
    case 'L':
      return "ln";
    default:
      return nullptr;
  }
}

std::string Render(const std::vector<TreeNode>& nodes, std::size_t index);

std::string Operand(const std::vector<TreeNode>& nodes, std::size_t index, char parent,
                    bool rightSide) {
  const int own = Precedence(nodes[index].symbol);
  const int outer = Precedence(parent);
  std::string text = Render(nodes, index);
  // Operators of equal strength group from the left (powers from the right),
  // so an operand on the other side is bracketed: a-(a-a), and also a*(a/a),
  // which is the same number in exact arithmetic but not in floating point.
  const bool groupsAgainst = parent == 'P' ? !rightSide : rightSide;
  const bool needs = own != 0 && (own < outer || (own == outer && groupsAgainst));
  return needs ? "(" + text + ")" : text;
}

std::string Render(const std::vector<TreeNode>& nodes, std::size_t index) {
  const TreeNode& node = nodes[index];
  if (node.arity == 0) return std::string(1, node.symbol);
  if (node.arity == 1) {
    const char* name = CallName(node.symbol);
    return std::string(name != nullptr ? name : std::string(1, node.symbol)) + "(" +
           Render(nodes, node.firstChild) + ")";
  }
  const std::string op = node.symbol == 'P' ? "^" : std::string(1, node.symbol);
  return Operand(nodes, node.firstChild, node.symbol, false) + op +
         Operand(nodes, node.firstChild + 1, node.symbol, true);
}

}  // namespace

std::string GeneFormula(std::string_view geneSymbols) {
  const std::vector<TreeNode> nodes = ReadLevelOrder(geneSymbols);
  if (nodes.empty()) return {};
  return Render(nodes, 0);
}

std::string ChromosomeFormula(std::string_view chromosomeSymbols, int geneLength) {
  std::string formula;
  const auto length = static_cast<std::size_t>(geneLength);
  const bool severalGenes = chromosomeSymbols.size() > length;
  for (std::size_t start = 0; start + length <= chromosomeSymbols.size(); start += length) {
    std::string gene = GeneFormula(chromosomeSymbols.substr(start, length));
    // Sums and differences are bracketed so each gene stays readable as one term.
    if (severalGenes && Precedence(chromosomeSymbols[start]) == 1) gene = "(" + gene + ")";
    if (!formula.empty()) formula += " + ";
    formula += gene;
  }
  return formula;
}

namespace {

// Exact integers: collecting terms of a product of a few genes quickly passes
// 64 bits in the intermediate steps of a polynomial greatest common divisor.
using Integer = boost::multiprecision::cpp_int;

// A polynomial in a, coefficient k at index k, with no trailing zero
// coefficients; the zero polynomial is empty.
using Polynomial = std::vector<Integer>;

void Trim(Polynomial& p) {
  while (!p.empty() && p.back() == 0) p.pop_back();
}

int Degree(const Polynomial& p) { return static_cast<int>(p.size()) - 1; }

Polynomial Add(const Polynomial& p, const Polynomial& q, int sign = 1) {
  Polynomial sum(std::max(p.size(), q.size()));
  for (std::size_t k = 0; k < p.size(); ++k) sum[k] += p[k];
  for (std::size_t k = 0; k < q.size(); ++k) sum[k] += sign * q[k];
  Trim(sum);
  return sum;
}

Polynomial Multiply(const Polynomial& p, const Polynomial& q) {
  if (p.empty() || q.empty()) return {};
  Polynomial product(p.size() + q.size() - 1);
  for (std::size_t i = 0; i < p.size(); ++i) {
    for (std::size_t j = 0; j < q.size(); ++j) product[i + j] += p[i] * q[j];
  }
  Trim(product);
  return product;
}

// p - factor * a^shift * q
void SubtractShifted(Polynomial& p, const Integer& factor, std::size_t shift, const Polynomial& q) {
  for (std::size_t k = 0; k < q.size(); ++k) p[k + shift] -= factor * q[k];
  Trim(p);
}

Integer Content(const Polynomial& p) {
  Integer content = 0;
  for (const Integer& c : p) content = boost::multiprecision::gcd(content, c);
  return content;
}

void DivideCoefficients(Polynomial& p, const Integer& divisor) {
  for (Integer& c : p) c /= divisor;
}

// p divided by its content, with a positive leading coefficient.
Polynomial PrimitivePart(Polynomial p) {
  if (p.empty()) return p;
  Integer content = Content(p);
  if (p.back() < 0) content = -content;
  DivideCoefficients(p, content);
  return p;
}

// lc(q)^k * p mod q, computed without fractions.
Polynomial PseudoRemainder(Polynomial p, const Polynomial& q) {
  while (!p.empty() && Degree(p) >= Degree(q)) {
    const Integer lead = p.back();
    const auto shift = static_cast<std::size_t>(Degree(p) - Degree(q));
    for (Integer& c : p) c *= q.back();
    SubtractShifted(p, lead, shift, q);
  }
  return p;
}

// The greatest common divisor over the rationals, as a primitive polynomial.
Polynomial CommonFactor(Polynomial p, Polynomial q) {
  p = PrimitivePart(std::move(p));
  q = PrimitivePart(std::move(q));
  if (Degree(p) < Degree(q)) std::swap(p, q);
  while (!q.empty()) {
    Polynomial remainder = PseudoRemainder(p, q);
    p = std::move(q);
    q = PrimitivePart(std::move(remainder));
  }
  return p;
}

// p / q where q is known to divide p; q is primitive, so by Gauss's lemma
// every quotient coefficient is an integer.
Polynomial DivideExactly(Polynomial p, const Polynomial& q) {
  if (p.empty()) return p;
  Polynomial quotient(static_cast<std::size_t>(Degree(p) - Degree(q) + 1));
  while (!p.empty()) {
    const auto shift = static_cast<std::size_t>(Degree(p) - Degree(q));
    const Integer factor = p.back() / q.back();
    quotient[shift] = factor;
    SubtractShifted(p, factor, shift, q);
  }
  return quotient;
}

// numerator / denominator, kept in lowest terms with a positive leading
// denominator coefficient; the denominator is never zero.
struct Quotient {
  Polynomial numerator;
  Polynomial denominator;
};

Quotient Reduce(Polynomial numerator, Polynomial denominator) {
  if (numerator.empty()) return {{}, {1}};
  const Polynomial factor = CommonFactor(numerator, denominator);
  numerator = DivideExactly(std::move(numerator), factor);
  denominator = DivideExactly(std::move(denominator), factor);
  Integer content = boost::multiprecision::gcd(Content(numerator), Content(denominator));
  if (denominator.back() < 0) content = -content;
  DivideCoefficients(numerator, content);
  DivideCoefficients(denominator, content);
  return {std::move(numerator), std::move(denominator)};
}

enum class Algebra { kDefined, kDividesByZero, kNotRational };

struct AlgebraicValue {
  Algebra status = Algebra::kDefined;
  Quotient value;
};

AlgebraicValue Combine(char function, const Quotient& x, const Quotient& y) {
  switch (function) {
    case '+':
    case '-': {
      const int sign = function == '+' ? 1 : -1;
      return {Algebra::kDefined,
              Reduce(Add(Multiply(x.numerator, y.denominator),
                         Multiply(y.numerator, x.denominator), sign),
                     Multiply(x.denominator, y.denominator))};
    }
    case '*':
      return {Algebra::kDefined, Reduce(Multiply(x.numerator, y.numerator),
                                        Multiply(x.denominator, y.denominator))};
    case '/':
      if (y.numerator.empty()) return {Algebra::kDividesByZero, {}};
      return {Algebra::kDefined, Reduce(Multiply(x.numerator, y.denominator),
                                        Multiply(x.denominator, y.numerator))};
    default:
      return {Algebra::kNotRational, {}};
  }
}

AlgebraicValue Evaluate(const std::vector<TreeNode>& nodes, std::size_t index) {
  const TreeNode& node = nodes[index];
  if (node.arity == 0) {
    if (node.symbol != 'a') return {Algebra::kNotRational, {}};
    return {Algebra::kDefined, {{0, 1}, {1}}};
  }
  if (node.arity != 2 || node.firstChild + 1 >= nodes.size()) return {Algebra::kNotRational, {}};
  AlgebraicValue x = Evaluate(nodes, node.firstChild);
  if (x.status != Algebra::kDefined) return x;
  AlgebraicValue y = Evaluate(nodes, node.firstChild + 1);
  if (y.status != Algebra::kDefined) return y;
  return Combine(node.symbol, x.value, y.value);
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

// The terms from the highest power down, each coefficient divided by
// `divisor`: "a^4 + a^3 - 1/2*a + 3".
std::string PolynomialText(const Polynomial& p, const Integer& divisor) {
  if (p.empty()) return "0";
  std::string text;
  for (std::size_t k = p.size(); k-- > 0;) {
    if (p[k] == 0) continue;
    const bool negative = (p[k] < 0) != (divisor < 0);
    if (text.empty()) {
      text = negative ? "-" : "";
    } else {
      text += negative ? " - " : " + ";
    }
    const Integer magnitude = boost::multiprecision::abs(p[k]);
    const std::string coefficient =
        FractionText(magnitude, boost::multiprecision::abs(divisor));
    const std::string power = k == 0 ? "" : k == 1 ? "a" : "a^" + std::to_string(k);
    if (power.empty()) {
      text += coefficient;
    } else {
      text += coefficient == "1" ? power : coefficient + "*" + power;
    }
  }
  return text;
}

bool IsSingleTerm(const Polynomial& p) {
  return std::count_if(p.begin(), p.end(), [](const Integer& c) { return c != 0; }) == 1;
}

std::string QuotientText(const Quotient& quotient) {
  const Polynomial& denominator = quotient.denominator;
  std::string numerator = PolynomialText(quotient.numerator, 1);
  if (!IsSingleTerm(quotient.numerator)) numerator = "(" + numerator + ")";
  std::string divisor = PolynomialText(denominator, 1);
  // Only a bare power of a reads right without parentheses after "/".
  if (!IsSingleTerm(denominator) || denominator.back() != 1) divisor = "(" + divisor + ")";
  return numerator + "/" + divisor;
}

}  // namespace

SimplifiedFormula SimplifyChromosome(std::string_view chromosomeSymbols, int geneLength) {
  const auto length = static_cast<std::size_t>(geneLength);
  Quotient sum{{}, {1}};
  for (std::size_t start = 0; start + length <= chromosomeSymbols.size(); start += length) {
    const std::vector<TreeNode> nodes = ReadLevelOrder(chromosomeSymbols.substr(start, length));
    if (nodes.empty()) return {SimplifiedKind::kNotRational, {}};
    const AlgebraicValue gene = Evaluate(nodes, 0);
    if (gene.status == Algebra::kDividesByZero) return {SimplifiedKind::kDividesByZero, {}};
    if (gene.status == Algebra::kNotRational) return {SimplifiedKind::kNotRational, {}};
    sum = Combine('+', sum, gene.value).value;
  }
  if (Degree(sum.denominator) == 0) {
    return {SimplifiedKind::kPolynomial, PolynomialText(sum.numerator, sum.denominator[0])};
  }
  return {SimplifiedKind::kRational, QuotientText(sum)};
}

}  // namespace gep::study
