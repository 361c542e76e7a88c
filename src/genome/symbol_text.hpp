#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gep::genome {

// Terminal symbols are single bytes: 'a' to 'z', then 0x80 to 0xFF. Text
// (reports, result files, decode, messages) writes a byte from 0x80 as the
// letter U+0100 + (byte - 0x80) in UTF-8; every other symbol is its own byte.
inline constexpr int kTerminalAlphabetSize = 26 + 128;

// The symbol of the terminal alphabet at `index`, from 0 to kTerminalAlphabetSize - 1.
constexpr char TerminalAlphabetSymbol(int index) {
  return index < 26 ? static_cast<char>('a' + index) : static_cast<char>(0x80 + (index - 26));
}

// True for the symbols of the terminal alphabet.
constexpr bool IsTerminalAlphabetSymbol(char symbol) {
  return (symbol >= 'a' && symbol <= 'z') || static_cast<unsigned char>(symbol) >= 0x80;
}

// True when a symbol of `symbols` is written as two bytes; eight symbols at a
// time, since a report lists every chromosome of every generation.
inline bool HasHighByte(std::string_view symbols) {
  std::uint64_t seen = 0;
  std::size_t index = 0;
  for (; index + 8 <= symbols.size(); index += 8) {
    std::uint64_t word;
    std::memcpy(&word, symbols.data() + index, sizeof word);
    seen |= word;
  }
  for (; index < symbols.size(); ++index) seen |= static_cast<unsigned char>(symbols[index]);
  return (seen & 0x8080808080808080ULL) != 0;
}

// Appends the text of symbols some of which are written as two bytes.
void AppendTwoByteSymbolText(std::string& text, std::string_view symbols);

// Appends the text of `symbols`: symbols of letters alone are copied whole.
inline void AppendSymbolText(std::string& text, std::string_view symbols) {
  if (HasHighByte(symbols)) {
    AppendTwoByteSymbolText(text, symbols);
  } else {
    text.append(symbols);
  }
}

// The text of `symbols`: the same bytes when none is from 0x80.
std::string SymbolText(std::string_view symbols);

// The symbols that `text` writes; nothing when a byte from 0x80 does not
// begin the UTF-8 form of a letter from U+0100 to U+017F.
std::optional<std::string> SymbolsOfText(std::string_view text);

// The bytes that the text of the first `count` symbols of `text` takes;
// nothing when `text` has fewer symbols or they are not symbol text.
std::optional<std::size_t> SymbolTextLength(std::string_view text, std::size_t count);

// True for a name a column may have, function names aside: a letter or _,
// then letters, digits or _.
bool IsIdentifier(std::string_view name);

// The terminals of named columns and their names, in column order: a
// one-letter lowercase name keeps its letter; each other name takes the next
// symbol of the terminal alphabet that no one-letter name holds. The names
// come back empty when every terminal is named by its own letter. Nothing
// when there are more names than the alphabet has symbols.
struct NamedTerminals {
  std::string terminals;
  std::vector<std::string> names;
};
std::optional<NamedTerminals> NameTerminals(std::span<const std::string> names);

// How a formula writes terminals: a column's name, or the symbol's text when
// the columns have no names.
struct TerminalNames {
  std::string_view terminals;
  std::span<const std::string> names;

  std::string Of(char symbol) const;
};

}  // namespace gep::genome
