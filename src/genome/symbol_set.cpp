#include "genome/symbol_set.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

namespace gep::genome {

namespace {

constexpr int kNoEntry = -1;
// Codes below this are looked up in a table; larger ones are searched for.
constexpr std::int32_t kTableCodes = 16;

// Entry of every small code, built from the last entry to the first so that
// the first equal entry wins, as the search in table order would find it.
std::array<int, kTableCodes> EntriesOfSmallCodes(const SymbolSet& symbolSet) {
  std::array<int, kTableCodes> entries{};
  entries.fill(kNoEntry);
  for (std::size_t entry = symbolSet.codes.size(); entry-- > 0;) {
    const std::int32_t code = symbolSet.codes[entry];
    if (code >= 0 && code < kTableCodes)
      entries[static_cast<std::size_t>(code)] = static_cast<int>(entry);
  }
  return entries;
}

int EntryOfCode(std::int32_t code, const SymbolSet& symbolSet,
                const std::array<int, kTableCodes>& smallCodes) {
  if (code >= 0 && code < kTableCodes) return smallCodes[static_cast<std::size_t>(code)];
  for (std::size_t entry = 0; entry < symbolSet.codes.size(); ++entry) {
    if (symbolSet.codes[entry] == code) return static_cast<int>(entry);
  }
  return kNoEntry;
}

// True when every code lies in the table and has an entry there. The range is
// found first, in a loop without branches, and only its codes are checked.
bool AllCodesHaveEntries(std::span<const std::int32_t> codes,
                         const std::array<bool, kTableCodes>& hasEntry) {
  if (codes.empty()) return true;
  std::int32_t lowest = codes[0];
  std::int32_t highest = codes[0];
  for (const std::int32_t code : codes) {
    lowest = std::min(lowest, code);
    highest = std::max(highest, code);
  }
  if (lowest < 0 || highest >= kTableCodes) return false;
  for (std::int32_t code = lowest; code <= highest; ++code) {
    if (!hasEntry[static_cast<std::size_t>(code)]) return false;
  }
  return true;
}

}  // namespace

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
  const auto smallCodes = EntriesOfSmallCodes(symbolSet);
  // The symbol of every small code, looked up once for the whole population.
  std::array<char, kTableCodes> symbolOfSmallCode{};
  std::array<bool, kTableCodes> hasEntry{};
  for (std::size_t code = 0; code < kTableCodes; ++code) {
    const int entry = smallCodes[code];
    hasEntry[code] = entry != kNoEntry;
    if (hasEntry[code])
      symbolOfSmallCode[code] = symbolSet.symbols[static_cast<std::size_t>(entry)];
  }
  if (AllCodesHaveEntries(codes, hasEntry)) {
    // The usual case, a population of valid codes: a plain lookup per position.
    for (std::size_t position = 0; position < codes.size(); ++position) {
      symbols[position] = symbolOfSmallCode[static_cast<std::size_t>(codes[position])];
    }
    return;
  }
  for (std::size_t position = 0; position < codes.size(); ++position) {
    const auto code = static_cast<std::uint32_t>(codes[position]);
    if (code < static_cast<std::uint32_t>(kTableCodes)) {
      if (hasEntry[code]) symbols[position] = symbolOfSmallCode[code];
      continue;
    }
    const int entry = EntryOfCode(codes[position], symbolSet, smallCodes);
    if (entry != kNoEntry) symbols[position] = symbolSet.symbols[static_cast<std::size_t>(entry)];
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
