#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "experiment/experiment.hpp"

namespace gep::lab {

// Writes a chromosome's genes in infix, their linked formula, its simplified
// form, its value at each fitness case of `experiment` and its fitness. Spaces
// in the input are ignored, so a best-of-run line's genes can be pasted as
// they stand. Returns 0, or 2 with one line on `errors` when the input is not
// a chromosome of the experiment. With random constants, `constants` states
// the chromosome's, gene by gene, as report::ParseConstants reads them; they
// are shown on their own line and as numbers in every formula.
int Decode(std::string_view chromosome, std::ostream& out, std::ostream& errors,
           const experiment::Experiment& experiment = experiment::Experiment{},
           const std::optional<std::string>& constants = std::nullopt);

}  // namespace gep::lab
