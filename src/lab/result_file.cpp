#include "lab/result_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace gep::lab {

namespace fs = std::filesystem;

std::unique_ptr<ResultFile> ResultFile::Create(const std::string& target, bool replace,
                                               std::string& error) {
  std::error_code code;
  const fs::file_status status = fs::status(target, code);
  if (fs::exists(status)) {
    if (!fs::is_regular_file(status)) {
      error = "exists and is not a regular file";
      return nullptr;
    }
    if (!replace) {
      error = "exists (use --force to replace it)";
      return nullptr;
    }
  }
  // A name of this process's own, created exclusively, so that two batches
  // never share a temporary file; the mode lets the umask decide as for any
  // new file.
  const std::string temporary = target + ".partial-" + std::to_string(::getpid());
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    error = std::string("cannot be written: ") + std::strerror(errno);
    return nullptr;
  }
  ::close(descriptor);
  auto file = std::make_unique<ResultFile>(Key{}, target, temporary);
  if (!file->stream_.is_open()) {
    error = "cannot be written";
    return nullptr;
  }
  return file;
}

ResultFile::ResultFile(Key, std::string target, std::string temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {
  stream_.open(temporary_, std::ios::binary | std::ios::trunc);
}

ResultFile::~ResultFile() {
  if (committed_) return;
  stream_.close();
  std::remove(temporary_.c_str());
}

bool ResultFile::Commit(std::string& error) {
  stream_.flush();
  const bool written = stream_.good();
  stream_.close();
  if (!written || stream_.fail()) {
    error = "cannot be written";
    return false;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = std::string("cannot be written: ") + std::strerror(errno);
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace gep::lab
