#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace gep::lab {

// Shows how far a batch has come on standard error: a bar redrawn in place on
// a terminal, a plain line every few seconds otherwise, nothing when quiet.
class Progress {
 public:
  enum class Style { kBar, kLines, kQuiet };

  // `alreadyDone` runs of the `total` were made before (a resumed batch's).
  Progress(std::ostream& stream, std::uint64_t total, Style style, std::uint64_t alreadyDone = 0);

  // Called after every finished run, in order; draws only when it is time.
  void Update(std::uint64_t done);
  // The last drawing, with a line end after a bar.
  void Finish(std::uint64_t done);
  // Runs per second since the start, of the runs made since.
  double Rate(std::uint64_t done) const;

 private:
  using Clock = std::chrono::steady_clock;

  void Draw(std::uint64_t done);

  std::ostream& stream_;
  std::uint64_t total_;
  std::uint64_t alreadyDone_;
  Style style_;
  Clock::time_point start_;
  Clock::time_point nextDrawing_;
};

}  // namespace gep::lab
