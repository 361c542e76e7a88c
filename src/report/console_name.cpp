#include "report/console_name.hpp"

namespace gep::report {

void WriteNameForConsole(std::ostream& console, std::string_view name) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  for (const char byte : name) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code != 0x7F) {
      console.put(byte);
      continue;
    }
    const char escape[] = {'\\', 'x', kHexDigits[code >> 4U], kHexDigits[code & 0xFU]};
    console.write(escape, sizeof escape);
  }
}

}  // namespace gep::report
