#pragma once

#include <CLI/CLI.hpp>

namespace gep::lab {

// Each command adds its subcommand to the tool; the subcommand's callback
// stores the command's exit status in `status` (0 done, 2 bad input).
void AddRunCommand(CLI::App& app, int& status);
void AddBatchCommand(CLI::App& app, int& status);
void AddSummarizeCommand(CLI::App& app, int& status);
void AddDecodeCommand(CLI::App& app, int& status);
void AddPlotCommand(CLI::App& app, int& status);
void AddFindSeedCommand(CLI::App& app, int& status);
void AddModelCommand(CLI::App& app, int& status);
void AddPredictCommand(CLI::App& app, int& status);

}  // namespace gep::lab
