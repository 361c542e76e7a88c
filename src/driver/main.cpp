#include <csignal>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <span>

#include "driver/command_line.hpp"
#include "driver/program.hpp"
#include "genome/buffer.hpp"

int main(int argc, char* argv[]) {
  // A program started with no arguments at all (not even its own name) has argc 0.
  const std::span<const char* const> arguments =
      argc > 1 ? std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
               : std::span<const char* const>();
  const gep::driver::CommandLineRequest request = gep::driver::ReadCommandLine(arguments);
  if (request != gep::driver::CommandLineRequest::kRun) {
    return gep::driver::AnswerCommandLine(request, arguments, std::cout, std::cerr);
  }
  // A console reader that goes away must not end the run: its writes then fail,
  // are dropped, and the report is finished as it would have been.
  std::signal(SIGPIPE, SIG_IGN);
  gep::genome::HeapAllocation heap;
  // The seed is the calendar time in whole seconds, so a run is reproduced by
  // starting the library with the same value.
  const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
  return gep::driver::RunProgram(std::cin, std::cout, std::cerr, seed, heap);
}
