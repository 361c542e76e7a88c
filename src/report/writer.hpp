#pragma once

#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"

namespace gep::report {

// The room a report writer reserves for a line. A listing row of the
// program's own experiment is 39 symbols, "-[", the index, "] = " and at most
// 14 characters of fitness; the best-of-run line is 4 characters longer.
// Longer chromosomes make the line grow once.
inline constexpr std::size_t kReportLineCapacity = 128;

// Writes the report, one flushed line at a time. The first line that fails to
// reach a stream that was writable is announced on the console, once.
class ReportWriter {
 public:
  // `reportName` is only viewed: it must outlive the writer.
  ReportWriter(std::ostream& report, std::ostream& console, std::string_view reportName);

  // The header, line by line as kHeaderLines lays it out: fitness cases,
  // symbols and run parameters; the lines of the constants only with them.
  void WriteReportHeader(const genome::CaseTable& cases, const genome::SymbolSet& symbolSet,
                         const genome::RunParameters& params);
  // "Generation N: g", a row per chromosome (one fitness each) with its
  // fitness, and an empty line.
  void WriteGenerationListing(int generation, std::span<const char> symbols,
                              std::span<const double> fitnesses);
  // "Best of run: " and the best chromosome with its genes of `geneLength`
  // symbols set apart; with random constants, a line of them, gene by gene.
  void WriteBestOfRun(int bestIndex, std::span<const char> chromosome, int geneLength,
                      double fitness, std::span<const double> constants = {},
                      int constantsPerGene = 0);
  // The Latin-1 line that tells the population died out, and an empty line.
  void WriteExtinctionLine();

  // True once a line was lost after the stream had been writable.
  bool lostOutput() const { return lostOutput_; }
  // The bytes of the lost line that the stream took all the same: a file on a
  // full disk takes the start of a line and refuses the rest. Through a
  // stream without a buffer, as the program's report, they are in the file.
  std::size_t tornBytes() const { return tornBytes_; }

 private:
  void EndLine();
  void WriteCaseTable(const genome::CaseTable& cases);
  void WriteSymbolSet(const genome::SymbolSet& symbolSet);

  std::ostream& report_;
  std::ostream& console_;
  std::string_view reportName_;
  std::string line_;
  bool lostOutput_ = false;
  std::size_t tornBytes_ = 0;
  // False once the header has shown that every symbol of the run is one byte
  // of text, so that listings copy chromosomes as they are.
  bool symbolsMayTakeTwoBytes_ = true;
};

}  // namespace gep::report
