#include "tuning/constant_model.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "genome/functions.hpp"
#include "tuning/slopes.hpp"

namespace gep::tuning {

// A value with its partial derivatives by the constants of the gene it is in.
struct ConstantModel::Dual {
  double value = 0.0;
  std::array<double, genome::kMostConstants> partials{};
};

namespace {

// The chain rule's product, taken as 0 when either factor is: an argument that
// does not move moves nothing, and a flat function (floor) stops any change,
// even where the other factor is infinite.
double Chain(double partial, double factor) {
  return partial == 0.0 || factor == 0.0 ? 0.0 : partial * factor;
}

std::size_t Index(int value) { return static_cast<std::size_t>(value); }

}  // namespace

ConstantModel::ConstantModel(const TunableChromosome& chromosome, const genome::CaseTable& cases)
    : cases_(cases),
      constants_(chromosome.constants),
      linkingFunction_(chromosome.linkingFunction) {
  assert(chromosome.constants.size() == chromosome.geneExpressions.size());
  columnOfTerminal_.fill(-1);
  for (int column = 0; column < cases.terminalCount(); ++column) {
    columnOfTerminal_[static_cast<unsigned char>(cases.terminals[Index(column)])] = column;
  }
  for (std::size_t gene = 0; gene < chromosome.geneExpressions.size(); ++gene) {
    ReadGene(chromosome.geneExpressions[gene], static_cast<int>(gene), chromosome);
  }
}

// Reads the gene's tree in level order, as far as it is expressed; the `?`s
// take the domain's digits in that order.
void ConstantModel::ReadGene(const std::string& symbols, int geneIndex,
                             const TunableChromosome& chromosome) {
  const int expressionLength = chromosome.headLength + chromosome.tailLength;
  assert(symbols.size() == Index(expressionLength + chromosome.domainLength));
  Gene gene;
  gene.parameterOfConstant.fill(-1);
  int nextArgument = 1;
  int constantsRead = 0;
  for (int position = 0; position < nextArgument; ++position) {
    assert(position < expressionLength);
    const char symbol = symbols[Index(position)];
    Node node{symbol, genome::FunctionArity(symbol), nextArgument, -1};
    if (symbol == genome::kConstantSymbol) {
      // As the evaluation reads them: more `?`s than the domain has positions
      // read it again from its start.
      node.leaf =
          symbols[Index(expressionLength + constantsRead++ % chromosome.domainLength)] - '0';
      assert(node.leaf >= 0 && Index(node.leaf) < constants_[Index(geneIndex)].size());
      gene.parameterOfConstant[Index(node.leaf)] = 0;
    } else if (node.arity == 0) {
      node.leaf = columnOfTerminal_[static_cast<unsigned char>(symbol)];
      assert(node.leaf >= 0 && "a terminal the case table lacks");
    }
    nextArgument += node.arity;
    gene.nodes.push_back(node);
  }
  for (int constant = 0; constant < genome::kMostConstants; ++constant) {
    int& parameter = gene.parameterOfConstant[Index(constant)];
    if (parameter < 0) continue;
    parameter = parameterCount();
    places_.push_back({geneIndex, constant});
  }
  longestGene_ = std::max(longestGene_, gene.nodes.size());
  genes_.push_back(std::move(gene));
}

std::vector<double> ConstantModel::StartingParameters() const {
  std::vector<double> parameters;
  parameters.reserve(places_.size());
  for (const Place& place : places_) {
    parameters.push_back(constants_[Index(place.gene)][Index(place.constant)]);
  }
  return parameters;
}

std::vector<std::vector<double>> ConstantModel::ConstantsWith(
    std::span<const double> parameters) const {
  assert(parameters.size() == places_.size());
  std::vector<std::vector<double>> constants = constants_;
  for (std::size_t parameter = 0; parameter < places_.size(); ++parameter) {
    const Place& place = places_[parameter];
    constants[Index(place.gene)][Index(place.constant)] = parameters[parameter];
  }
  return constants;
}

bool ConstantModel::Evaluate(std::span<const double> parameters, std::span<double> values,
                             std::span<double> jacobian) const {
  const std::size_t caseCount = Index(cases_.caseCount());
  assert(parameters.size() == places_.size() && values.size() == caseCount);
  assert(jacobian.empty() || jacobian.size() == places_.size() * caseCount);
  std::vector<Dual> nodes(longestGene_);
  std::vector<Dual> geneValues(genes_.size());
  std::vector<double> weights(genes_.size());
  for (std::size_t k = 0; k < caseCount; ++k) {
    for (std::size_t gene = 0; gene < genes_.size(); ++gene) {
      if (!EvaluateGene(genes_[gene], parameters, static_cast<int>(k), !jacobian.empty(), nodes)) {
        return false;
      }
      geneValues[gene] = nodes[0];
    }
    if (!LinkGenes(geneValues, weights, values[k])) return false;
    if (jacobian.empty()) continue;
    for (std::size_t parameter = 0; parameter < places_.size(); ++parameter) {
      const Place& place = places_[parameter];
      jacobian[parameter * caseCount + k] =
          Chain(geneValues[Index(place.gene)].partials[Index(place.constant)],
                weights[Index(place.gene)]);
    }
  }
  return std::ranges::all_of(jacobian, [](double partial) { return std::isfinite(partial); });
}

// Arguments follow their function in level order, so the positions are worked
// out from the last to the first and the root's value ends in nodes[0].
bool ConstantModel::EvaluateGene(const Gene& gene, std::span<const double> parameters,
                                 int fitnessCase, bool withPartials, std::span<Dual> nodes) const {
  for (std::size_t position = gene.nodes.size(); position-- > 0;) {
    const Node& node = gene.nodes[position];
    Dual& result = nodes[position];
    if (node.arity == 0) {
      result = Dual{};
      if (node.symbol == genome::kConstantSymbol) {
        result.value = parameters[Index(gene.parameterOfConstant[Index(node.leaf)])];
        result.partials[Index(node.leaf)] = 1.0;
      } else {
        result.value = cases_.Input(node.leaf, fitnessCase);
      }
      continue;
    }
    const Dual& first = nodes[Index(node.firstArgument)];
    const Dual& second = node.arity >= 2 ? nodes[Index(node.firstArgument + 1)] : first;
    const Dual& third = node.arity == 3 ? nodes[Index(node.firstArgument + 2)] : first;
    const Slope slope = SlopeOf(node.symbol, first.value, second.value, third.value);
    if (!std::isfinite(slope.value)) return false;
    result.value = slope.value;
    if (!withPartials) continue;
    for (std::size_t i = 0; i < result.partials.size(); ++i) {
      result.partials[i] = Chain(first.partials[i], slope.byFirst) +
                           Chain(second.partials[i], slope.bySecond) +
                           Chain(third.partials[i], slope.byThird);
    }
  }
  return true;
}

// Genes are linked left to right, ((g0 . g1) . g2) ...; weights[g] gets
// d value / d g, for the chain rule to the constants of gene g.
bool ConstantModel::LinkGenes(std::span<const Dual> geneValues, std::span<double> weights,
                              double& value) const {
  value = geneValues[0].value;
  weights[0] = 1.0;
  for (std::size_t gene = 1; gene < geneValues.size(); ++gene) {
    const Slope slope = SlopeOf(linkingFunction_, value, geneValues[gene].value, 0.0);
    if (!std::isfinite(slope.value)) return false;
    for (std::size_t earlier = 0; earlier < gene; ++earlier) {
      weights[earlier] = Chain(weights[earlier], slope.byFirst);
    }
    weights[gene] = slope.bySecond;
    value = slope.value;
  }
  return std::isfinite(value);
}

}  // namespace gep::tuning
