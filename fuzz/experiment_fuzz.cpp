// Feeds any bytes to the experiment reader as an experiment file, its --set
// settings and a case file. The input is split at lines of "---": the first
// part is the file's TOML text (no file when it is empty), each line of the
// second part one --set, and the third part, when there is one, the text of
// "cases.csv" beside the file. The reader must accept or refuse without a
// fault; what it accepts must resolve to consistent sizes, and its record must
// read back to an experiment with the same record.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "experiment/digest.hpp"
#include "experiment/experiment_file.hpp"
#include "experiment/resolve.hpp"

namespace {

using namespace gep;
namespace fs = std::filesystem;

void Check(bool holds) {
  if (!holds) std::abort();
}

// A folder of this process's own for the files an input states, removed at exit.
class ScratchFolder {
 public:
  ScratchFolder()
      : path_(fs::temp_directory_path() / ("gep_experiment_fuzz_" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& Folder() {
  static const ScratchFolder folder;
  return folder.path();
}

void WriteFile(const fs::path& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

struct Parts {
  std::string_view toml;
  std::vector<std::string> settings;
  std::optional<std::string_view> cases;
};

// The input's parts, split at lines that hold only "---".
Parts Split(std::string_view input) {
  std::vector<std::string_view> parts(1);
  std::size_t partStart = 0;
  for (std::size_t lineStart = 0; lineStart < input.size();) {
    const std::size_t end = std::min(input.find('\n', lineStart), input.size());
    if (input.substr(lineStart, end - lineStart) == "---" && parts.size() < 3) {
      parts.back() = input.substr(partStart, lineStart - partStart);
      parts.emplace_back();
      partStart = end + 1;
    }
    lineStart = end + 1;
  }
  parts.back() = input.substr(std::min(partStart, input.size()));
  Parts split{parts[0], {}, std::nullopt};
  if (parts.size() > 1) {
    std::string_view lines = parts[1];
    while (!lines.empty()) {
      const std::size_t end = lines.find('\n');
      split.settings.emplace_back(lines.substr(0, end));
      lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
  }
  if (parts.size() > 2) split.cases = parts[2];
  return split;
}

void CheckSizes(const experiment::Experiment& experiment) {
  const genome::RunParameters params = experiment::ResolveRunParameters(experiment);
  Check(params.populationSize >= 1 && params.headLength >= 1 && params.geneCount >= 1);
  Check(params.tailLength >= 1);
  Check(static_cast<std::int64_t>(params.geneLength) ==
        static_cast<std::int64_t>(params.headLength) + params.tailLength + params.domainLength);
  Check(static_cast<std::int64_t>(params.chromosomeLength) ==
        static_cast<std::int64_t>(params.geneCount) * params.geneLength);
  Check(experiment.cases.caseCount() >= 1);
  Check(experiment.cases.inputs.size() ==
        experiment.cases.terminals.size() * experiment.cases.targets.size());
}

// The record without what only the cases give (ReadExperimentRecord keeps no rows).
nlohmann::ordered_json KeysOfRecord(nlohmann::ordered_json record) {
  for (const char* field : {"digest", "case_count", "test_case_count"}) record.erase(field);
  return record;
}

void CheckRecord(const experiment::Experiment& experiment) {
  const nlohmann::ordered_json record = experiment::ExperimentRecord(experiment);
  Check(record["digest"] == experiment::ExperimentDigest(experiment));
  const auto again =
      experiment::ReadExperimentRecord(nlohmann::json::parse(record.dump()), "record");
  Check(again.has_value());
  Check(KeysOfRecord(experiment::ExperimentRecord(*again)) == KeysOfRecord(record));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Parts parts = Split(std::string_view(reinterpret_cast<const char*>(data), size));
  const fs::path file = Folder() / "experiment.toml";
  const fs::path cases = Folder() / "cases.csv";
  std::optional<fs::path> stated;
  if (!parts.toml.empty()) {
    WriteFile(file, parts.toml);
    stated = file;
  }
  std::error_code ignored;
  if (parts.cases) {
    WriteFile(cases, *parts.cases);
  } else {
    fs::remove(cases, ignored);
  }
  const auto experiment = experiment::LoadExperiment(stated, parts.settings);
  if (experiment) {
    CheckSizes(*experiment);
    CheckRecord(*experiment);
  } else {
    Check(!experiment.refusal().reason.empty());
  }
  return 0;
}
