/*
 * Checks the results an interrupted batch left in its output file before a resumed batch continues
 * it. ReadKeptResults reads the file line by line through a duplicate of the caller's descriptor.
 * It hands each complete line to CheckLine with its 1-based number and adds each accepted result
 * to the summary. It stops at end of file or at a last line without its newline, and returns how
 * many lines and bytes it accepted.
 */
#include "lab/kept_results.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "study/result.hpp"

namespace gep::lab {

namespace {

// Lets unique_ptr close the stream on every return path.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
// The line buffer getline() grows.
struct LineBuffer {
  char* text = nullptr;
  std::size_t capacity = 0;
  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { std::free(text); }
};

// Checks one complete line, without its line end, as line `number` (from 1)
// of `batch`; gives its result.
experiment::Expected<study::RunResult> CheckLine(std::string_view line, std::uint64_t number,
                                                 const BatchLines& batch) {
  const auto refuse = [number](std::string reason) {
    return experiment::Refusal{std::nullopt, "", fmt::format("line {} {}", number, reason)};
  };
  experiment::Expected<study::RunResult> result = study::ParseResultLine(line);
  if (!result) return refuse("is not a result: " + result.refusal().Text());
  if (result->experiment.digest != batch.digest) {
    return refuse(fmt::format("ran experiment {}, not this batch's experiment {}",
                              result->experiment.digest, batch.digest));
  }
  const std::uint64_t last = batch.seeds.first + batch.seeds.count - 1;
  const std::uint64_t expected = batch.seeds.first + number - 1;
  if (expected > last) {
    return refuse(fmt::format("holds seed {}, past this batch's last seed {}", result->seed, last));
  }
  if (result->seed != expected) {
    return refuse(
        fmt::format("holds seed {}, not seed {}: it is of other seeds", result->seed, expected));
  }
  // The parsed result is formatted again with the batch's record, and the text is compared, so
  // only lines this batch would write byte for byte are kept.
  if (study::FormatResultLine(*result, batch.record) != line) {
    return refuse(fmt::format("is not the line this batch writes for seed {}", expected));
  }
  return result;
}

}  // namespace

experiment::Expected<KeptResults> ReadKeptResults(int descriptor, const std::string& name,
                                                  const BatchLines& batch,
                                                  study::StudySummary& summary) {
  const auto unreadable = [&name] {
    return experiment::Refusal{name, "", std::string("cannot be read: ") + std::strerror(errno)};
  };
  // dup gives fdopen and fclose their own descriptor, so closing the stream leaves the caller's
  // descriptor open.
  const int reading = ::dup(descriptor);
  std::unique_ptr<std::FILE, FileCloser> file(reading < 0 ? nullptr : ::fdopen(reading, "r"));
  if (!file) {
    if (reading >= 0) ::close(reading);
    return unreadable();
  }
  KeptResults kept;
  LineBuffer line;
  for (;;) {
    // getline returns -1 both at end of file and on error. Clearing errno beforehand tells the two
    // apart.
    errno = 0;
    const ssize_t read = ::getline(&line.text, &line.capacity, file.get());
    if (read < 0) {
      if (errno != 0) return unreadable();
      break;
    }
    const auto length = static_cast<std::size_t>(read);
    // A positive read has at least one byte, so the index is valid. A line without its newline
    // ends the reading, and its bytes are not counted.
    if (line.text[length - 1] != '\n') break;  // torn: the interruption cut it short
    const auto result = CheckLine(std::string_view(line.text, length - 1), kept.runs + 1, batch);
    if (!result) return experiment::Refusal{name, "", result.refusal().Text()};
    summary.Add(*result);
    ++kept.runs;
    // Each length includes its newline, so the total is the byte offset just past the last kept
    // line.
    kept.length += length;
  }
  return kept;
}

}  // namespace gep::lab
