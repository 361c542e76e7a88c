#include <CLI/CLI.hpp>
#include <iostream>
#include <new>

#include "lab/command.hpp"

int main(int argc, char** argv) {
  CLI::App app{
      "gep-lab: seeded runs, batches, statistics, formulas, plots and seed recovery "
      "for the gep search"};
  app.set_version_flag("--version", "gep-lab 0.1");
  app.require_subcommand(1);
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
    if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
    // One line, like every other refusal of the tool.
    std::cerr << "gep-lab: " << error.what() << " (see --help)\n";
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "gep-lab: out of memory\n";
    return 1;
  }
  return status;
}
