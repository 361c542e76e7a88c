/*
 * Checks the conversion between symbol strings and display text: bytes below 128 stay unchanged,
 * while each higher byte becomes a two-byte UTF-8 letter. Text that converts back to no symbol is
 * refused with nullopt. Other tests name data columns as terminal letters and look terminals up by
 * name.
 */
#include "genome/symbol_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gep::genome {
namespace {

std::string EveryByte() {
  std::string bytes;
  // Index i holds byte value i, so the first 128 entries are the ASCII bytes.
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

TEST(SymbolTextTest, EveryByteRoundTripsAndOnlyTheHighBytesChange) {
  const std::string symbols = EveryByte();
  const std::string text = SymbolText(symbols);
  EXPECT_EQ(text.substr(0, 128), symbols.substr(0, 128));
  // 128 unchanged bytes plus two bytes for each of the 128 high bytes gives 384.
  EXPECT_EQ(text.size(), 128U + 2 * 128U);
  EXPECT_EQ(SymbolsOfText(text), symbols);
  EXPECT_EQ(SymbolTextLength(text, 256), text.size());
  // The first and last letters of the block: U+0100 and U+017F.
  EXPECT_EQ(SymbolText("\x80"), "\xC4\x80");
  EXPECT_EQ(SymbolText("\xFF"), "\xC5\xBF");
  EXPECT_EQ(SymbolText("*+-/abc"), "*+-/abc");
}

TEST(SymbolTextTest, TextThatIsNoSymbolsIsRefused) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case kCases[] = {
      {"a lone continuation byte", "a\x80"},
      {"a lead byte at the end", "ab\xC4"},
      {"a lead byte before an ASCII byte",
       "\xC4"
       "a"},
      {"U+00E9, below the block", "\xC3\xA9"},
      {"U+0180, above the block", "\xC6\x80"},
      {"a three-byte letter", "\xE2\x82\xAC"},
      {"a raw Latin-1 byte", "\xE9"},
  };
  // Both the full conversion and the length query must refuse each case.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SymbolsOfText(c.text), std::nullopt);
    EXPECT_EQ(SymbolTextLength(c.text, c.text.size()), std::nullopt);
  }
}

TEST(SymbolTextTest, TextLengthCountsBytesOfTheFirstSymbols) {
  const std::string text =
      "a\xC4\x80"
      "b\xC5\xBF-[ 0] = 1";
  EXPECT_EQ(SymbolTextLength(text, 0), 0U);
  // `a` takes one byte and the next symbol two, so two symbols take 3 bytes; `b` and another
  // two-byte letter bring four symbols to 6.
  EXPECT_EQ(SymbolTextLength(text, 2), 3U);
  EXPECT_EQ(SymbolTextLength(text, 4), 6U);
  // Asking for more symbols than the text holds gives nullopt, not a shorter count.
  EXPECT_EQ(SymbolTextLength("ab", 3), std::nullopt);
}

TEST(SymbolTextTest, NamedColumnsTakeTheAlphabetInColumnOrderAroundOneLetterNames) {
  struct Case {
    std::vector<std::string> names;
    std::string terminals;
    bool named;
  };
  const Case kCases[] = {
      {{"a"}, "a", false},
      {{"x", "y"}, "xy", false},
      {{"temperature", "pressure"}, "ab", true},
      // One-letter names keep their letter; the others skip it.
      {{"x", "temperature", "a", "b_2"}, "xbac", true},
      {{"Q"}, "a", true},
  };
  // In the mixed case, x and a keep their letters, temperature takes the first free letter b, and
  // b_2 takes c; names stays empty only when every column is named by its own letter.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.terminals);
    const std::optional<NamedTerminals> named = NameTerminals(c.names);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->terminals, c.terminals);
    EXPECT_EQ(named->names, c.named ? c.names : std::vector<std::string>{});
  }
}

TEST(SymbolTextTest, TheWholeAlphabetNamesAtMost154Columns) {
  std::vector<std::string> names;
  // 26 lowercase letters plus the 128 high bytes make the 154 terminals; one more column cannot be
  // named.
  for (int column = 0; column < kTerminalAlphabetSize; ++column) {
    names.push_back("c" + std::to_string(column));
  }
  const std::optional<NamedTerminals> named = NameTerminals(names);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->terminals.substr(0, 26), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(named->terminals[26], '\x80');
  EXPECT_EQ(named->terminals.back(), '\xFF');
  names.push_back("one_more");
  EXPECT_EQ(NameTerminals(names), std::nullopt);
}

TEST(SymbolTextTest, FormulasNameTerminalsByColumnOrBySymbolText) {
  const std::vector<std::string> names = {"temperature", "pressure"};
  const TerminalNames named{"ab", names};
  // With names given, a terminal's name is the column at its position in the terminals string.
  EXPECT_EQ(named.Of('b'), "pressure");
  const TerminalNames unnamed{"a\x80", {}};
  EXPECT_EQ(unnamed.Of('a'), "a");
  // Without names, the symbol's own text is used, high bytes converted as SymbolText does.
  EXPECT_EQ(unnamed.Of('\x80'), "\xC4\x80");
}

}  // namespace
}  // namespace gep::genome
