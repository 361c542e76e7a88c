#include "lab/options.hpp"

#include <fmt/format.h>

#include <charconv>

#include "study/experiment_file.hpp"

namespace gep::lab {

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t low,
                                              std::uint64_t high, std::string& error) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no sign or space, but would accept a prefix of the text.
  const auto [stop, code] = std::from_chars(text.data(), end, value);
  if (text.empty() || code == std::errc::invalid_argument || stop != end) {
    error = fmt::format("\"{}\" is not a whole number", text);
    return std::nullopt;
  }
  if (code == std::errc::result_out_of_range || value < low || value > high) {
    error = fmt::format("{} is not from {} to {}", text, low, high);
    return std::nullopt;
  }
  return value;
}

std::optional<Shard> ParseShard(std::string_view text, std::string& error) {
  const std::size_t slash = text.find('/');
  const auto invalid = [&] {
    error = fmt::format("\"{}\" is not I/K with I from 1 to K", text);
    return std::nullopt;
  };
  if (slash == std::string_view::npos) return invalid();
  std::string ignored;
  const auto count = ParseWholeNumber(text.substr(slash + 1), 1, UINT32_MAX, ignored);
  if (!count) return invalid();
  const auto index = ParseWholeNumber(text.substr(0, slash), 1, *count, ignored);
  if (!index) return invalid();
  return Shard{*index, *count};
}

SeedRange ShardSlice(const SeedRange& range, const Shard& shard) {
  const std::uint64_t base = range.count / shard.count;
  const std::uint64_t longer = range.count % shard.count;
  const std::uint64_t before = shard.index - 1;  // slices ahead of this one
  return {range.first + before * base + std::min(before, longer), base + (before < longer ? 1 : 0)};
}

void AddExperimentOptions(CLI::App& command, ExperimentOptions& options) {
  command
      .add_option_function<std::string>(
          "--experiment", [&options](const std::string& file) { options.file = file; },
          "Run the experiment this TOML file states (default: the program's own)")
      ->type_name("FILE");
  // One value per --set, so that a positional argument after it stays one.
  command
      .add_option("--set", options.settings,
                  "Set one key of the experiment, after the file; a later --set wins")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
}

std::optional<genome::Experiment> ResolveExperiment(const ExperimentOptions& options,
                                                    std::string_view command, std::ostream& err) {
  try {
    return study::LoadExperiment(options.file, options.settings);
  } catch (const study::ExperimentError& error) {
    err << "gep-lab " << command << ": " << error.what() << '\n';
    return std::nullopt;
  }
}

}  // namespace gep::lab
