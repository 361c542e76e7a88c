#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gep::genome {

// Symbol codes paired with their characters: the functions get codes 1 to
// functionCount, the terminals the codes after them, and with random
// constants the domain's indices 0, 1, ... (written as digits) the codes after
// those. The default is the
// program's own set: codes 1 to 4 for "*+-/", 5 for the terminal `a`.
struct SymbolSet {
  std::vector<std::int32_t> codes = {1, 2, 3, 4, 5};
  std::string symbols = "*+-/a";
  int functionCount = 4;
  int terminalCount = 1;
  int constantIndexCount = 0;  // the indices a gene's domain holds; 0 without constants

  int size() const { return static_cast<int>(codes.size()); }
};

// The symbol of the terminal that stands for a gene's random constant.
inline constexpr char kConstantSymbol = '?';

// The symbol of a domain position that holds constant index `index` (0 to 9).
constexpr char ConstantIndexSymbol(int index) { return static_cast<char>('0' + index); }

// The functions in the order given, then the terminals, coded 1 to n; then
// `constantIndexCount` domain indices, coded n + 1 onwards.
SymbolSet MakeSymbolSet(std::string_view functions, std::string_view terminals,
                        int constantIndexCount = 0);

// Writes the symbol of every code; a code with no entry leaves its symbol as it was.
void CodesToSymbols(std::span<const std::int32_t> codes, std::span<char> symbols,
                    const SymbolSet& symbolSet);

// Writes the code of every symbol; a symbol with no entry leaves its code as it was.
void SymbolsToCodes(std::span<const char> symbols, std::span<std::int32_t> codes,
                    const SymbolSet& symbolSet);

}  // namespace gep::genome
