#include "experiment/experiment.hpp"

namespace gep::experiment {

genome::SymbolSet MakeSymbolSet(const Experiment& experiment) {
  return genome::MakeSymbolSet(experiment.functions, experiment.cases.terminals);
}

}  // namespace gep::experiment
