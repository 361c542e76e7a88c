#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace gep::report {

// Writes `name` for the console: control bytes as \xNN escapes, so that a name
// cannot drive the terminal; every other byte as it is.
void WriteNameForConsole(std::ostream& console, std::string_view name);

// `text` as WriteNameForConsole writes it.
std::string ConsoleText(std::string_view text);

}  // namespace gep::report
