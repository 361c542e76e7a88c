#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace gep::lab {

// A result file written beside its target under a temporary name and renamed
// onto the target only when complete, so an interrupted batch never leaves a
// file that looks whole. The temporary file is removed unless committed.
class ResultFile {
 public:
  // Refuses an existing target unless `replace`, and a target that is not a
  // regular file. On failure returns nullptr with the reason in `error`.
  static std::unique_ptr<ResultFile> Create(const std::string& target, bool replace,
                                            std::string& error);
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  std::ostream& stream() { return stream_; }
  // Closes the temporary file and renames it onto the target.
  bool Commit(std::string& error);

 private:
  struct Key {};

 public:
  // Only Create makes one; the key keeps others out.
  ResultFile(Key, std::string target, std::string temporary);

 private:
  std::string target_;
  std::string temporary_;
  std::ofstream stream_;
  bool committed_ = false;
};

}  // namespace gep::lab
