#include "driver/program.hpp"

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "experiment/experiment.hpp"
#include "report/writer.hpp"
#include "run/report_file.hpp"
#include "run/run.hpp"
#include "run/start.hpp"

namespace gep::driver {

namespace {

// Enough for the longest name in one allocation; a longer one grows as it is read.
constexpr std::size_t kNameCapacity = 256;

// One word, as the report name. A read that stops part-way (the name could not
// grow) would leave a shorter name that points at another file: it is a
// failure, not a name.
std::string ReadReportName(std::istream& input) {
  std::string name;
  name.reserve(kNameCapacity);
  input >> name;
  if (input.bad()) throw std::bad_alloc();
  return name;
}

// With a heap that fails from the process's very first allocation, the C++
// runtime could not set aside its memory for exceptions either, so not even
// std::bad_alloc can be thrown. The name and the report's line buffer are
// therefore first asked of the C library, whose failure is a null pointer
// (the nothrow operator new would throw and catch inside); given back at
// once, the memory serves their own reservations right after.
bool HeapGivesTheFirstBuffers() {
  const std::unique_ptr<void, decltype(&std::free)> buffers(
      std::malloc(kNameCapacity + report::kReportLineCapacity), &std::free);
  return buffers != nullptr;
}

int PromptAndRun(std::istream& input, std::ostream& console, std::ostream& errors,
                 std::uint32_t seed, genome::AllocationPolicy& allocation) {
  console << "Enter file name: ";
  console.flush();
  if (!HeapGivesTheFirstBuffers()) {
    run::WriteOutOfMemoryLine(errors);
    return 1;
  }
  const std::string reportName = ReadReportName(input);
  // Every report line is flushed as it is written, so the report stream keeps
  // no buffer: each line goes to the file in one write, without first being
  // copied into a buffer and then flushed from it.
  std::ofstream reportFile;
  if (!run::OpenForAppending(reportFile, {}, reportName)) {
    run::WriteUnableToOpen(console, reportName);
  }
  const run::ReportFile report{reportFile, reportName};
  // The default experiment is the program's own.
  const run::ConsoleRun completed =
      run::RunWithConsole(seed, experiment::Experiment{}, console, &report,
                          {.allocation = &allocation, .errors = &errors});
  reportFile.close();
  // The report stream writes each line straight to the file, so the part of a
  // lost line that the file took is known: the report keeps whole lines only.
  if (completed.tornReportBytes > 0) run::CutTornLine(reportName, completed.tornReportBytes);
  if (completed.summary.ending == run::Ending::kOutOfMemory) return 1;
  return completed.lostReportLines ? 2 : 0;
}

}  // namespace

int RunProgram(std::istream& input, std::ostream& console, std::ostream& errors, std::uint32_t seed,
               genome::AllocationPolicy& allocation) {
  try {
    return PromptAndRun(input, console, errors, seed, allocation);
  } catch (const std::bad_alloc&) {
    run::WriteOutOfMemoryLine(errors);
    return 1;
  }
}

}  // namespace gep::driver
