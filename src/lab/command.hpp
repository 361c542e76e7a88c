#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <ostream>
#include <string_view>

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
void AddExportCommand(CLI::App& app, int& status);

// Writes the model of `modelFile` in the language named `languageName` on
// `out`; a language it does not know or a model file that does not read is
// refused on `err` (status 2).
int Export(const std::filesystem::path& modelFile, std::string_view languageName, std::ostream& out,
           std::ostream& err);

}  // namespace gep::lab
