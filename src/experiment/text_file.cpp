/*
 * Reads a whole regular file into a string, or refuses with a reason beginning with `what`: a NUL
 * byte in the name, a failing stat, not a regular file, a failed open or a failed read.
 */
#include "experiment/text_file.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gep::experiment {

Expected<std::string> ReadTextFile(const std::filesystem::path& path, const std::string& where,
                                   const std::string& key, const std::string& what) {
  // The system would read the name only up to a NUL byte: another file.
  if (path.native().find('\0') != std::string::npos) {
    return Refusal{where, key, what + ": the name holds a NUL byte"};
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return Refusal{where, key, fmt::format("{}: {}", what, std::strerror(errno))};
  }
  // stat follows symbolic links, so a link to a regular file passes; directories and devices are
  // refused before any open.
  if (!S_ISREG(status.st_mode)) return Refusal{where, key, what + ": not a regular file"};
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open())
    return Refusal{where, key, fmt::format("{}: {}", what, std::strerror(errno))};
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return Refusal{where, key, what};
  return text;
}

}  // namespace gep::experiment
