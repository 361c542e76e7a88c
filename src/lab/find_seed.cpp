/*
 * Adds the "find-seed" command, which recovers the seed of each run in a report by replaying
 * candidate seeds around a centre time. ReadInput checks the options and reads the report, filling
 * an Input with the parsed runs and the window of seeds to try. FindSeed then refuses any run
 * whose header states another experiment, before it hands the runs to study::FindSeeds. The file's
 * modification time serves as the centre only when --around is absent. Seeds are seconds since
 * 1970, so each found seed is also printed as a UTC time.
 */
#include "lab/find_seed.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "lab/command.hpp"
#include "lab/memory.hpp"
#include "lab/options.hpp"
#include "report/reader.hpp"
#include "study/seed_search.hpp"

namespace gep::lab {

namespace {

namespace chrono = std::chrono;

// A whole number of seconds from 0 to 2^32 - 1, digits only.
std::optional<std::uint32_t> ParseSeconds(std::string_view text) {
  // Only the digit test and from_chars decide the result. For example, "4294967296" passes the
  // digit test, but from_chars reports it out of range, so it is refused.
  std::uint32_t value = 0;
  // The digit-only test refuses signs, spaces and empty text before from_chars runs.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test means a value is returned only when every character was consumed.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads `count` characters from `position` as a decimal number; for example, "07" gives 0*10+7 =
// 7, and any non-digit gives nothing. Callers check the text's length first, because substr throws
// when `position` is past the end.
std::optional<int> Digits(std::string_view text, std::size_t position, std::size_t count) {
  int value = 0;
  for (const char c : text.substr(position, count)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "YYYY-MM-DDTHH:MM:SS", a space allowed for the T and a Z after it, in UTC.
std::optional<std::uint32_t> ParseDateTime(std::string_view text) {
  // The Z is dropped first, so text with and without it meets the same 19-character layout test.
  if (text.ends_with('Z')) text.remove_suffix(1);
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2);
  const auto minute = Digits(text, 14, 2);
  const auto second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  const chrono::year_month_day date{chrono::year{*year},
                                    chrono::month{static_cast<unsigned>(*month)},
                                    chrono::day{static_cast<unsigned>(*day)}};
  // year_month_day::ok rejects impossible days such as the 30th of February. The clock fields are
  // bounded here by hand.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  // Whole days since the epoch become seconds, and the time of day is added in long long. For
  // example, one day at 01:01:01 gives 86400 + 3600 + 60 + 1 = 90061.
  const auto seconds = chrono::sys_days{date}.time_since_epoch() / chrono::seconds{1} +
                       *hour * 3600LL + *minute * 60LL + *second;
  // Times before 1970 or past study::kLastSeed are not seeds and are refused, so the cast below
  // cannot wrap.
  if (seconds < 0 || seconds > static_cast<long long>(study::kLastSeed)) return std::nullopt;
  return static_cast<std::uint32_t>(seconds);
}

std::string UtcText(std::uint32_t seconds) {
  // The time is split at its day boundary: flooring to days gives the date, and the remainder,
  // always under one day, feeds hh_mm_ss. For example, 90061 seconds gives 86400 for the day and
  // 01:01:01 for the clock.
  const chrono::sys_seconds time{chrono::seconds{seconds}};
  const auto day = chrono::floor<chrono::days>(time);
  const chrono::year_month_day date{day};
  const chrono::hh_mm_ss clock{time - day};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

// What the search needs once the input has been read: the parsed runs, in report order, and the
// window of seeds to try.
struct Input {
  std::vector<report::ReportRun> runs;
  study::SeedWindow window;
};

// Must be called right after the failing system call, before anything else can change errno.
std::string SystemReason() { return std::error_code(errno, std::generic_category()).message(); }

// The window the options ask for; the centre stays empty when --around is not given.
experiment::Verdict ReadWindow(const FindSeedOptions& options, std::optional<std::uint32_t>& centre,
                               std::uint32_t& window) {
  // The default is set before the options are read, so it holds whenever --window is absent.
  window = kDefaultWindowSeconds;
  if (options.window) {
    const auto seconds = ParseSeconds(*options.window);
    if (!seconds) {
      return experiment::Refusal{
          "--window " + *options.window, "",
          fmt::format("expected a whole number of seconds from 0 to {}", study::kLastSeed)};
    }
    window = *seconds;
  }
  if (options.around) {
    // The plain-seconds form is tried first, so a text of digits alone is always read as seconds.
    // The date-time parser only gets text that failed that test.
    centre = ParseSeconds(*options.around);
    if (!centre) centre = ParseDateTime(*options.around);
    if (!centre) {
      return experiment::Refusal{"--around " + *options.around, "",
                                 fmt::format("expected seconds since 1970 (0 to {}) or a UTC "
                                             "time YYYY-MM-DDTHH:MM:SS",
                                             study::kLastSeed)};
    }
  }
  return std::nullopt;
}

// The report's text and, when no centre was given, its modification time as the centre.
experiment::Verdict ReadReport(const std::string& path, std::string& text,
                               std::optional<std::uint32_t>& centre) {
  // stat runs before the file is opened, so a path that is not a regular file, such as a
  // directory, is refused with its own reason. The status it fills also supplies the modification
  // time used for the centre.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return experiment::Refusal{path, "", "cannot read the report: " + SystemReason()};
  }
  if (!S_ISREG(status.st_mode)) {
    return experiment::Refusal{path, "", "cannot read the report: not a regular file"};
  }
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) {
    return experiment::Refusal{path, "", "cannot read the report: " + SystemReason()};
  }
  // The whole file is read as bytes. bad() then tells a read error apart from the normal end of
  // file.
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) return experiment::Refusal{path, "", "cannot read the report"};
  if (!centre) {
    // st_mtime is range-checked before the narrowing cast, because a time before 1970 or past
    // kLastSeed cannot be a seed.
    if (status.st_mtime < 0 || status.st_mtime > static_cast<time_t>(study::kLastSeed)) {
      return experiment::Refusal{path, "", "its modification time is not a seed; give --around"};
    }
    centre = static_cast<std::uint32_t>(status.st_mtime);
  }
  return std::nullopt;
}

// Reads the options and the report; on a fault, the one line that explains it.
experiment::Verdict ReadInput(const FindSeedOptions& options, Input& input) {
  std::optional<std::uint32_t> centre;
  std::uint32_t window = 0;
  std::string text;
  // The options are checked before the report is opened, so a bad --window or --around is reported
  // without touching the file. Once ReadReport succeeds, `centre` holds a value, from --around or
  // from the modification time, which the dereference below relies on.
  if (auto fault = ReadWindow(options, centre, window)) return fault;
  if (auto fault = ReadReport(options.report, text, centre)) return fault;
  input.window = {*centre, window};
  auto parsed = AskingFor(options.report, [&] { return report::ParseReport(text); });
  if (!parsed) {
    experiment::Refusal refusal = parsed.refusal();
    // The parser's refusal is pointed at the report path, so the one-line message names the file.
    refusal.where = options.report;
    return refusal;
  }
  input.runs = std::move(*parsed);
  // The search compares replays with a run's first generation listing. If no run has one, there is
  // nothing to search with and the whole command is refused.
  const bool anyListing = std::ranges::any_of(input.runs, [](const report::ReportRun& run) {
    return report::FirstListing(run) != nullptr;
  });
  if (!anyListing) {
    return experiment::Refusal{options.report, "", "no generation listing to search with"};
  }
  return std::nullopt;
}

// The search, said at its start and followed on `errors` as `style` asks:
// a search that misses takes a while for each run.
std::vector<std::optional<study::FoundSeed>> SearchShowingProgress(
    const Input& input, const experiment::Experiment& experiment, Progress::Style style,
    std::ostream& errors) {
  const std::size_t runs = input.runs.size();
  // Under kQuiet this opening line is not written; the same style is then handed to Progress.
  if (style != Progress::Style::kQuiet) {
    WriteMessage("find-seed",
                 fmt::format("searching {} {} among the seeds {} to {}", runs,
                             runs == 1 ? "run" : "runs", input.window.first(), input.window.last()),
                 errors);
  }
  Progress progress(errors, runs, style);
  // The callback receives how many runs have been searched so far and moves the display on. Finish
  // then closes the display at the full count.
  auto seeds = study::FindSeeds(input.runs, input.window, experiment,
                                [&progress](std::size_t searched) { progress.Update(searched); });
  progress.Finish(runs);
  return seeds;
}

}  // namespace

int FindSeed(const FindSeedOptions& options, std::ostream& out, std::ostream& errors,
             const experiment::Experiment& experiment) {
  Input input;
  if (const auto fault = ReadInput(options, input)) return Refuse("find-seed", *fault, errors);
  // Only runs of the given experiment can be replayed; a search for another
  // would try every candidate in vain.
  for (std::size_t index = 0; index < input.runs.size(); ++index) {
    // Runs are named by their 1-based position in the report. The first disagreeing run stops the
    // command before any search starts.
    const auto disagreement = report::HeaderDisagreement(input.runs[index].header, experiment);
    if (disagreement) {
      return Refuse("find-seed",
                    {options.report, "",
                     fmt::format("run {} is not of the experiment searched: its header states "
                                 "{}; give the run's experiment with --experiment and --set",
                                 index + 1, *disagreement)},
                    errors);
    }
  }
  // The experiment is checked with CheckRunsFit before the search, and a refusal there ends the
  // command through Refuse.
  if (const auto tooLarge = CheckRunsFit(experiment, 1, 1))
    return Refuse("find-seed", *tooLarge, errors);
  int status = 0;
  const auto seeds = SearchShowingProgress(input, experiment, options.progress, errors);
  for (std::size_t index = 0; index < seeds.size(); ++index) {
    // Each answer is matched to the run at the same index of input.runs.
    const report::ReportRun& run = input.runs[index];
    const std::size_t number = index + 1;
    const auto& found = seeds[index];
    if (!found) {
      // A miss sets status 1, but the loop goes on so that every run gets its line. The note marks
      // a miss for a run that has no listing at all.
      status = 1;
      out << fmt::format(
          "run {}: not found between {} and {}{}\n", number, input.window.first(),
          input.window.last(),
          report::FirstListing(run) == nullptr ? " (the run has no generation listing)" : "");
      continue;
    }
    out << fmt::format("run {}: seed {} ({}", number, found->seed, UtcText(found->seed));
    // recreations counts the extra times generation 0 was made. So recreations 2 is shown as "made
    // 3 times", and 0 adds nothing to the line.
    if (found->recreations > 0) {
      out << fmt::format("; generation 0 made {} times", found->recreations + 1);
    }
    out << ")\n";
  }
  return status;
}

void AddFindSeedCommand(CLI::App& app, int& status) {
  auto* command =
      app.add_subcommand("find-seed",
                         "Find the seed of each run in a report file, searched around the file's "
                         "modification time; exit status 1 when a run is not found");
  // Shared pointers keep the options alive for the callback, which CLI11 runs during parsing after
  // this function has returned.
  auto options = std::make_shared<FindSeedOptions>();
  command->add_option("REPORT", options->report, "A report file written by gep")->required();
  command->add_option_function<std::string>(
      "--around", [options](const std::string& value) { options->around = value; },
      "Centre of the search: seconds since 1970 or a UTC time "
      "YYYY-MM-DDTHH:MM:SS (default: the file's modification time)");
  command->add_option_function<std::string>(
      "--window", [options](const std::string& value) { options->window = value; },
      "Seconds searched either way of the centre (default: 172800, two days)");
  auto quiet = std::make_shared<bool>(false);
  command->add_flag("--quiet", *quiet, "Show neither the search's start nor its progress");
  auto experiment = std::make_shared<ExperimentOptions>();
  AddExperimentOptions(*command, *experiment);
  command->callback([&status, options, experiment, quiet] {
    // The display is chosen when the command runs: nothing under --quiet, a bar when the error
    // stream is a terminal, and plain lines otherwise, for instance when it goes to a file.
    options->progress = *quiet                    ? Progress::Style::kQuiet
                        : ::isatty(STDERR_FILENO) ? Progress::Style::kBar
                                                  : Progress::Style::kLines;
    // The experiment named by --experiment and --set is resolved first. A refusal there stops the
    // command before GuardMemory or any search runs.
    const auto stated = ResolveExperiment(*experiment);
    if (!stated) {
      status = Refuse("find-seed", stated.refusal(), std::cerr);
      return;
    }
    status = GuardMemory("find-seed", "the replays of its runs", std::cerr,
                         [&] { return FindSeed(*options, std::cout, std::cerr, *stated); });
  });
}

}  // namespace gep::lab
