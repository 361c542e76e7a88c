#pragma once

#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"

namespace gep::driver {

// Appends `value` in the general format with `digits` significant digits, as
// the report has always printed doubles: a signed exponent of at least three
// digits when the exponent form is used (5e-005, 1e+010).
void AppendGeneral(std::string& text, double value, int digits);

// Appends `text` right-aligned in a field of `width` characters.
void AppendPadded(std::string& line, std::string_view text, std::size_t width);

// Writes `name` for the console: control bytes as \xNN escapes, so that a name
// cannot drive the terminal; every other byte as it is.
void WriteNameForConsole(std::ostream& console, std::string_view name);

// Writes the report, one flushed line at a time. The first line that fails to
// reach a stream that was writable is announced on the console, once.
class ReportWriter {
 public:
  // `reportName` is only viewed: it must outlive the writer.
  ReportWriter(std::ostream& report, std::ostream& console, std::string_view reportName);

  // The header: fitness cases, symbols and run parameters. A case line holds
  // each terminal's value in a field of 7 followed by a tab, then two spaces
  // and the target.
  void WriteReportHeader(const genome::CaseTable& cases, const genome::SymbolSet& symbolSet,
                         const genome::RunParameters& params);
  // "Generation N: g", a row per chromosome (one fitness each) with its
  // fitness, and an empty line. The index field is 2 wide, or as wide as the
  // last index when that has more digits.
  void WriteGenerationListing(int generation, std::span<const char> symbols,
                              std::span<const double> fitnesses);
  // "Best of run: " and the best chromosome with two spaces between its genes
  // of `geneLength` symbols.
  void WriteBestOfRun(int bestIndex, std::span<const char> chromosome, int geneLength,
                      double fitness);
  // The Latin-1 line that tells the population died out, and an empty line.
  void WriteExtinctionLine();

  // True once a line was lost after the stream had been writable.
  bool lostOutput() const { return lostOutput_; }

 private:
  void EndLine();
  void WriteCaseTable(const genome::CaseTable& cases);

  std::ostream& report_;
  std::ostream& console_;
  std::string_view reportName_;
  std::string line_;
  bool lostOutput_ = false;
};

}  // namespace gep::driver
