#include "lab/result_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <istream>
#include <new>
#include <string_view>

#include "experiment/keys.hpp"
#include "lab/memory.hpp"
#include "study/result.hpp"

namespace gep::lab {

namespace {

// How a line's experiment differs from the first result's: by digest, or,
// when a record's sizes disagree under one digest, by the first size.
std::string ExperimentDifference(const study::ResultExperiment& line, const FoldedResults& folded) {
  const study::ResultExperiment& first = folded.experiment;
  if (line.digest != first.digest) {
    return fmt::format("ran experiment {}, not experiment {} of {}", line.digest, first.digest,
                       *folded.experimentFile);
  }
  const bool population = line.populationSize != first.populationSize;
  return fmt::format("records experiment {} with {} {}, where {} records it with {}", line.digest,
                     experiment::KeyOf(population ? &experiment::Experiment::populationSize
                                                  : &experiment::Experiment::generations),
                     population ? line.populationSize : line.generations, *folded.experimentFile,
                     population ? first.populationSize : first.generations);
}

// Reads a file's lines one at a time through a block of its own, so that a
// file with no line end (such as /dev/zero) costs no more than kMostLineBytes.
// A line that is no result, by its first byte, is cut at kMostOtherLineBytes.
class LineReader {
 public:
  enum class Status { kLine, kEnd, kTooLong, kFailed };

  explicit LineReader(std::istream& in) : in_(in) {}

  // The next line, without its line end; a last line without one counts.
  Status Next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      if (next_ == filled_ && !Refill()) {
        if (in_.bad()) return Status::kFailed;
        return any ? Status::kLine : Status::kEnd;
      }
      any = true;
      const char* const start = block_.data() + next_;
      const char* const stop = block_.data() + filled_;
      const char* const end = std::find(start, stop, '\n');
      const auto length = static_cast<std::size_t>(end - start);
      if (line.size() + length > kMostLineBytes) return Status::kTooLong;
      line.append(start, length);
      next_ += length;
      if (end != stop) {
        ++next_;
        return Status::kLine;
      }
      if (line.front() != '{' && line.size() >= kMostOtherLineBytes) return Status::kLine;
    }
  }

 private:
  bool Refill() {
    in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
    filled_ = static_cast<std::size_t>(in_.gcount());
    next_ = 0;
    return filled_ > 0;
  }

  std::istream& in_;
  std::array<char, 65536> block_{};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
};

// Takes, and gives back at once, the memory that reading `line` may hold at
// its largest, so that a line that cannot fit fails here, before anything is
// built: the JSON library frees an array through a stack as long as the
// array, and a failure while it frees one half-built ends the process. A
// value is 16 bytes in the library, up to twice that while its array grows,
// as much again to free it, and 8 in the result.
void ProbeReadingMemory(std::string_view line) {
  constexpr std::size_t kBytesPerValue = 72;
  const auto values = static_cast<std::size_t>(std::ranges::count(line, ',')) + 1;
  // The pages are asked for, not touched; the request passes through a
  // volatile so that no optimiser drops it as unused.
  void* volatile probe = ::operator new(2 * line.size() + kBytesPerValue * values, std::nothrow);
  const bool fits = probe != nullptr;
  ::operator delete(probe);
  if (!fits) throw std::bad_alloc();
}

experiment::Verdict FoldFile(const std::string& name, FoldedResults& folded) {
  std::ifstream file(name, std::ios::binary);
  if (!file.is_open()) return experiment::Refusal{name, "", "cannot be read"};
  LineReader lines(file);
  std::string line;
  std::uint64_t lineNumber = 0;
  for (LineReader::Status status; (status = lines.Next(line)) != LineReader::Status::kEnd;) {
    ++lineNumber;
    if (status == LineReader::Status::kFailed) break;
    if (status == LineReader::Status::kTooLong) {
      return experiment::Refusal{
          name, "",
          fmt::format("line {} is longer than {} bytes, the most a result line may hold",
                      lineNumber, kMostLineBytes)};
    }
    ProbeReadingMemory(line);
    const auto result = study::ParseResultLine(line);
    if (!result) {
      return experiment::Refusal{
          name, "",
          "line " + std::to_string(lineNumber) + " is not a result: " + result.refusal().Text()};
    }
    if (!folded.experimentFile) {
      folded.summary = study::StudySummary::For(result->experiment.populationSize,
                                                result->experiment.generations);
      folded.experiment = result->experiment;
      folded.experimentFile = name;
    } else if (result->experiment != folded.experiment) {
      return experiment::Refusal{
          name, "",
          fmt::format("line {} {}: results of different experiments are "
                      "not merged",
                      lineNumber, ExperimentDifference(result->experiment, folded))};
    }
    if (folded.coverage.Add(result->seed)) {
      folded.summary.Add(*result);
    } else {
      folded.repeated.Add(result->seed);
    }
  }
  if (file.bad()) return experiment::Refusal{name, "", "cannot be read"};
  return std::nullopt;
}

}  // namespace

experiment::Verdict FoldResultFiles(const std::vector<std::string>& files, FoldedResults& folded) {
  for (const std::string& name : files) {
    if (experiment::Verdict refusal = AskingFor(name, [&] { return FoldFile(name, folded); })) {
      return refusal;
    }
  }
  return std::nullopt;
}

}  // namespace gep::lab
