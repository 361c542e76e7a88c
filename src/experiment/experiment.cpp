#include "experiment/experiment.hpp"

#include "genome/functions.hpp"

namespace gep::experiment {

genome::SymbolSet MakeSymbolSet(const Experiment& experiment) {
  return genome::MakeSymbolSet(experiment.functions, experiment.cases.terminals);
}

int GeneLength(const Experiment& experiment) {
  return experiment.headLength +
         static_cast<int>(genome::TailLength(experiment.headLength, experiment.functions));
}

}  // namespace gep::experiment
