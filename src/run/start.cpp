#include "lab/silent_run.hpp"

#include <ostream>

namespace gep::lab {

namespace {

class NoReopening final : public genome::ReportReopener {
 public:
  void Open() override {}
  void Close() override {}
};

}  // namespace

driver::RunSummary RunSilently(std::uint32_t seed, const genome::Experiment* experiment) {
  // Streams with no buffer are failed from the start: the report writer skips
  // formatting for them and the console's inserters stop at their sentry, so
  // a silent run formats nothing.
  std::ostream console(nullptr);
  std::ostream report(nullptr);
  driver::ReportWriter writer(report, console, "");
  NoReopening reopener;
  genome::HeapAllocation heap;
  driver::RunContext context{console, writer, reopener, heap};
  context.experiment = experiment;
  context.recreationLimit = kRecreationLimit;
  driver::Run run(seed, context);
  return run.Execute();
}

std::string NothingScoresMessage(std::uint32_t seed) {
  return "seed " + std::to_string(seed) + ": generation 0 scored nothing " +
         std::to_string(kRecreationLimit + 1) +
         " times in a row; no chromosome of this experiment seems able to score at its cases";
}

}  // namespace gep::lab
