#pragma once

#include <array>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace gep::lab {

// Standard output for the tool's commands: std::cout writes through it while
// it lives, and it keeps the reason of the first write that failed, which the
// C library's stream would lose to later calls.
class StandardOutput final : public std::streambuf {
 public:
  StandardOutput();
  ~StandardOutput() override;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Flushes and closes standard output once a command is done. A write that
  // failed, then or before, is refused on `err` as "gep-lab COMMAND: standard
  // output: cannot be written: REASON" and makes the status 2: a command whose
  // output was lost never reports success. Returns `status` otherwise. An
  // empty `command` stands for the tool itself (its --help and --version).
  int Finish(std::string_view command, int status, std::ostream& err);

 protected:
  int_type overflow(int_type character) override;
  int sync() override;

 private:
  // Writes what the buffer holds; false once a write has failed.
  bool Drain();

  std::array<char, 1 << 16> buffer_{};
  std::streambuf* previous_;
  int error_ = 0;  // errno of the first failed write
  bool failed_ = false;
};

}  // namespace gep::lab
