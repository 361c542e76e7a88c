/*
 * Parses and checks the command-line values that gep-lab's commands share, and prints their
 * refusals. Each parser returns either its value or a Refusal stated at the option, and Refuse
 * prints one through WriteMessage, which passes the text through report::ConsoleText, then returns
 * 2. ShardSlice splits a seed range for a shard ParseShard has read, and AddExperimentOptions with
 * ResolveExperiment turn --experiment and --set into an experiment.
 */
#include "lab/options.hpp"

#include <fmt/format.h>

#include <charconv>

#include "experiment/experiment_file.hpp"
#include "report/console_name.hpp"

namespace gep::lab {

void WriteMessage(std::string_view command, std::string_view text, std::ostream& err) {
  err << "gep-lab " << command << ": " << report::ConsoleText(text) << '\n';
}

int Refuse(std::string_view command, const experiment::Refusal& refusal, std::ostream& err) {
  WriteMessage(command, refusal.Text(), err);
  return 2;
}

experiment::Expected<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t low,
                                                     std::uint64_t high, std::string_view option) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no sign or space, but would accept a prefix of the text.
  const auto [stop, code] = std::from_chars(text.data(), end, value);
  // Empty text and any text from_chars stops short in, such as "12x" or "+5", are refused whole as
  // not a number.
  if (text.empty() || code == std::errc::invalid_argument || stop != end) {
    return experiment::Refusal{std::string(option), "",
                               fmt::format("\"{}\" is not a whole number", text)};
  }
  // Too many digits come here as result_out_of_range with the value left unset, so the message
  // quotes the text rather than the value.
  if (code == std::errc::result_out_of_range || value < low || value > high) {
    return experiment::Refusal{std::string(option), "",
                               fmt::format("{} is not from {} to {}", text, low, high)};
  }
  return value;
}

experiment::Expected<int> ParseThreadCount(std::string_view text, std::string_view option) {
  const auto count = ParseWholeNumber(text, 0, kMostThreads, option);
  if (!count) return count.refusal();
  // The bound kMostThreads keeps the number within int.
  return static_cast<int>(*count);
}

experiment::Expected<Shard> ParseShard(std::string_view text) {
  const std::size_t slash = text.find('/');
  const experiment::Refusal invalid{"--shard", "",
                                    fmt::format("\"{}\" is not I/K with I from 1 to K", text)};
  if (slash == std::string_view::npos) return invalid;
  // The count is read first because it bounds the index. Every failure of either half gives the
  // same I/K message, not the inner refusal: "3", "0/3" and "4/3" are all refused alike.
  const auto count = ParseWholeNumber(text.substr(slash + 1), 1, UINT32_MAX, "--shard");
  if (!count) return invalid;
  const auto index = ParseWholeNumber(text.substr(0, slash), 1, *count, "--shard");
  if (!index) return invalid;
  return Shard{*index, *count};
}

SeedRange ShardSlice(const SeedRange& range, const Shard& shard) {
  // Splits count seeds into K slices, the first (count mod K) one longer. For 10 seeds in 3
  // shards, base 3 and longer 1: shard 1 starts at first with 4 seeds, shard 2 at first+4 with 3,
  // shard 3 at first+7 with 3.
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

experiment::Expected<experiment::Experiment> ResolveExperiment(const ExperimentOptions& options) {
  std::optional<std::filesystem::path> file;
  // Without --experiment no path is passed, so LoadExperiment is given only the --set settings.
  if (options.file) file = *options.file;
  return experiment::LoadExperiment(file, options.settings);
}

}  // namespace gep::lab
