#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How the report writes numbers. The common case of AppendGeneral is inline:
// a run prints every fitness through it, and a call to another translation
// unit per number costs a run measurably.
namespace gep::report {

namespace detail {

// Any value, through the library's exact shortest-of-precision conversion; the
// exponent form is widened to at least three exponent digits.
void AppendGeneralAnyValue(std::string& text, double value, int digits);

__extension__ typedef unsigned __int128 WideUnsigned;

inline constexpr int kMaxFixedDigits = 9;
inline constexpr int kLowestFixedExponent = -4;
inline constexpr std::array<std::uint64_t, 14> kPowersOfTen = {
    1,        10,        100,        1000,        10000,        100000,        1000000,
    10000000, 100000000, 1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000};
// The smallest doubles at or above 10^-4 ... 10^9. Each negative power rounds
// up to its double, so `value >= bound` tells exactly whether value >= 10^X.
inline constexpr std::array<double, 14> kDecadeBounds = {1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2,
                                                         1e3,  1e4,  1e5,  1e6,  1e7, 1e8, 1e9};

// The values the report prints nearly always (every fitness, every fitness
// case) take the plain decimal form: 10^-4 <= |value| < 10^digits. For them the
// rounding to `digits` significant digits is done exactly in integers, which is
// the same round-half-to-even on the exact binary value that the library does,
// at a small part of its cost. Returns false, appending nothing, for any other
// value.
inline bool AppendGeneralFixed(std::string& text, double value, int digits) {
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

}  // namespace detail

// Appends `value` in the general format with `digits` significant digits, as
// the report has always printed doubles: a signed exponent of at least three
// digits when the exponent form is used (5e-005, 1e+010).
inline void AppendGeneral(std::string& text, double value, int digits) {
  if (detail::AppendGeneralFixed(text, value, digits)) return;
  detail::AppendGeneralAnyValue(text, value, digits);
}

// Appends `text` right-aligned in a field of `width` characters.
void AppendPadded(std::string& line, std::string_view text, std::size_t width);

void AppendInteger(std::string& line, int value);

}  // namespace gep::report
