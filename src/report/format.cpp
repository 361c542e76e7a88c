#include "report/format.hpp"

#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "genome/functions.hpp"

namespace gep::report {

namespace {

constexpr std::size_t kMinimumExponentDigits = 3;

// Any value, through the library's exact shortest-of-precision conversion; the
// exponent form is widened to at least three exponent digits.
void AppendGeneralAnyValue(std::string& text, double value, int digits) {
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
  // "e", the sign, then the digits, widened with leading zeros to three.
  const std::string_view exponentDigits = formatted.substr(exponent + 2);
  text += formatted.substr(0, exponent + 2);
  if (exponentDigits.size() < kMinimumExponentDigits) {
    text.append(kMinimumExponentDigits - exponentDigits.size(), '0');
  }
  text += exponentDigits;
}

__extension__ typedef unsigned __int128 WideUnsigned;

constexpr int kMaxFixedDigits = 9;
constexpr int kLowestFixedExponent = -4;
constexpr std::array<std::uint64_t, 14> kPowersOfTen = {
    1,        10,        100,        1000,        10000,        100000,        1000000,
    10000000, 100000000, 1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000};
// The smallest doubles at or above 10^-4 ... 10^9. Each negative power rounds
// up to its double, so `value >= bound` tells exactly whether value >= 10^X.
constexpr std::array<double, 14> kDecadeBounds = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2,
                                                  1e3,  1e4,  1e5,  1e6,  1e7, 1e8, 1e9};

// The values the report prints nearly always (every fitness, every fitness
// case) take the plain decimal form: 10^-4 <= |value| < 10^digits. For them the
// rounding to `digits` significant digits is done exactly in integers, which is
// the same round-half-to-even on the exact binary value that the library does,
// at a small part of its cost. Returns false, appending nothing, for any other
// value.
bool AppendGeneralFixed(std::string& text, double value, int digits) {
  if (digits < 1 || digits > kMaxFixedDigits) return false;
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    text += negative ? "-0" : "0";
    return true;
  }
  if (!(magnitude >= kDecadeBounds[0] &&
        magnitude < kDecadeBounds[static_cast<std::size_t>(digits - kLowestFixedExponent)])) {
    return false;
  }
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biasedExponent = static_cast<int>(bits >> 52U);
  // The decimal exponent before rounding, 10^exponent <= magnitude: the
  // binary exponent times log10(2) gives it or one less.
  int exponent = ((biasedExponent - 1023) * 1233) >> 12;
  if (magnitude >= kDecadeBounds[static_cast<std::size_t>(exponent - kLowestFixedExponent + 1)])
    ++exponent;
  // magnitude = mantissa * 2^-shift exactly; it lies between 2^-14 and 2^30,
  // so shift lies between 22 and 67 and the scaled mantissa fits 128 bits.
  const std::uint64_t mantissa =
      (bits & ((std::uint64_t{1} << 52U) - 1U)) | (std::uint64_t{1} << 52U);
  const int shift = 1075 - biasedExponent;
  const auto scale = static_cast<std::size_t>(digits - 1 - exponent);
  const WideUnsigned scaled = WideUnsigned{mantissa} * kPowersOfTen[scale];
  auto rounded = static_cast<std::uint64_t>(scaled >> static_cast<unsigned>(shift));
  const WideUnsigned remainder = scaled - (WideUnsigned{rounded} << static_cast<unsigned>(shift));
  const WideUnsigned half = WideUnsigned{1} << static_cast<unsigned>(shift - 1);
  if (remainder > half || (remainder == half && (rounded & 1U) != 0)) ++rounded;
  const auto digitCount = static_cast<std::size_t>(digits);
  if (rounded == kPowersOfTen[digitCount]) {
    // Rounding carried into a new decade: 9.9999996 becomes 10.00000.
    rounded = kPowersOfTen[digitCount - 1];
    ++exponent;
    if (exponent >= digits) return false;
  }
  std::array<char, kMaxFixedDigits> digitText{};
  for (std::size_t i = digitCount; i-- > 0;) {
    digitText[i] = static_cast<char>('0' + rounded % 10U);
    rounded /= 10U;
  }
  // Trailing zeros after the point are dropped, and the point with them.
  const std::size_t integerDigits = exponent >= 0 ? static_cast<std::size_t>(exponent) + 1 : 0;
  std::size_t kept = digitCount;
  while (kept > integerDigits && digitText[kept - 1] == '0') --kept;
  // Put together here and appended once: at most a sign, "0.", three zeros
  // and nine digits.
  std::array<char, 16> formatted{};
  std::size_t length = 0;
  if (negative) formatted[length++] = '-';
  std::size_t digit = 0;
  if (exponent < 0) {
    formatted[length++] = '0';
    formatted[length++] = '.';
    for (int zero = exponent + 1; zero < 0; ++zero) formatted[length++] = '0';
  } else {
    for (; digit < integerDigits; ++digit) formatted[length++] = digitText[digit];
    if (kept > integerDigits) formatted[length++] = '.';
  }
  for (; digit < kept; ++digit) formatted[length++] = digitText[digit];
  text.append(formatted.data(), length);
  return true;
}

}  // namespace

void AppendGeneral(std::string& text, double value, int digits) {
  if (AppendGeneralFixed(text, value, digits)) return;
  AppendGeneralAnyValue(text, value, digits);
}

void AppendPadded(std::string& line, std::string_view text, std::size_t width) {
  if (text.size() < width) line.append(width - text.size(), ' ');
  line += text;
}

void AppendInteger(std::string& line, int value) {
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  line.append(digits.data(), result.ptr);
}

void AppendLengths(std::string& line, const std::vector<int>& lengths) {
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (i > 0) line += kLengthSeparator;
    AppendInteger(line, lengths[i]);
  }
}

std::string_view LinkingFunctionName(char linkingFunction) {
  const std::string_view word = genome::LinkingWord(linkingFunction);
  return word.empty() ? genome::LinkingWord('+') : word;
}

}  // namespace gep::report
