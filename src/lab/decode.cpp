#include <iostream>

#include "lab/command.hpp"

namespace gep::lab {

// Placeholder until the command is built: refuses with status 2.
void AddDecodeCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand("decode", "(not built yet)");
  command->callback([&status] {
    std::cerr << "gep-lab decode: not built yet\n";
    status = 2;
  });
}

}  // namespace gep::lab
