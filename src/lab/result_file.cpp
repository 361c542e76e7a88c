#include "lab/result_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gep::lab {

namespace detail {

namespace {

// Large enough that a batch writes in few calls, small enough that an
// interrupted one loses little of what it had not written yet.
constexpr std::size_t kBufferSize = 64 * 1024;

std::string Reason(int error) { return std::string("cannot be written: ") + std::strerror(error); }

}  // namespace

DescriptorBuffer::DescriptorBuffer(int descriptor) : descriptor_(descriptor), buffer_(kBufferSize) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type character) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(0);
  *pptr() = traits_type::to_char_type(character);
  pbump(1);
  return character;
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
  if (error_ != 0) return 0;
  const auto size = static_cast<std::size_t>(count);
  if (size > static_cast<std::size_t>(epptr() - pptr())) {
    if (!Drain()) return 0;
    // Longer than the whole buffer: it goes straight to the file.
    if (size >= buffer_.size()) return WriteAll(text, size) ? count : 0;
  }
  std::memcpy(pptr(), text, size);
  pbump(static_cast<int>(count));
  return count;
}

int DescriptorBuffer::sync() { return Drain() ? 0 : -1; }

bool DescriptorBuffer::Drain() {
  if (error_ != 0) return false;
  const bool written = WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return written;
}

bool DescriptorBuffer::WriteAll(const char* text, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(descriptor_, text, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      return false;
    }
    text += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool CheckTarget(const std::string& target, bool replace, std::optional<FileIdentity>& existing,
                 std::string& error) {
  existing.reset();
  struct stat status {};
  // A name that cannot even be looked up is a new name; making the partial
  // file beside it then says why it cannot be written.
  if (::lstat(target.c_str(), &status) != 0) return true;
  if (S_ISLNK(status.st_mode)) {
    error = "is a symbolic link: results go to a regular file or a new name only";
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "exists and is not a regular file";
    return false;
  }
  if (!replace) {
    error = "exists (use --force to replace it)";
    return false;
  }
  existing = FileIdentity{status.st_dev, status.st_ino};
  return true;
}

namespace {

Publication PublishAtNewName(const std::string& partial, const std::string& target,
                             std::string& error) {
  if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return Publication::kDone;
  }
  if (errno == EEXIST) return Publication::kTargetTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    error = Reason(errno);
    return Publication::kFailed;
  }
  // A file system without an exclusive rename (NFS) still has link(), which
  // never replaces either.
  if (::link(partial.c_str(), target.c_str()) == 0) {
    ::unlink(partial.c_str());
    return Publication::kDone;
  }
  if (errno == EEXIST) return Publication::kTargetTaken;
  error = Reason(errno);
  return Publication::kFailed;
}

}  // namespace

Publication Publish(const std::string& partial, const std::string& target,
                    const std::optional<FileIdentity>& existing, std::string& error) {
  if (existing) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) == 0) {
      if (!S_ISREG(status.st_mode) || FileIdentity{status.st_dev, status.st_ino} != *existing) {
        return Publication::kTargetTaken;
      }
      if (std::rename(partial.c_str(), target.c_str()) != 0) {
        error = Reason(errno);
        return Publication::kFailed;
      }
      return Publication::kDone;
    }
  }
  return PublishAtNewName(partial, target, error);
}

}  // namespace detail

namespace {

constexpr int kCreateFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// The mode lets the umask decide, as for any new file.
constexpr mode_t kMode = 0666;
// Names tried for a writer's own partial file before giving up.
constexpr int kPrivateNameAttempts = 100;

bool Locked(int descriptor) { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

std::string InterruptedBatchReason(const std::string& partial) {
  return "has the partial file " + partial +
         " of an interrupted batch: add --resume to go on with it, or remove it to start again";
}

std::string RunningBatchReason(const std::string& partial) {
  return "is being written by a batch still running (its partial file " + partial + " is locked)";
}

// Why an existing partial file of a batch cannot be made anew.
std::string ExistingPartialReason(const std::string& partial) {
  const int descriptor = ::open(partial.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return InterruptedBatchReason(partial);
  const bool free = Locked(descriptor);
  ::close(descriptor);
  return free ? InterruptedBatchReason(partial) : RunningBatchReason(partial);
}

}  // namespace

std::string ResultFile::ResumableName(const std::string& target) { return target + ".partial"; }

std::unique_ptr<ResultFile> ResultFile::Create(const std::string& target, bool replace,
                                               std::string& error) {
  std::optional<detail::FileIdentity> existing;
  if (!detail::CheckTarget(target, replace, existing, error)) return nullptr;
  // The process id makes the name this writer's own; a file left under it by
  // an earlier process of the same id is passed over, not refused.
  const std::string stem = ResumableName(target) + '-' + std::to_string(::getpid());
  for (int attempt = 0; attempt < kPrivateNameAttempts; ++attempt) {
    const std::string partial = attempt == 0 ? stem : stem + '-' + std::to_string(attempt);
    const int descriptor = ::open(partial.c_str(), kCreateFlags, kMode);
    if (descriptor >= 0) {
      return std::make_unique<ResultFile>(Key{}, target, partial, descriptor, existing,
                                          Removal::kUnlessPublished);
    }
    if (errno != EEXIST) break;
  }
  error = detail::Reason(errno);
  return nullptr;
}

std::unique_ptr<ResultFile> ResultFile::CreateResumable(const std::string& target, bool replace,
                                                        std::string& error) {
  std::optional<detail::FileIdentity> existing;
  if (!detail::CheckTarget(target, replace, existing, error)) return nullptr;
  const std::string partial = ResumableName(target);
  const int descriptor = ::open(partial.c_str(), kCreateFlags, kMode);
  if (descriptor < 0) {
    error = errno == EEXIST ? ExistingPartialReason(partial) : detail::Reason(errno);
    return nullptr;
  }
  // A resuming batch may open the new file before this one locks it; then it
  // is that batch's.
  return LockedPartial(target, partial, descriptor, existing, error);
}

std::unique_ptr<ResultFile> ResultFile::TakeOver(const std::string& target, bool replace,
                                                 std::string& error) {
  error.clear();
  std::optional<detail::FileIdentity> existing;
  if (!detail::CheckTarget(target, replace, existing, error)) return nullptr;
  const std::string partial = ResumableName(target);
  struct stat status {};
  if (::lstat(partial.c_str(), &status) != 0) {
    if (errno != ENOENT) error = "has a partial file " + partial + " that " + detail::Reason(errno);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "has a partial file " + partial + " that is not a regular file";
    return nullptr;
  }
  const int descriptor = ::open(partial.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    error = "has a partial file " + partial + " that " + detail::Reason(errno);
    return nullptr;
  }
  return LockedPartial(target, partial, descriptor, existing, error);
}

std::unique_ptr<ResultFile> ResultFile::LockedPartial(
    const std::string& target, const std::string& partial, int descriptor,
    const std::optional<detail::FileIdentity>& existing, std::string& error) {
  if (!Locked(descriptor)) {
    ::close(descriptor);
    error = RunningBatchReason(partial);
    return nullptr;
  }
  return std::make_unique<ResultFile>(Key{}, target, partial, descriptor, existing,
                                      Removal::kNever);
}

ResultFile::ResultFile(Key, std::string target, std::string partial, int descriptor,
                       std::optional<detail::FileIdentity> existing, Removal removal)
    : target_(std::move(target)),
      partial_(std::move(partial)),
      descriptor_(descriptor),
      existing_(existing),
      removal_(removal),
      buffer_(descriptor),
      stream_(&buffer_) {}

ResultFile::~ResultFile() {
  if (!closed_) {
    // What was written stays with a kept partial file.
    stream_.flush();
    ::close(descriptor_);
  }
  if (!published_ && removal_ == Removal::kUnlessPublished) ::unlink(partial_.c_str());
}

bool ResultFile::Truncate(std::uint64_t length, std::string& error) {
  const auto offset = static_cast<off_t>(length);
  if (::ftruncate(descriptor_, offset) != 0 || ::lseek(descriptor_, offset, SEEK_SET) < 0) {
    error = detail::Reason(errno);
    return false;
  }
  return true;
}

bool ResultFile::Flush(std::string& error) {
  stream_.flush();
  if (buffer_.error() != 0) {
    error = detail::Reason(buffer_.error());
    return false;
  }
  if (!stream_.good()) {
    error = "cannot be written";
    return false;
  }
  return true;
}

void ResultFile::Discard() {
  ::unlink(partial_.c_str());
  removal_ = Removal::kNever;
}

bool ResultFile::Commit(std::string& error) {
  if (!Flush(error)) return false;
  // Some file systems (NFS, delayed allocation) report a failed write only
  // here; and the lock stays held until the file has its final name.
  if (::fsync(descriptor_) != 0) {
    error = detail::Reason(errno);
    return false;
  }
  const detail::Publication publication = detail::Publish(partial_, target_, existing_, error);
  closed_ = true;
  ::close(descriptor_);
  switch (publication) {
    case detail::Publication::kDone: published_ = true; return true;
    case detail::Publication::kTargetTaken:
      removal_ = Removal::kNever;
      error = "appeared while the results were written and is not replaced; they are kept in " +
              partial_;
      return false;
    case detail::Publication::kFailed: return false;
  }
  return false;
}

}  // namespace gep::lab
