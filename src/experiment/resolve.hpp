#pragma once

#include "experiment/experiment.hpp"
#include "genome/parameters.hpp"

namespace gep::experiment {

// trunc(rate * n), where a product within 1e-9 of a whole number counts as
// that number, so that 0.29 * 100 gives 29 although the double product is
// just below it.
int CountFromRate(double rate, int n);

// The same count rounded down to an even number, for operators that work on pairs.
int PairedCountFromRate(double rate, int n);

// The sizes and counts of `experiment`: every key's value as it stands, the
// sizes that follow from them (the tail by genome::TailLength) and the
// per-generation counts of the operators.
genome::RunParameters ResolveRunParameters(const Experiment& experiment);

}  // namespace gep::experiment
