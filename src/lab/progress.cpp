/*
 * Shows a batch's progress as a bar redrawn at most every 200 ms, as a line at most every 10 s, or
 * not at all when quiet. Update draws only once the time set in nextDrawing_ has come, and then
 * sets the next time; Finish draws once whatever the time. Both go through Draw, whose rate counts
 * only the runs made since construction.
 */
#include "lab/progress.hpp"

#include <fmt/format.h>

#include <string>

namespace gep::lab {

namespace {

constexpr auto kBarInterval = std::chrono::milliseconds(200);
constexpr auto kLineInterval = std::chrono::seconds(10);
constexpr std::uint64_t kBarWidth = 30;

}  // namespace

Progress::Progress(std::ostream& stream, std::uint64_t total, Style style,
                   std::uint64_t alreadyDone)
    : stream_(stream),
      total_(total),
      alreadyDone_(alreadyDone),
      style_(style),
      start_(Clock::now()) {
  // The first drawing can come only one interval after the start.
  nextDrawing_ = start_ + (style_ == Style::kBar ? kBarInterval : kLineInterval);
}

void Progress::Update(std::uint64_t done) {
  if (style_ == Style::kQuiet) return;
  const auto now = Clock::now();
  if (now < nextDrawing_) return;
  nextDrawing_ = now + (style_ == Style::kBar ? kBarInterval : kLineInterval);
  Draw(done);
}

void Progress::Finish(std::uint64_t done) {
  if (style_ == Style::kQuiet) return;
  Draw(done);
  if (style_ == Style::kBar) stream_ << '\n';
  stream_.flush();
}

double Progress::Rate(std::uint64_t done) const {
  const std::chrono::duration<double> elapsed = Clock::now() - start_;
  // alreadyDone_ is taken off, so a resumed batch's earlier runs do not raise the rate; before any
  // time has passed the rate is 0.
  return elapsed.count() > 0.0 ? static_cast<double>(done - alreadyDone_) / elapsed.count() : 0.0;
}

void Progress::Draw(std::uint64_t done) {
  const double rate = Rate(done);
  // A rate of 0 shows 0 s left rather than dividing by zero.
  const double secondsLeft = rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0;
  if (style_ == Style::kBar) {
    // 45 of 100 runs fill 45 * 30 / 100 = 13 marks; a total of 0 shows a full bar.
    const std::uint64_t filled = total_ == 0 ? kBarWidth : done * kBarWidth / total_;
    stream_ << fmt::format("\r[{}{}] {}/{} runs, {:.0f} runs/s, {:.0f} s left ",
                           std::string(filled, '#'), std::string(kBarWidth - filled, '.'), done,
                           total_, rate, secondsLeft);
  } else {
    stream_ << fmt::format("{}/{} runs, {:.0f} runs/s, {:.0f} s left\n", done, total_, rate,
                           secondsLeft);
  }
  stream_.flush();
}

}  // namespace gep::lab
