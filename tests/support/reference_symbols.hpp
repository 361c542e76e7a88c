#pragma once

// Code-to-symbol and symbol-to-code conversions as first written: each code or
// symbol is searched for in the table in entry order. Tests hold the table
// lookups of src/genome to them.

#include <cstddef>
#include <cstdint>
#include <span>

#include "genome/symbol_set.hpp"

namespace gep::test_support::reference {

inline void CodesToSymbols(std::span<const std::int32_t> codes, std::span<char> symbols,
                           const genome::SymbolSet& symbolSet) {
  for (std::size_t position = 0; position < codes.size(); ++position) {
    for (std::size_t entry = 0; entry < symbolSet.codes.size(); ++entry) {
      if (symbolSet.codes[entry] == codes[position]) {
        symbols[position] = symbolSet.symbols[entry];
        break;
      }
    }
  }
}

inline void SymbolsToCodes(std::span<const char> symbols, std::span<std::int32_t> codes,
                           const genome::SymbolSet& symbolSet) {
  for (std::size_t position = 0; position < symbols.size(); ++position) {
    for (std::size_t entry = 0; entry < symbolSet.codes.size(); ++entry) {
      if (symbolSet.symbols[entry] == symbols[position]) {
        codes[position] = symbolSet.codes[entry];
        break;
      }
    }
  }
}

}  // namespace gep::test_support::reference
