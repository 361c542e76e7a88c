/*
 * Replays saved fuzz inputs: ReadInputs turns each path into files through FilesNamedBy and reads
 * each through ReadFile, stopping at the first failure with its reason in `refusal`. ReplayInputs
 * reads every input before running any. It then hands each to the target in order and prints a
 * line before each run. A failure returns 2 with "replay: " and the reason on `errors`.
 */
#include "fuzz/replay.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace gep::fuzz {
namespace {

namespace fs = std::filesystem;

struct Input {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Deleter for the unique_ptr in ReadFile, so the file is closed on every return path.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Turns an errno value into the generic category's text.
std::string Reason(int error) { return std::generic_category().message(error); }

// Reads a whole file; on failure returns nothing and says why in `refusal`.
std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path& path, std::string& refusal) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    refusal = path.string() + ": cannot be read: " + Reason(errno);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[4096];
  std::size_t count = 0;
  // fread returns 0 both at end of file and on error, so ferror below tells the two apart.
  while ((count = std::fread(block, 1, sizeof block, file.get())) > 0) {
    bytes.insert(bytes.end(), block, block + count);
  }
  if (std::ferror(file.get())) {
    refusal = path.string() + ": cannot be read: " + Reason(errno);
    return std::nullopt;
  }
  return bytes;
}

// The files a path names: itself, or the regular files directly in a folder.
std::optional<std::vector<fs::path>> FilesNamedBy(const fs::path& path, std::string& refusal) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) {
    // When the status call set no error code, the reason falls back to the text for ENOENT.
    refusal = path.string() + ": cannot be read: " + (error ? error.message() : Reason(ENOENT));
    return std::nullopt;
  }
  if (!fs::is_directory(status)) return std::vector<fs::path>{path};
  std::vector<fs::path> files;
  // The loop ends at the first iteration error, which is then reported below.
  for (fs::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    // Subfolders and other entries that are not regular files are skipped.
    if (entry->is_regular_file(error)) files.push_back(entry->path());
  }
  if (error) {
    refusal = path.string() + ": cannot be read: " + error.message();
    return std::nullopt;
  }
  if (files.empty()) {
    refusal = path.string() + ": the folder holds no inputs";
    return std::nullopt;
  }
  // Sorting gives name order, whatever order the folder lists its entries in.
  std::ranges::sort(files);
  return files;
}

std::optional<std::vector<Input>> ReadInputs(std::span<const std::string> paths,
                                             std::string& refusal) {
  if (paths.empty()) {
    refusal = "no inputs: name files or folders of inputs";
    return std::nullopt;
  }
  std::vector<Input> inputs;
  for (const std::string& path : paths) {
    const auto files = FilesNamedBy(path, refusal);
    // One unreadable path stops the whole replay before any input runs.
    if (!files) return std::nullopt;
    for (const fs::path& file : *files) {
      auto bytes = ReadFile(file, refusal);
      if (!bytes) return std::nullopt;
      inputs.push_back({file.string(), std::move(*bytes)});
    }
  }
  return inputs;
}

}  // namespace

int ReplayInputs(std::span<const std::string> paths, const FuzzTarget& target, std::ostream& out,
                 std::ostream& errors) {
  std::string refusal;
  const auto inputs = ReadInputs(paths, refusal);
  if (!inputs) {
    errors << "replay: " << refusal << '\n';
    return 2;
  }
  for (const Input& input : *inputs) {
    // Said before it runs, so the input that stops the target is the last one named.
    out << "Running " << input.name << " (" << input.bytes.size() << " bytes)" << std::endl;
    target(input.bytes);
  }
  out << "Replayed " << inputs->size() << " inputs\n";
  return 0;
}

}  // namespace gep::fuzz
