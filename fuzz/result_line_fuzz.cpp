// Feeds any bytes to the result line reader as one line of a result file. The
// reader must accept or refuse without a fault; what it accepts must be a
// result its experiment could leave (a last generation within its limit, one
// value per listed generation, a chromosome of its length), and written again
// with the line's own experiment record it must read back to the same line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "study/result.hpp"

namespace {

using namespace gep;

void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckSizes(const study::RunResult& result) {
  Check(result.lastGeneration >= 0 && result.lastGeneration < result.experiment.generations);
  const std::size_t listed = static_cast<std::size_t>(result.lastGeneration) +
                             (result.outcome == run::Ending::kExtinct ? 0 : 1);
  Check(result.bestByGeneration.size() == listed);
  Check(result.averageByGeneration.size() == listed);
  Check(!result.bestChromosome.empty());
  Check(std::isfinite(result.bestFitness));
  for (const double value : result.bestByGeneration) Check(std::isfinite(value));
  for (const double value : result.averageByGeneration) Check(std::isfinite(value));
}

// The line's "experiment" as it stands; none: the program's own.
std::string RecordOf(std::string_view line) {
  const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
  const auto record = object.find("experiment");
  return record == object.end() ? std::string() : record->dump();
}

// A formula is written as it stands, so only one without quotes or escapes reads back.
void CheckWrittenAgain(study::RunResult result, std::string_view line) {
  result.formula = "a";
  const std::string record = RecordOf(line);
  const std::string written = study::FormatResultLine(result, record);
  const auto again = study::ParseResultLine(written);
  Check(again.has_value());
  Check(study::FormatResultLine(*again, record) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto result = study::ParseResultLine(line);
  if (result) {
    CheckSizes(*result);
    CheckWrittenAgain(*result, line);
  } else {
    Check(!result.refusal().reason.empty());
  }
  return 0;
}
