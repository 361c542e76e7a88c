#include "run/report_file.hpp"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <new>
#include <system_error>

#include "report/console_name.hpp"

namespace gep::run {

// Opening needs no memory of its own: the buffer is the caller's. The file
// system would see only the part of a name before a NUL byte.
bool OpenForAppending(std::ofstream& stream, std::span<char> buffer, const std::string& name) {
  if (name.find('\0') != std::string::npos) {
    stream.setstate(std::ios::failbit);
    return false;
  }
  stream.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  errno = 0;
  stream.open(name, std::ios::app);
  // The C library needs a little memory to open a file; without it the name
  // is fine and the heap is not.
  if (!stream.is_open() && errno == ENOMEM) throw std::bad_alloc();
  return stream.is_open();
}

void CutTornLine(const std::string& name, std::size_t bytes) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(name, error);
  if (error || size < bytes) return;
  std::filesystem::resize_file(name, size - bytes, error);
}

void WriteUnableToOpen(std::ostream& console, std::string_view name) {
  console << "Unable to open ";
  report::WriteNameForConsole(console, name);
  console << " for appending.\n";
}

void ReportFileReopener::Open() {
  if (!OpenForAppending(stream_, buffer_, name_)) WriteUnableToOpen(console_, name_);
}

}  // namespace gep::run
