#pragma once

#include <string_view>

#include "experiment/experiment.hpp"
#include "experiment/refusal.hpp"

namespace gep::study {

// Why `symbols` is not a chromosome `experiment` could hold: its length, a
// symbol outside its set, a function in a tail, or anything but an index of
// the gene's constants in a domain. Nothing when it could; the refusal has
// neither a place nor a key, for the caller to state.
experiment::Verdict ChromosomeFault(std::string_view symbols,
                                    const experiment::Experiment& experiment);

}  // namespace gep::study
