#include <iostream>

#include "lab/command.hpp"

namespace gep::lab {

// Placeholder until the command is built: refuses with status 2.
void AddRunCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand("run", "(not built yet)");
  command->callback([&status] {
    std::cerr << "gep-lab run: not built yet\n";
    status = 2;
  });
}

}  // namespace gep::lab
