#pragma once

// The general number format as first written, through the library's exact
// conversion for every value: tests hold the report's integer fast path to it,
// byte for byte.

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace gep::test_support::reference {

inline void AppendGeneral(std::string& text, double value, int digits) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, digits);
  assert(result.ec == std::errc{});
  const std::string_view formatted(buffer.data(),
                                   static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t exponent = formatted.find('e');
  if (exponent == std::string_view::npos) {
    text += formatted;
    return;
  }
  const std::string_view exponentDigits = formatted.substr(exponent + 2);
  text += formatted.substr(0, exponent + 2);
  if (exponentDigits.size() < 3) text.append(3 - exponentDigits.size(), '0');
  text += exponentDigits;
}

}  // namespace gep::test_support::reference
