#include "genome/symbol_set.hpp"

#include <array>
#include <cassert>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gep::genome {

namespace {

constexpr int kNoEntry = -1;
// Codes below this are looked up in a table; larger ones are searched for.
// Sets of up to 15 symbols fit; the table is set up at every conversion, so a
// larger one would cost the common small sets more than it saves the rare
// large ones.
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

struct SmallCodeTable {
  std::array<char, kTableCodes> symbolOf{};
  std::array<bool, kTableCodes> hasEntry{};
};

// Converts whole blocks of 16 codes at once and returns how many codes it has
// gone through; the rest is left to the caller. The codes are narrowed to
// bytes with saturation and compared with every small code that has an entry;
// a block in which some code matched none (a large code, say) is handed to
// `convertOne` position by position. Saturation turns every negative code into
// 0 and every code above 255 into 255, so blocks are only used when code 0 has
// no entry (255 never has one).
template <typename ConvertOne>
std::size_t ConvertBlocks(std::span<const std::int32_t> codes, std::span<char> symbols,
                          const SmallCodeTable& table, ConvertOne convertOne) {
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 16;
  if (table.hasEntry[0]) return 0;
  // Plain arrays: a vector type loses its alignment attribute as a template argument.
  __m128i codeBytes[kTableCodes];
  __m128i symbolBytes[kTableCodes];
  std::size_t entryCount = 0;
  for (std::size_t code = 0; code < kTableCodes; ++code) {
    if (!table.hasEntry[code]) continue;
    codeBytes[entryCount] = _mm_set1_epi8(static_cast<char>(code));
    symbolBytes[entryCount] = _mm_set1_epi8(table.symbolOf[code]);
    ++entryCount;
  }
  std::size_t position = 0;
  for (; position + kBlock <= codes.size(); position += kBlock) {
    const std::int32_t* const block = codes.data() + position;
    const __m128i narrowed = _mm_packus_epi16(
        _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 4))),
        _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 12))));
    __m128i blockSymbols = _mm_setzero_si128();
    __m128i matched = _mm_setzero_si128();
    for (std::size_t entry = 0; entry < entryCount; ++entry) {
      const __m128i match = _mm_cmpeq_epi8(narrowed, codeBytes[entry]);
      blockSymbols = _mm_or_si128(blockSymbols, _mm_and_si128(match, symbolBytes[entry]));
      matched = _mm_or_si128(matched, match);
    }
    if (_mm_movemask_epi8(matched) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(symbols.data() + position), blockSymbols);
    } else {
      for (std::size_t offset = 0; offset < kBlock; ++offset) convertOne(position + offset);
    }
  }
  return position;
#else
  (void)codes;
  (void)symbols;
  (void)table;
  (void)convertOne;
  return 0;
#endif
}

}  // namespace

SymbolSet MakeSymbolSet(std::string_view functions, std::string_view terminals,
                        int constantIndexCount) {
  SymbolSet symbolSet;
  symbolSet.symbols = std::string(functions) + std::string(terminals);
  for (int index = 0; index < constantIndexCount; ++index) {
    symbolSet.symbols += ConstantIndexSymbol(index);
  }
  symbolSet.functionCount = static_cast<int>(functions.size());
  symbolSet.terminalCount = static_cast<int>(terminals.size());
  symbolSet.constantIndexCount = constantIndexCount;
  symbolSet.codes.resize(symbolSet.symbols.size());
  for (std::size_t entry = 0; entry < symbolSet.codes.size(); ++entry)
    symbolSet.codes[entry] = static_cast<std::int32_t>(entry + 1);
  return symbolSet;
}

void CodesToSymbols(std::span<const std::int32_t> codes, std::span<char> symbols,
                    const SymbolSet& symbolSet) {
  assert(codes.size() == symbols.size());
  const auto smallCodes = EntriesOfSmallCodes(symbolSet);
  // The symbol of every small code, looked up once for the whole population.
  SmallCodeTable table;
  for (std::size_t code = 0; code < kTableCodes; ++code) {
    const int entry = smallCodes[code];
    table.hasEntry[code] = entry != kNoEntry;
    if (table.hasEntry[code])
      table.symbolOf[code] = symbolSet.symbols[static_cast<std::size_t>(entry)];
  }
  const auto convertOne = [&](std::size_t position) {
    const auto code = static_cast<std::uint32_t>(codes[position]);
    if (code < static_cast<std::uint32_t>(kTableCodes)) {
      if (table.hasEntry[code]) symbols[position] = table.symbolOf[code];
      return;
    }
    const int entry = EntryOfCode(codes[position], symbolSet, smallCodes);
    if (entry != kNoEntry) symbols[position] = symbolSet.symbols[static_cast<std::size_t>(entry)];
  };
  const std::size_t converted = ConvertBlocks(codes, symbols, table, convertOne);
  for (std::size_t position = converted; position < codes.size(); ++position) convertOne(position);
}

void SymbolsToCodes(std::span<const char> symbols, std::span<std::int32_t> codes,
                    const SymbolSet& symbolSet) {
  assert(codes.size() == symbols.size());
  assert(symbolSet.codes.size() < 0xFFFF);
  // The entry of every byte, looked up rather than searched for at each
  // symbol: 0 for none, the entry's index + 1 otherwise. Filled from the last
  // entry, so that of repeated symbols the first entry is the one kept.
  std::array<std::uint16_t, 256> entryOf{};
  for (std::size_t entry = symbolSet.codes.size(); entry-- > 0;) {
    entryOf[static_cast<unsigned char>(symbolSet.symbols[entry])] =
        static_cast<std::uint16_t>(entry + 1);
  }
  for (std::size_t position = 0; position < symbols.size(); ++position) {
    const std::size_t entry = entryOf[static_cast<unsigned char>(symbols[position])];
    if (entry != 0) codes[position] = symbolSet.codes[entry - 1];
  }
}

}  // namespace gep::genome
