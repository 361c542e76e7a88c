/*
 * Entry point of gep-lab. It registers every command on one CLI11 app and parses the command line,
 * which runs the chosen command's callback. It returns that command's status through
 * StandardOutput::Finish. Each Add...Command writes its result into the shared `status`.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <new>
#include <string>

#include "lab/command.hpp"
#include "lab/standard_output.hpp"
#include "report/console_name.hpp"

namespace {

// The name of the command the line chose; empty when none ran (--help, --version).
std::string ChosenCommand(const CLI::App& app) {
  // require_subcommand(1) permits a single command, so the first one chosen is the only one.
  const auto chosen = app.get_subcommands();
  return chosen.empty() ? std::string() : chosen.front()->get_name();
}

int ParseAndRun(CLI::App& app, int argc, char** argv) {
  int status = 0;
  gep::lab::AddRunCommand(app, status);
  gep::lab::AddBatchCommand(app, status);
  gep::lab::AddSummarizeCommand(app, status);
  gep::lab::AddDecodeCommand(app, status);
  gep::lab::AddPlotCommand(app, status);
  gep::lab::AddFindSeedCommand(app, status);
  gep::lab::AddModelCommand(app, status);
  gep::lab::AddPredictCommand(app, status);
  gep::lab::AddExportCommand(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 marks --help and --version with exit code 0; app.exit prints their text and returns
    // that code.
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    // One line, like every other refusal of the tool.
    std::cerr << "gep-lab: " << gep::report::ConsoleText(error.what()) << " (see --help)\n";
    // Every other parse error ends with status 2.
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "gep-lab: out of memory\n";
    return 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "gep-lab: seeded runs, batches, statistics, formulas, plots and seed recovery "
      "for the gep search"};
  app.set_version_flag("--version", "gep-lab " GEP_VERSION);
  app.require_subcommand(1);
  // Created before any command runs. Finish then receives the chosen command's name and its
  // status.
  gep::lab::StandardOutput output;
  const int status = ParseAndRun(app, argc, argv);
  return output.Finish(ChosenCommand(app), status, std::cerr);
}
