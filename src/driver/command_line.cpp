/*
 * Reads the gep program's command line and answers the requests that need no run. A lone --help or
 * --version prints the usage to standard output with status 0. Anything else prints the first
 * argument and the usage to the error stream with status 2.
 */
#include "driver/command_line.hpp"

#include <string_view>

#include "report/console_name.hpp"

namespace gep::driver {

CommandLineRequest ReadCommandLine(std::span<const char* const> arguments) {
  // No arguments means a run; two or more, even two known flags, are not understood.
  if (arguments.empty()) return CommandLineRequest::kRun;
  if (arguments.size() == 1) {
    const std::string_view argument = arguments[0];
    if (argument == "--help" || argument == "--version") return CommandLineRequest::kUsage;
  }
  return CommandLineRequest::kUnknownArgument;
}

void WriteUsage(std::ostream& out) {
  out << "Usage: gep [--help | --version]\n"
         "\n"
         "Runs one gene expression programming search for f(a) = a^4 + a^3 + a^2 + a\n"
         "and appends its report to a file. The report file name is read as one word\n"
         "from standard input; the console shows one line per generation.\n"
         "\n"
         "Exit status: 0 after a run (also when the report file could not be opened or\n"
         "the console went away), 1 when memory ran out, 2 when the report file lost\n"
         "lines or the command line was not understood.\n"
         "\n"
         "The study tool, gep-lab, is built next to gep: see gep-lab --help.\n";
}

int AnswerCommandLine(CommandLineRequest request, std::span<const char* const> arguments,
                      std::ostream& out, std::ostream& errors) {
  if (request == CommandLineRequest::kUsage) {
    WriteUsage(out);
    // Flushed here so the text is out before the status is returned.
    out.flush();
    return 0;
  }
  errors << "gep: unexpected argument ";
  // An empty argument list yields an empty name.
  report::WriteNameForConsole(errors, arguments.empty() ? std::string_view() : arguments[0]);
  errors << "\n\n";
  WriteUsage(errors);
  errors.flush();
  return 2;
}

}  // namespace gep::driver
