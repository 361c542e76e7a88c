#pragma once

#include <ostream>
#include <span>

namespace gep::driver {

enum class CommandLineRequest { kRun, kUsage, kUnknownArgument };

// What the arguments after the program's name ask for: no argument is a run,
// "--help" or "--version" alone the usage; anything else is not understood.
CommandLineRequest ReadCommandLine(std::span<const char* const> arguments);

// The short usage: what the program does, where the report name comes from,
// the exit statuses and where the study tool lies.
void WriteUsage(std::ostream& out);

// Answers a command line that asks for no run and returns the exit status:
// the usage on `out` and 0, or a line naming the first argument and the usage
// on `errors` and 2.
int AnswerCommandLine(CommandLineRequest request, std::span<const char* const> arguments,
                      std::ostream& out, std::ostream& errors);

}  // namespace gep::driver
