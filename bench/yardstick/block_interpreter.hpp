#pragma once

// The yardstick of gep's evaluation: a plain interpreter of trees over blocks
// of rows, written the obvious way and built for the best instructions of the
// machine it is compiled on. It reads the same chromosomes (genes of `+ - * /`
// and terminals, in level order), applies the same rejection checks (a result
// at +infinity or NaN, a divisor of zero or NaN) and, like gep, stops
// evaluating a chromosome once a gene of it is rejected at any case.

#include <cstddef>
#include <string_view>
#include <vector>

namespace gep::bench {

struct InterpreterData {
  std::string_view terminals;  // one symbol per column
  const double* inputs;        // terminal-major: column t at inputs[t * cases]
  std::size_t cases;
  double overflowLimit;
};

// Evaluates every gene of every chromosome of `symbols` (chromosomes of
// `genes` genes of `geneLength` symbols) block after block of `blockRows`
// rows, writing each gene's values at a block into a buffer of its own;
// `viable` receives true for every chromosome no gene of which was rejected.
// Returns the node evaluations done: functions applied times the rows they
// were applied to.
std::size_t EvaluateInBlocks(std::string_view symbols, std::size_t genes, std::size_t geneLength,
                             const InterpreterData& data, std::size_t blockRows,
                             std::vector<bool>& viable);

}  // namespace gep::bench
