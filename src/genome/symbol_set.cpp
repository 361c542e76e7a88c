#include "genome/symbol_set.hpp"

#include <cassert>
#include <cstddef>

namespace gep::genome {

bool SymbolSet::IsTerminalSymbol(char symbol) const {
  const auto first = static_cast<std::size_t>(functionCount);
  const auto last = first + static_cast<std::size_t>(terminalCount);
  for (std::size_t entry = first; entry < last; ++entry) {
    if (symbols[entry] == symbol) return true;
  }
  return false;
}

void CodesToSymbols(std::span<const std::int32_t> codes, std::span<char> symbols,
                    const SymbolSet& symbolSet) {
  assert(codes.size() == symbols.size());
  for (std::size_t position = 0; position < codes.size(); ++position) {
    for (std::size_t entry = 0; entry < symbolSet.codes.size(); ++entry) {
      if (symbolSet.codes[entry] == codes[position]) {
        symbols[position] = symbolSet.symbols[entry];
        break;
      }
    }
  }
}

void SymbolsToCodes(std::span<const char> symbols, std::span<std::int32_t> codes,
                    const SymbolSet& symbolSet) {
  assert(codes.size() == symbols.size());
  for (std::size_t position = 0; position < symbols.size(); ++position) {
    for (std::size_t entry = 0; entry < symbolSet.codes.size(); ++entry) {
      if (symbolSet.symbols[entry] == symbols[position]) {
        codes[position] = symbolSet.codes[entry];
        break;
      }
    }
  }
}

}  // namespace gep::genome
