#include "report/console_name.hpp"

namespace gep::report {

namespace {

// Hands `emit` each piece of `text` as the console shows it. Nothing is
// allocated, so the program's own lines come out even with no memory left.
template <typename Emit>
void ForEachConsolePiece(std::string_view text, Emit emit) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  for (const char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code != 0x7F) {
      emit(std::string_view(&byte, 1));
      continue;
    }
    const char escape[] = {'\\', 'x', kHexDigits[code >> 4U], kHexDigits[code & 0xFU]};
    emit(std::string_view(escape, sizeof escape));
  }
}

}  // namespace

void WriteNameForConsole(std::ostream& console, std::string_view name) {
  ForEachConsolePiece(name, [&console](std::string_view piece) {
    console.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
}

std::string ConsoleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  ForEachConsolePiece(text, [&shown](std::string_view piece) { shown += piece; });
  return shown;
}

}  // namespace gep::report
