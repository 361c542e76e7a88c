/*
 * Splits a case table into training and test tables. DrawTestRows picks the test rows with a
 * generator seeded only by `seed` and returns them sorted. SplitAtRows walks the cases in order,
 * sending each case to one side. It gathers each side's inputs case by case in a scratch vector,
 * then MakeTerminalMajor rewrites them into the table's terminal-major layout. The test rows must
 * be ascending row numbers below the case count.
 */
#include "experiment/case_split.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <numeric>
#include <utility>

#include "random/generator.hpp"

namespace gep::experiment {

namespace {

// An empty table with the terminals and names of `cases`.
genome::CaseTable EmptyLike(const genome::CaseTable& cases) {
  genome::CaseTable table;
  table.terminals = cases.terminals;
  table.names = cases.names;
  return table;
}

// Appends case k of `cases` to `table`, whose inputs are case-major until
// MakeTerminalMajor lays them out.
void AppendCase(const genome::CaseTable& cases, int k, genome::CaseTable& table,
                std::vector<double>& caseMajorInputs) {
  for (int t = 0; t < cases.terminalCount(); ++t) caseMajorInputs.push_back(cases.Input(t, k));
  table.targets.push_back(cases.targets[static_cast<std::size_t>(k)]);
  if (!cases.weights.empty()) table.weights.push_back(cases.weights[static_cast<std::size_t>(k)]);
}

// Transposes the inputs after every case is appended, so the counts are final. With 2 terminals
// and 3 cases, terminal 0 of case 1 moves from index 1*2+0 = 2 to index 0*3+1 = 1.
void MakeTerminalMajor(const std::vector<double>& caseMajorInputs, genome::CaseTable& table) {
  const auto terminals = static_cast<std::size_t>(table.terminalCount());
  const auto count = static_cast<std::size_t>(table.caseCount());
  table.inputs.assign(caseMajorInputs.size(), 0.0);
  for (std::size_t k = 0; k < count; ++k) {
    for (std::size_t t = 0; t < terminals; ++t) {
      table.inputs[t * count + k] = caseMajorInputs[k * terminals + t];
    }
  }
}

}  // namespace

std::vector<int> DrawTestRows(int caseCount, int testCount, std::uint32_t seed) {
  assert(0 <= testCount && testCount <= caseCount);
  std::vector<int> rows(static_cast<std::size_t>(caseCount));
  std::iota(rows.begin(), rows.end(), 0);
  random::GeneratorState state(seed);
  random::RandomSource rng(state);
  // Position i takes a row drawn from those not yet taken, at i and after.
  for (int i = 0; i < testCount; ++i) {
    // With 5 cases and 2 test rows, i=0 swaps in a row from positions 0 to 4 and i=1 one from 1 to
    // 4. The first 2 positions are then kept.
    const int drawn = rng.DrawInRange(i, caseCount - 1, 0);
    std::swap(rows[static_cast<std::size_t>(i)], rows[static_cast<std::size_t>(drawn)]);
  }
  rows.resize(static_cast<std::size_t>(testCount));
  // SplitAtRows walks these rows with one iterator, so they must be ascending.
  std::ranges::sort(rows);
  return rows;
}

SplitCases SplitAtRows(const genome::CaseTable& cases, const std::vector<int>& testRows) {
  SplitCases split{EmptyLike(cases), EmptyLike(cases)};
  std::vector<double> trainingInputs, testInputs;
  auto nextTest = testRows.begin();
  for (int k = 0; k < cases.caseCount(); ++k) {
    // Since the rows are ascending, one iterator stepping alongside k finds each test row in a
    // single pass.
    const bool test = nextTest != testRows.end() && *nextTest == k;
    if (test) ++nextTest;
    AppendCase(cases, k, test ? split.test : split.training, test ? testInputs : trainingInputs);
  }
  MakeTerminalMajor(trainingInputs, split.training);
  MakeTerminalMajor(testInputs, split.test);
  return split;
}

}  // namespace gep::experiment
