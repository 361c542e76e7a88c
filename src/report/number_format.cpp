/*
 * Formats numbers that the inline fast path does not handle, pads text to a width, and writes
 * integers. Each function formats into a stack buffer with std::to_chars and appends the result to
 * the caller's string.
 */
#include "report/number_format.hpp"

#include <cassert>
#include <charconv>

namespace gep::report {

namespace {

constexpr std::size_t kMinimumExponentDigits = 3;

}  // namespace

void detail::AppendGeneralAnyValue(std::string& text, double value, int digits) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, digits);
  assert(result.ec == std::errc{});
  const std::string_view formatted(buffer.data(),
                                   static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t exponent = formatted.find('e');
  // Without an 'e', the fixed form is appended unchanged.
  if (exponent == std::string_view::npos) {
    text += formatted;
    return;
  }
  // "e", the sign, then the digits, widened with leading zeros to three.
  const std::string_view exponentDigits = formatted.substr(exponent + 2);
  // For "5e-05", this appends "5e-", and the digits "05" are then widened to "005", giving
  // "5e-005".
  text += formatted.substr(0, exponent + 2);
  if (exponentDigits.size() < kMinimumExponentDigits) {
    text.append(kMinimumExponentDigits - exponentDigits.size(), '0');
  }
  text += exponentDigits;
}

void AppendPadded(std::string& line, std::string_view text, std::size_t width) {
  // Text as wide as the field or wider is appended whole, with no padding.
  if (text.size() < width) line.append(width - text.size(), ' ');
  line += text;
}

void AppendInteger(std::string& line, int value) {
  // Sixteen characters hold any int's sign and digits.
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  line.append(digits.data(), result.ptr);
}

}  // namespace gep::report
