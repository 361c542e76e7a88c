#include "report/writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

#include "genome/symbol_text.hpp"
#include "report/console_name.hpp"
#include "report/format.hpp"

namespace gep::report {

namespace {

void AppendChromosomeRow(std::string& line, std::span<const char> chromosome, int index,
                         std::size_t indexWidth, double fitness, bool mayTakeTwoBytes) {
  if (mayTakeTwoBytes) {
    genome::AppendSymbolText(line, std::string_view(chromosome.data(), chromosome.size()));
  } else {
    line.append(chromosome.data(), chromosome.size());
  }
  // "-[", the index right-aligned in its field, "] = ", put together here and
  // appended once.
  std::array<char, 40> middle{};
  std::size_t length = 0;
  for (const char c : kIndexOpen) middle[length++] = c;
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), index);
  const auto digitCount = static_cast<std::size_t>(result.ptr - digits.data());
  for (std::size_t pad = digitCount; pad < indexWidth; ++pad) middle[length++] = ' ';
  for (std::size_t i = 0; i < digitCount; ++i) middle[length++] = digits[i];
  for (const char c : kIndexClose) middle[length++] = c;
  line.append(middle.data(), length);
  AppendGeneral(line, fitness, kListingDigits);
}

}  // namespace

ReportWriter::ReportWriter(std::ostream& report, std::ostream& console, std::string_view reportName)
    : report_(report), console_(console), reportName_(reportName) {
  // Room for the longest line, so that writing the report needs no more memory.
  line_.reserve(kReportLineCapacity);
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
    const std::streamsize written = buffer.sputn(line_.data(), size);
    if (written != size)
      tornBytes_ = static_cast<std::size_t>(std::max<std::streamsize>(written, 0));
    if (written != size || buffer.pubsync() == -1) report_.setstate(std::ios_base::badbit);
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
  symbolsMayTakeTwoBytes_ = genome::HasHighByte(symbolSet.symbols);
  for (const HeaderLine& line : kHeaderLines) {
    if (!IsShown(line, params)) continue;
    switch (line.item) {
      case HeaderItem::kCaseTable: WriteCaseTable(cases); continue;
      case HeaderItem::kSymbolSet: WriteSymbolSet(symbolSet); continue;
      case HeaderItem::kBlank: break;
      case HeaderItem::kKey:
        line_ += line.Label();
        AppendKeyValue(line_, line.Key().kind, params, line.Key().resolved);
        break;
      case HeaderItem::kGeneLength:
        line_ += line.Label();
        AppendInteger(line_, params.geneLength);
        break;
      case HeaderItem::kChromosomeLength:
        line_ += line.Label();
        AppendInteger(line_, params.chromosomeLength);
        break;
      case HeaderItem::kFitnessCaseCount:
        line_ += line.Label();
        AppendInteger(line_, params.fitnessCaseCount);
        break;
      case HeaderItem::kErrorType:
        line_ += line.Label();
        line_ += kErrorTypeWord;
        break;
      case HeaderItem::kMaxFitness:
        line_ += line.Label();
        AppendGeneral(line_, params.maxFitness, kHeaderDigits);
        break;
      case HeaderItem::kFitnessMeasure:
        line_ += line.Label();
        line_ += MeasureWord(params.fitnessMeasure);
        break;
      case HeaderItem::kConstantDomainLength:
      case HeaderItem::kConstantRange:
      case HeaderItem::kConstantKind:
      case HeaderItem::kConstantOptimization:
        line_ += line.Label();
        AppendConstantsItem(line_, line.item, params);
        break;
    }
    EndLine();
  }
}

// Line 2 names every terminal and the target as a function of them, the
// next line their columns' names when they have names; each case line gives
// every terminal's value, then the target.
void ReportWriter::WriteCaseTable(const genome::CaseTable& cases) {
  line_ += kFitnessCasesLabel;
  EndLine();
  for (std::size_t t = 0; t < cases.terminals.size(); ++t) {
    line_ += kTerminalPiece;
    genome::AppendSymbolText(line_, std::string_view(cases.terminals).substr(t, 1));
    line_ += kTerminalGap;
  }
  AppendTargetFunction(line_, cases.terminals);
  EndLine();
  if (!cases.names.empty()) {
    line_ += kNamesLabel;
    AppendNames(line_, cases.terminals, cases.names);
    EndLine();
  }
  std::string value;
  for (int k = 0; k < cases.caseCount(); ++k) {
    for (int t = 0; t < cases.terminalCount(); ++t) {
      value.clear();
      AppendGeneral(value, cases.Input(t, k), kHeaderDigits);
      AppendPadded(line_, value, kCaseFieldWidth);
      line_ += kCaseFieldEnd;
    }
    line_ += kTargetGap;
    AppendGeneral(line_, cases.targets[static_cast<std::size_t>(k)], kHeaderDigits);
    EndLine();
  }
}

void ReportWriter::WriteSymbolSet(const genome::SymbolSet& symbolSet) {
  line_ += kSymbolSetLabel;
  EndLine();
  // The domains' indices are no functions or terminals.
  const auto count = static_cast<std::size_t>(symbolSet.functionCount + symbolSet.terminalCount);
  for (std::size_t entry = 0; entry < count; ++entry) {
    genome::AppendSymbolText(line_, std::string_view(symbolSet.symbols).substr(entry, 1));
    line_ += kSymbolGap;
  }
  EndLine();
}

void ReportWriter::WriteGenerationListing(int generation, std::span<const char> symbols,
                                          std::span<const double> fitnesses) {
  if (!report_.good()) return;
  line_ += kGenerationLabel;
  AppendInteger(line_, generation);
  EndLine();
  if (fitnesses.empty()) {
    EndLine();
    return;
  }
  const std::size_t rowLength = symbols.size() / fitnesses.size();
  const std::size_t indexWidth = IndexWidth(fitnesses.size());
  for (std::size_t chromosome = 0; chromosome < fitnesses.size(); ++chromosome) {
    AppendChromosomeRow(line_, symbols.subspan(chromosome * rowLength, rowLength),
                        static_cast<int>(chromosome), indexWidth, fitnesses[chromosome],
                        symbolsMayTakeTwoBytes_);
    EndLine();
  }
  EndLine();
}

void ReportWriter::WriteBestOfRun(int bestIndex, std::span<const char> chromosome, int geneLength,
                                  double fitness, std::span<const double> constants,
                                  int constantsPerGene) {
  if (!report_.good()) return;
  line_ += kBestOfRunLabel;
  EndLine();
  const auto length = static_cast<std::size_t>(geneLength);
  for (std::size_t start = 0; start < chromosome.size(); start += length) {
    if (start > 0) line_ += kGeneGap;
    genome::AppendSymbolText(line_, std::string_view(chromosome.data() + start,
                                                     std::min(length, chromosome.size() - start)));
  }
  line_ += kIndexOpen;
  AppendInteger(line_, bestIndex);
  line_ += kIndexClose;
  AppendGeneral(line_, fitness, kListingDigits);
  EndLine();
  if (constants.empty()) return;
  line_ += kConstantsLabel;
  AppendConstants(line_, constants, constantsPerGene);
  EndLine();
}

void ReportWriter::WriteExtinctionLine() {
  if (!report_.good()) return;
  line_ += kExtinctionLine;
  EndLine();
  EndLine();
}

}  // namespace gep::report
