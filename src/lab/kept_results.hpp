#pragma once

#include <cstdint>
#include <string>

#include "experiment/refusal.hpp"
#include "lab/options.hpp"
#include "study/summary.hpp"

namespace gep::lab {

// What a resumed batch keeps of the partial file an interrupted one left: its
// complete lines, as many runs, and the bytes they take.
struct KeptResults {
  std::uint64_t runs = 0;
  std::uint64_t length = 0;
};

// What a batch writes: its seeds, and the text of its experiment's record and
// digest, which every line carries.
struct BatchLines {
  SeedRange seeds;
  std::string digest;
  std::string record;
};

// Reads the partial file on `descriptor` (named `name`) from its start. Each
// complete line must be the line `batch` writes for its next seed, byte for
// byte; each is added to `summary`. A last line without its line end, torn by
// the interruption, is not kept. Refused naming the file, the line and the
// first difference: another experiment, another seed, other bytes, a line
// that is no result or a seed past the batch's last.
experiment::Expected<KeptResults> ReadKeptResults(int descriptor, const std::string& name,
                                                  const BatchLines& batch,
                                                  study::StudySummary& summary);

}  // namespace gep::lab
