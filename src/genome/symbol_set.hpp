#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace gep::genome {

// Symbol codes paired with their characters: codes 1 to 4 are the functions,
// 5 the terminal `a`.
struct SymbolSet {
  std::array<std::int32_t, 5> codes = {1, 2, 3, 4, 5};
  std::string_view symbols = "*+-/a";
  int functionCount = 4;
  int terminalCount = 1;

  int size() const { return static_cast<int>(codes.size()); }
  // True for the terminal entries, which follow the function entries.
  bool IsTerminalSymbol(char symbol) const;
};

inline constexpr SymbolSet kSymbolSet{};
inline constexpr std::int32_t kTerminalCode = 5;

// Writes the symbol of every code; a code with no entry leaves its symbol as it was.
void CodesToSymbols(std::span<const std::int32_t> codes, std::span<char> symbols,
                    const SymbolSet& symbolSet);

// Writes the code of every symbol; a symbol with no entry leaves its code as it was.
void SymbolsToCodes(std::span<const char> symbols, std::span<std::int32_t> codes,
                    const SymbolSet& symbolSet);

}  // namespace gep::genome
