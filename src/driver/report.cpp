#include "driver/report.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "genome/functions.hpp"

namespace gep::driver {

namespace {

constexpr int kHeaderDigits = 6;
constexpr int kListingDigits = 7;
constexpr std::size_t kMinimumExponentDigits = 3;
// A listing row of the program's own experiment is 39 symbols, "-[", the
// index, "] = " and at most 14 characters of fitness; the best-of-run line is
// 4 characters longer. Longer chromosomes make the line grow once.
constexpr std::size_t kLineCapacity = 128;
constexpr std::size_t kMinimumIndexWidth = 2;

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

void AppendInteger(std::string& line, int value) {
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  line.append(digits.data(), result.ptr);
}

std::size_t DigitCount(std::size_t value) {
  std::size_t count = 1;
  for (; value >= 10; value /= 10) ++count;
  return count;
}

// Any character that does not link genes is written as addition, the program's own link.
std::string_view LinkingFunctionName(char linkingFunction) {
  const std::string_view word = genome::LinkingWord(linkingFunction);
  return word.empty() ? genome::LinkingWord('+') : word;
}

void AppendChromosomeRow(std::string& line, std::span<const char> chromosome, int index,
                         std::size_t indexWidth, double fitness) {
  line.append(chromosome.data(), chromosome.size());
  // "-[", the index right-aligned in its field, "] = ".
  std::array<char, 40> middle{'-', '['};
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), index);
  const auto digitCount = static_cast<std::size_t>(result.ptr - digits.data());
  std::size_t length = 2;
  for (std::size_t pad = digitCount; pad < indexWidth; ++pad) middle[length++] = ' ';
  for (std::size_t i = 0; i < digitCount; ++i) middle[length++] = digits[i];
  for (const char c : std::string_view("] = ")) middle[length++] = c;
  line.append(middle.data(), length);
  AppendGeneral(line, fitness, kListingDigits);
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

void WriteNameForConsole(std::ostream& console, std::string_view name) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  for (const char byte : name) {
    const auto code = static_cast<unsigned char>(byte);
    if (code >= 0x20 && code != 0x7F) {
      console.put(byte);
      continue;
    }
    const char escape[] = {'\\', 'x', kHexDigits[code >> 4U], kHexDigits[code & 0xFU]};
    console.write(escape, sizeof escape);
  }
}

ReportWriter::ReportWriter(std::ostream& report, std::ostream& console, std::string_view reportName)
    : report_(report), console_(console), reportName_(reportName) {
  // Room for the longest line, so that writing the report needs no more memory.
  line_.reserve(kLineCapacity);
}

// A failed stream drops every write, so the Write functions skip formatting for it.
void ReportWriter::EndLine() {
  line_ += '\n';
  // A stream that never opened drops its lines silently; only a stream that
  // stops accepting them has lost part of the report.
  const bool writable = report_.good();
  if (writable) {
    // Straight to the stream's buffer and out, as a write and a flush of the
    // stream would do, without their guard objects on every line; a short
    // write or a failed flush marks the stream bad just the same.
    std::streambuf& buffer = *report_.rdbuf();
    const auto size = static_cast<std::streamsize>(line_.size());
    if (buffer.sputn(line_.data(), size) != size || buffer.pubsync() == -1) {
      report_.setstate(std::ios_base::badbit);
    }
  }
  if (writable && !report_.good() && !lostOutput_) {
    lostOutput_ = true;
    console_ << "Unable to write to ";
    WriteNameForConsole(console_, reportName_);
    console_ << ".\n";
  }
  line_.clear();
}

void ReportWriter::WriteReportHeader(const genome::CaseTable& cases,
                                     const genome::SymbolSet& symbolSet,
                                     const genome::RunParameters& params) {
  if (!report_.good()) return;
  const auto numberLine = [this](std::string_view label, int value) {
    line_ += label;
    AppendInteger(line_, value);
    EndLine();
  };
  const auto doubleLine = [this](std::string_view label, double value) {
    line_ += label;
    AppendGeneral(line_, value, kHeaderDigits);
    EndLine();
  };
  const auto lengthsLine = [this](std::string_view label, std::span<const int> lengths) {
    line_ += label;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      if (i > 0) line_ += ", ";
      AppendInteger(line_, lengths[i]);
    }
    EndLine();
  };

  line_ += "Fitness cases: ";
  EndLine();
  WriteCaseTable(cases);
  EndLine();
  line_ += "Function and terminal set: ";
  EndLine();
  for (const char symbol : symbolSet.symbols) {
    line_ += symbol;
    line_ += "  ";
  }
  EndLine();
  EndLine();
  numberLine("Population size: ", params.populationSize);
  numberLine("Number of generations: ", params.generationCount);
  numberLine("Head length: ", params.headLength);
  numberLine("Gene length: ", params.geneLength);
  numberLine("Number of genes: ", params.geneCount);
  line_ += "Linking function: ";
  line_ += LinkingFunctionName(params.linkingFunction);
  EndLine();
  numberLine("Chromosome length: ", params.chromosomeLength);
  EndLine();
  doubleLine("Mutation rate: ", params.mutationRate);
  doubleLine("One-point recombination rate: ", params.onePointRecombinationRate);
  doubleLine("Two-point recombination rate: ", params.twoPointRecombinationRate);
  doubleLine("Gene recombination rate: ", params.geneRecombinationRate);
  doubleLine("Gene transposition rate: ", params.geneTranspositionRate);
  doubleLine("IS transposition rate: ", params.isTranspositionRate);
  lengthsLine("Lengths of IS elements: ", params.isElementLengths);
  doubleLine("RIS transposition rate: ", params.risTranspositionRate);
  lengthsLine("Lengths of RIS elements: ", params.risElementLengths);
  EndLine();
  numberLine("Number of fitness cases: ", params.fitnessCaseCount);
  line_ += "Error type: absolute";
  EndLine();
  doubleLine("Selection range: ", params.selectionRange);
  doubleLine("Precision: ", params.precision);
  doubleLine("Maximum fitness: ", params.maxFitness);
  EndLine();
}

// Line 2 names every terminal and the target as a function of them; each
// case line gives every terminal's value, then the target.
void ReportWriter::WriteCaseTable(const genome::CaseTable& cases) {
  for (const char terminal : cases.terminals) {
    line_ += "terminal ";
    line_ += terminal;
    line_ += "     ";
  }
  line_ += "f(";
  for (std::size_t t = 0; t < cases.terminals.size(); ++t) {
    if (t > 0) line_ += ',';
    line_ += cases.terminals[t];
  }
  line_ += ')';
  EndLine();
  std::string value;
  for (int k = 0; k < cases.caseCount(); ++k) {
    for (int t = 0; t < cases.terminalCount(); ++t) {
      value.clear();
      AppendGeneral(value, cases.Input(t, k), kHeaderDigits);
      AppendPadded(line_, value, 7);
      line_ += '\t';
    }
    line_ += "  ";
    AppendGeneral(line_, cases.targets[static_cast<std::size_t>(k)], kHeaderDigits);
    EndLine();
  }
}

void ReportWriter::WriteGenerationListing(int generation, std::span<const char> symbols,
                                          std::span<const double> fitnesses) {
  if (!report_.good()) return;
  line_ += "Generation N: ";
  AppendInteger(line_, generation);
  EndLine();
  if (fitnesses.empty()) {
    EndLine();
    return;
  }
  const std::size_t rowLength = symbols.size() / fitnesses.size();
  const std::size_t indexWidth = std::max(kMinimumIndexWidth, DigitCount(fitnesses.size() - 1));
  for (std::size_t chromosome = 0; chromosome < fitnesses.size(); ++chromosome) {
    AppendChromosomeRow(line_, symbols.subspan(chromosome * rowLength, rowLength),
                        static_cast<int>(chromosome), indexWidth, fitnesses[chromosome]);
    EndLine();
  }
  EndLine();
}

void ReportWriter::WriteBestOfRun(int bestIndex, std::span<const char> chromosome, int geneLength,
                                  double fitness) {
  if (!report_.good()) return;
  line_ += "Best of run: ";
  EndLine();
  const auto length = static_cast<std::size_t>(geneLength);
  for (std::size_t start = 0; start < chromosome.size(); start += length) {
    if (start > 0) line_ += "  ";
    line_.append(chromosome.data() + start, std::min(length, chromosome.size() - start));
  }
  line_ += "-[";
  AppendInteger(line_, bestIndex);
  line_ += "] = ";
  AppendGeneral(line_, fitness, kListingDigits);
  EndLine();
}

void ReportWriter::WriteExtinctionLine() {
  if (!report_.good()) return;
  // Latin-1 bytes, split so that "da" is not read as part of the escape.
  line_ +=
      "Popula\xE7\xE3o exclu\xED"
      "da!";
  EndLine();
  EndLine();
}

}  // namespace gep::driver
