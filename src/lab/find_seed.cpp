#include <iostream>

#include "lab/command.hpp"

namespace gep::lab {

// Placeholder until the command is built: refuses with status 2.
void AddFindSeedCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand("find-seed", "(not built yet)");
  command->callback([&status] {
    std::cerr << "gep-lab find-seed: not built yet\n";
    status = 2;
  });
}

}  // namespace gep::lab
