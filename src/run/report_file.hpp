#pragma once

#include <array>
#include <cstddef>
#include <fstream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "run/run.hpp"

namespace gep::run {

// Opens `name` for appending into a buffer the caller owns (an empty one for a
// stream that writes each piece straight to the file). A name with a NUL byte
// names no file and is refused like any name that cannot be opened: the
// stream is left failed. Throws std::bad_alloc when the C library had no
// memory to open the file.
bool OpenForAppending(std::ofstream& stream, std::span<char> buffer, const std::string& name);

// Takes the last `bytes` bytes off the file `name`: the start of a line that
// the file took only in part, so that the report ends at a line end. Gives up
// silently when the file cannot be resized, as a failed report line is.
void CutTornLine(const std::string& name, std::size_t bytes);

// "Unable to open NAME for appending.", the name escaped for the console.
void WriteUnableToOpen(std::ostream& console, std::string_view name);

// Opens the report file a second time while a first population is made, as
// the program does, and says so on the console when it cannot.
class ReportFileReopener final : public ReportReopener {
 public:
  // `name` is only viewed: it must outlive the reopener.
  ReportFileReopener(const std::string& name, std::ostream& console)
      : name_(name), console_(console) {}
  void Open() override;
  void Close() override { stream_.close(); }

 private:
  const std::string& name_;
  std::ostream& console_;
  std::array<char, 1> buffer_{};  // nothing is written through this stream
  std::ofstream stream_;
};

}  // namespace gep::run
