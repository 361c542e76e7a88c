#include <CLI/CLI.hpp>

#include "lab/command.hpp"

int main(int argc, char** argv) {
  CLI::App app{"gep-lab: seeded runs, batches, statistics, formulas, plots and seed recovery "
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
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
  }
  return status;
}
