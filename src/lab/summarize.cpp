#include <iostream>

#include "lab/command.hpp"

namespace gep::lab {

// Placeholder until the command is built: refuses with status 2.
void AddSummarizeCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand("summarize", "(not built yet)");
  command->callback([&status] {
    std::cerr << "gep-lab summarize: not built yet\n";
    status = 2;
  });
}

}  // namespace gep::lab
