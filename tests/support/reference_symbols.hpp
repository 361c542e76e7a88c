#pragma once

// Code-to-symbol conversion as first written: each code is searched for in the
// table in entry order. Tests hold the table lookups of src/genome to it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "genome/symbol_set.hpp"

namespace gep::reference {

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

}  // namespace gep::reference
