#include "lab/standard_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "lab/options.hpp"

namespace gep::lab {

StandardOutput::StandardOutput() : previous_(std::cout.rdbuf(this)) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

StandardOutput::~StandardOutput() {
  Drain();
  std::cout.rdbuf(previous_);
}

bool StandardOutput::Drain() {
  const char* next = pbase();
  while (!failed_ && next < pptr()) {
    const ssize_t written = ::write(STDOUT_FILENO, next, static_cast<std::size_t>(pptr() - next));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed_ = true;
      error_ = written < 0 ? errno : 0;
      break;
    }
    next += written;
  }
  // What could not be written is dropped: the command has failed already.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return !failed_;
}

StandardOutput::int_type StandardOutput::overflow(int_type character) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(0);
  *pptr() = traits_type::to_char_type(character);
  pbump(1);
  return character;
}

int StandardOutput::sync() { return Drain() ? 0 : -1; }

int StandardOutput::Finish(std::string_view command, int status, std::ostream& err) {
  Drain();
  // Closing reports what a file system keeps back until the end (NFS, quotas).
  // A standard output closed from the start has nothing to close.
  if (::close(STDOUT_FILENO) != 0 && errno != EBADF && !failed_) {
    failed_ = true;
    error_ = errno;
  }
  if (!failed_) return status;
  const std::string text = std::string("standard output: cannot be written") +
                           (error_ != 0 ? std::string(": ") + std::strerror(error_) : "");
  if (command.empty()) {
    err << "gep-lab: " << text << '\n';
    return 2;
  }
  return Refuse(command, {std::nullopt, "", text}, err);
}

}  // namespace gep::lab
