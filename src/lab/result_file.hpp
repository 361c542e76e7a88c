#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace gep::lab {

namespace detail {

// An output buffer onto a file descriptor that keeps the error of the first
// write that failed, so that a full disk is named as such. After a failure
// it takes nothing more, and the stream on it goes bad.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int descriptor);
  // The errno of the first failed write; 0 while every write succeeded.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool WriteAll(const char* text, std::size_t count);
  bool Drain();

  int descriptor_;
  std::vector<char> buffer_;
  int error_ = 0;
};

// Which file a name stood for: its device and inode.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The rule for a file gep-lab writes: a regular file or a new name. A symbolic
// link, even a dangling one, is never followed nor replaced. Returns the
// identity of the existing file (the one file a publish may then replace),
// nothing for a new name; false with the reason in `error` when refused.
bool CheckTarget(const std::string& target, bool replace, std::optional<FileIdentity>& existing,
                 std::string& error);

// How a publish ended.
enum class Publication { kDone, kTargetTaken, kFailed };

// Gives `partial` the name `target` without replacing any file but `existing`,
// the one that was there when writing began: a file that appeared at the name
// since, or took the place of that one, stays and the partial file keeps its
// name (kTargetTaken).
Publication Publish(const std::string& partial, const std::string& target,
                    const std::optional<FileIdentity>& existing, std::string& error);

}  // namespace detail

// A result file written beside its target under a partial name and published
// under the target's name only when complete, so an interrupted writer never
// leaves a file that looks whole, and the publish replaces no file it was not
// asked to replace.
class ResultFile {
 public:
  // A partial name of this writer's own (TARGET.partial-PID), removed unless
  // published. Refuses an existing target unless `replace`, and any target that
  // is not a regular file or a new name. On failure returns nullptr with the
  // reason in `error`.
  static std::unique_ptr<ResultFile> Create(const std::string& target, bool replace,
                                            std::string& error);
  // A batch's partial file, TARGET.partial, made anew and locked while written,
  // so that a resumed batch finds it by the target's name. It stays when the
  // batch does not publish, unless discarded. An existing one, locked or not,
  // is refused.
  static std::unique_ptr<ResultFile> CreateResumable(const std::string& target, bool replace,
                                                     std::string& error);
  // The partial file an interrupted batch left, locked and taken over; it is
  // never removed. nullptr with an empty `error` when there is none.
  static std::unique_ptr<ResultFile> TakeOver(const std::string& target, bool replace,
                                              std::string& error);
  // The name of the partial file a batch writing `target` keeps.
  static std::string ResumableName(const std::string& target);

  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  std::ostream& stream() { return stream_; }
  const std::string& partialName() const { return partial_; }
  // For reading what an interrupted batch wrote.
  int descriptor() const { return descriptor_; }
  // Drops every byte from `length` on; writing goes on from there.
  bool Truncate(std::uint64_t length, std::string& error);
  // Writes out what the stream holds; false with the reason when the file
  // does not take it.
  bool Flush(std::string& error);
  // Removes the partial file, as after a batch that failed.
  void Discard();
  // Closes the partial file and publishes it under the target's name. On
  // failure the reason is in `error`; a target that another writer made in
  // the meantime is not replaced, and the partial file is kept under its name.
  bool Commit(std::string& error);

 private:
  struct Key {};
  enum class Removal { kUnlessPublished, kNever };

  // A batch's partial file, open as `descriptor`, once this process holds its
  // lock: never removed. When another batch holds it, nullptr with the reason.
  static std::unique_ptr<ResultFile> LockedPartial(
      const std::string& target, const std::string& partial, int descriptor,
      const std::optional<detail::FileIdentity>& existing, std::string& error);

 public:
  // Only the factories make one; the key keeps others out.
  ResultFile(Key, std::string target, std::string partial, int descriptor,
             std::optional<detail::FileIdentity> existing, Removal removal);

 private:
  std::string target_;
  std::string partial_;
  int descriptor_;
  std::optional<detail::FileIdentity> existing_;
  Removal removal_;
  detail::DescriptorBuffer buffer_;
  std::ostream stream_;
  bool closed_ = false;
  bool published_ = false;
};

}  // namespace gep::lab
