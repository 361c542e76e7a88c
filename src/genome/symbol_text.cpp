/*
 * Converts between one-byte terminal symbols and their text, where bytes from 0x80 are written as
 * two-byte UTF-8 letters, and gives named columns their terminal symbols. AppendTwoByteSymbolText
 * encodes a symbol and DecodeFirst decodes one, which SymbolsOfText and SymbolTextLength walk
 * along the text. NameTerminals builds the terminals and names that TerminalNames::Of turns back
 * into a column's name or a symbol's text.
 */
#include "genome/symbol_text.hpp"

#include <algorithm>
#include <array>

namespace gep::genome {

namespace {

constexpr unsigned kFirstHighByte = 0x80;
constexpr unsigned kFirstLetter = 0x100;  // U+0100, the text of byte 0x80

bool IsOneLetterName(std::string_view name) {
  return name.size() == 1 && name[0] >= 'a' && name[0] <= 'z';
}

// The symbol at the start of `text` and the bytes its text takes; a length
// of 0 when the text there is not a symbol's.
struct DecodedSymbol {
  char symbol = 0;
  std::size_t length = 0;
};

// Needs non-empty text, and both callers check for that first. Example: 0xC4 0x81 gives letter (4
// << 6) | 1 = 0x101, so symbol 0x80 + 1 = 0x81; a lone 0xC4, or a lead byte of 0xC6, returns
// length 0.
DecodedSymbol DecodeFirst(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < kFirstHighByte) return {text[0], 1};
  // U+0100 to U+017F are written 0xC4 0x80 to 0xC5 0xBF.
  if ((lead != 0xC4 && lead != 0xC5) || text.size() < 2) return {};
  const auto continuation = static_cast<unsigned char>(text[1]);
  if ((continuation & 0xC0U) != 0x80U) return {};
  const unsigned letter = ((lead & 0x1FU) << 6U) | (continuation & 0x3FU);
  return {static_cast<char>(kFirstHighByte + (letter - kFirstLetter)), 2};
}

}  // namespace

void AppendTwoByteSymbolText(std::string& text, std::string_view symbols) {
  for (const char symbol : symbols) {
    const auto byte = static_cast<unsigned char>(symbol);
    if (byte < kFirstHighByte) {
      text += symbol;
      continue;
    }
    // Example: byte 0x81 is letter 0x101, written 0xC4 then 0x81; byte 0xFF is 0x17F, written 0xC5
    // 0xBF, the last letter that DecodeFirst reads back.
    const unsigned letter = kFirstLetter + (byte - kFirstHighByte);
    text += static_cast<char>(0xC0U | (letter >> 6U));
    text += static_cast<char>(0x80U | (letter & 0x3FU));
  }
}

std::string SymbolText(std::string_view symbols) {
  std::string text;
  // A lower bound, since each byte from 0x80 takes two.
  text.reserve(symbols.size());
  AppendSymbolText(text, symbols);
  return text;
}

std::optional<std::string> SymbolsOfText(std::string_view text) {
  std::string symbols;
  symbols.reserve(text.size());
  while (!text.empty()) {
    const DecodedSymbol decoded = DecodeFirst(text);
    if (decoded.length == 0) return std::nullopt;
    symbols += decoded.symbol;
    text.remove_prefix(decoded.length);
  }
  return symbols;
}

std::optional<std::size_t> SymbolTextLength(std::string_view text, std::size_t count) {
  std::size_t length = 0;
  for (std::size_t symbol = 0; symbol < count; ++symbol) {
    // The text ended before `count` symbols were read.
    if (length >= text.size()) return std::nullopt;
    const DecodedSymbol decoded = DecodeFirst(text.substr(length));
    if (decoded.length == 0) return std::nullopt;
    length += decoded.length;
  }
  return length;
}

bool IsIdentifier(std::string_view name) {
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  return !name.empty() && (isLetter(name[0]) || name[0] == '_') &&
         std::ranges::all_of(name, [&](char c) { return isLetter(c) || isDigit(c) || c == '_'; });
}

std::optional<NamedTerminals> NameTerminals(std::span<const std::string> names) {
  if (names.size() > static_cast<std::size_t>(kTerminalAlphabetSize)) return std::nullopt;
  std::array<bool, 256> held{};
  for (const std::string& name : names) {
    // One-letter names are marked over all names first, so a generated symbol skips a letter even
    // when its column comes later: names x1, a give terminals "ba".
    if (IsOneLetterName(name)) held[static_cast<unsigned char>(name[0])] = true;
  }
  NamedTerminals named;
  int next = 0;
  for (const std::string& name : names) {
    if (IsOneLetterName(name)) {
      named.terminals += name[0];
      continue;
    }
    while (held[static_cast<unsigned char>(TerminalAlphabetSymbol(next))]) ++next;
    named.terminals += TerminalAlphabetSymbol(next++);
  }
  if (!std::ranges::all_of(names, IsOneLetterName)) named.names.assign(names.begin(), names.end());
  return named;
}

std::string TerminalNames::Of(char symbol) const {
  const std::size_t terminal = terminals.find(symbol);
  // find gives npos for a symbol that is not among the terminals, and no size of names reaches
  // npos, so such a symbol falls back to its text; so does every symbol when names is empty.
  if (terminal < names.size()) return names[terminal];
  return SymbolText(std::string_view(&symbol, 1));
}

}  // namespace gep::genome
