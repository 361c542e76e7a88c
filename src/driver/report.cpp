#include "driver/report.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <cstddef>

namespace gep::driver {

namespace {

constexpr int kHeaderDigits = 6;
constexpr int kListingDigits = 7;
constexpr std::size_t kMinimumExponentDigits = 3;
// A listing row is 39 symbols, "-[", the index, "] = " and at most 14
// characters of fitness; the best-of-run line is 4 characters longer.
constexpr std::size_t kLineCapacity = 128;

void AppendInteger(std::string& line, int value) {
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  line.append(digits.data(), result.ptr);
}

void AppendChromosomeRow(std::string& line, std::span<const char> chromosome, int index,
                         double fitness) {
  line.append(chromosome.data(), chromosome.size());
  line += "-[";
  std::string indexText;
  AppendInteger(indexText, index);
  AppendPadded(line, indexText, 2);
  line += "] = ";
  AppendGeneral(line, fitness, kListingDigits);
}

}  // namespace

void AppendGeneral(std::string& text, double value, int digits) {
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

ReportWriter::ReportWriter(std::ostream& report, std::ostream& console,
                           std::string_view reportName)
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
  report_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  report_.flush();
  if (writable && !report_.good() && !lostOutput_) {
    lostOutput_ = true;
    console_ << "Unable to write to ";
    WriteNameForConsole(console_, reportName_);
    console_ << ".\n";
  }
  line_.clear();
}

void ReportWriter::WriteReportHeader(const genome::FitnessCases& fitnessCases,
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
  line_ += "terminal a     f(a)";
  EndLine();
  for (const genome::FitnessCase& fitnessCase : fitnessCases) {
    std::string a;
    AppendGeneral(a, fitnessCase.a, kHeaderDigits);
    AppendPadded(line_, a, 7);
    line_ += "\t  ";
    AppendGeneral(line_, fitnessCase.target, kHeaderDigits);
    EndLine();
  }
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
  line_ += "Linking function: addition";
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

void ReportWriter::WriteGenerationListing(int generation, std::span<const char> symbols,
                                          std::span<const double> fitnesses) {
  if (!report_.good()) return;
  line_ += "Generation N: ";
  AppendInteger(line_, generation);
  EndLine();
  const auto rowLength = static_cast<std::size_t>(genome::kChromosomeLength);
  for (std::size_t chromosome = 0; chromosome < fitnesses.size(); ++chromosome) {
    AppendChromosomeRow(line_, symbols.subspan(chromosome * rowLength, rowLength),
                        static_cast<int>(chromosome), fitnesses[chromosome]);
    EndLine();
  }
  EndLine();
}

void ReportWriter::WriteBestOfRun(int bestIndex, std::span<const char> chromosome, double fitness) {
  if (!report_.good()) return;
  line_ += "Best of run: ";
  EndLine();
  const auto geneLength = static_cast<std::size_t>(genome::kGeneLength);
  for (std::size_t gene = 0; gene < genome::kGeneCount; ++gene) {
    if (gene > 0) line_ += "  ";
    line_.append(chromosome.data() + gene * geneLength, geneLength);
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
