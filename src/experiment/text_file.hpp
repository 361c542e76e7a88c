#pragma once

#include <filesystem>
#include <string>

#include "experiment/refusal.hpp"

namespace gep::experiment {

// The bytes of a regular file. A refusal is stated at `where` under `key`,
// its reason beginning with `what` ("cannot be read" or "NAME cannot be read").
Expected<std::string> ReadTextFile(const std::filesystem::path& path, const std::string& where,
                                   const std::string& key, const std::string& what);

}  // namespace gep::experiment
