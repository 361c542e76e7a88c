#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gep::genome {

// Symbol codes paired with their characters: the functions get codes 1 to
// functionCount, the terminals the codes after them. The default is the
// program's own set: codes 1 to 4 for "*+-/", 5 for the terminal `a`.
struct SymbolSet {
  std::vector<std::int32_t> codes = {1, 2, 3, 4, 5};
  std::string symbols = "*+-/a";
  int functionCount = 4;
  int terminalCount = 1;

  int size() const { return static_cast<int>(codes.size()); }
};

// The functions in the order given, then the terminals, coded 1 to n.
SymbolSet MakeSymbolSet(std::string_view functions, std::string_view terminals);

// Writes the symbol of every code; a code with no entry leaves its symbol as it was.
void CodesToSymbols(std::span<const std::int32_t> codes, std::span<char> symbols,
                    const SymbolSet& symbolSet);

// Writes the code of every symbol; a symbol with no entry leaves its code as it was.
void SymbolsToCodes(std::span<const char> symbols, std::span<std::int32_t> codes,
                    const SymbolSet& symbolSet);

}  // namespace gep::genome
