#pragma once

#include <string_view>

#include "experiment/experiment.hpp"

namespace gep::run {

// What a run of an experiment holds at its largest, in bytes, worked out from
// the experiment alone and in floating point, so that no size can overflow:
// the whole, and the key that asks for most of it with that part.
struct MemoryEstimate {
  double bytes = 0.0;
  std::string_view key;
  double keyBytes = 0.0;
};

// A run's buffers: the population and its copies, the parse trees of every
// gene (which grow with the square of the head), the values at the rows of a
// block, the cases, the gene-value cache within its budget, and a row of
// statistics for each of its generations up to the limit; on more than one
// thread, also a tree's values for each thread and the plan of a split block.
MemoryEstimate EstimateRunMemory(const experiment::Experiment& experiment, int threads);

// What scoring one chromosome of the experiment holds, as decode does it.
MemoryEstimate EstimateScoringMemory(const experiment::Experiment& experiment);

}  // namespace gep::run
