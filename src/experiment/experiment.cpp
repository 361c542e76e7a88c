/*
 * Builds the symbol set from the functions and terminals, adding the constant symbol and constant
 * count only when constants is nonzero.
 */
#include "experiment/experiment.hpp"

namespace gep::experiment {

genome::SymbolSet MakeSymbolSet(const Experiment& experiment) {
  if (experiment.constants == 0) {
    return genome::MakeSymbolSet(experiment.functions, experiment.cases.terminals);
  }
  return genome::MakeSymbolSet(experiment.functions,
                               experiment.cases.terminals + genome::kConstantSymbol,
                               experiment.constants);
}

}  // namespace gep::experiment
