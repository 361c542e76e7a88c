/*
 * Turns the text of a report into runs and compares a run's header with an experiment.
 * ReportParser reads the text one line at a time through Peek and Take, which share a byte cursor
 * and the number of the last line taken. Each run is a header line, the header in kHeaderLines
 * order, then any number of generation listings, closed by a best-of-run block, an extinction line
 * or the next run's header. The first failure is stored as a refusal, and every method then
 * returns false up the chain, so Parse yields either every run or that one refusal.
 * BestFitnessByGeneration and AverageFitnessByGeneration summarise the listings, and
 * HeaderDisagreement checks a header against an experiment line by line, then case by case.
 */
#include "report/reader.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "experiment/keys.hpp"
#include "genome/functions.hpp"
#include "genome/symbol_set.hpp"
#include "genome/symbol_text.hpp"
#include "report/format.hpp"

namespace gep::report {

namespace {

// A printed value carries 6 significant digits, so the stated maximum
// fitness may lie below the true one by half a unit of its sixth digit.
constexpr double kSixDigitRounding = 5e-6;
// Ties the rounding allowance to the header's digit count, so a change to kHeaderDigits stops the
// build until kSixDigitRounding is revisited.
static_assert(kHeaderDigits == 6);

// A view into the report text, so it is only valid while that text lives; text excludes the line's
// '\n'.
struct Line {
  std::string_view text;
  std::size_t start = 0;  // byte offset in the report
  int number = 0;         // from 1
};

// Reads the report line by line and collects runs; the first fault stops it.
class ReportParser {
 public:
  // Only the view is kept, so the caller's text must outlive the parser and the runs are collected
  // in runs_.
  explicit ReportParser(std::string_view text) : text_(text) {}

  experiment::Expected<std::vector<ReportRun>> Parse();

 private:
  // Take moves next_ one past the final '\n', which can land exactly on size(), so the test is >=
  // and not ==.
  bool AtEnd() const { return next_ >= text_.size(); }
  // A run begins only at a line equal to kFitnessCasesLabel in full; a line that merely starts
  // with it is not a header.
  bool AtRunHeader() const { return !AtEnd() && Peek().text == kFitnessCasesLabel; }
  Line Peek() const;
  Line Take();
  bool Fail(int lineNumber, const std::string& reason);

  bool ParseRun();
  bool ParseHeader(ReportHeader& header);
  bool ParseHeaderLine(const HeaderLine& line, ReportHeader& header);
  bool HeaderEnds() const;
  bool TakeHeaderLine(Line& line);
  bool ParseTerminals(ReportHeader& header);
  bool ParseNames(ReportHeader& header);
  bool ParseCases(ReportHeader& header);
  bool ParseSymbols(ReportHeader& header);
  bool ParseKey(const experiment::KeyRow& row, experiment::Experiment& experiment);
  bool ParseGeneLength(std::string_view label, ReportHeader& header);
  bool ParseChromosomeLength(std::string_view label, ReportHeader& header);
  bool ParseFitnessCaseCount(std::string_view label, const ReportHeader& header);
  bool ParseConstantsItem(const HeaderLine& line, experiment::Experiment& experiment);
  bool TakeChoice(std::string_view label, const experiment::KeyRow& row, std::string& word);
  bool CheckConstantSymbols(ReportHeader& header);
  bool ConstantsStated(const HeaderLine& line, const ReportHeader& header) const;
  bool LineStated(const HeaderLine& line, const ReportHeader& header) const;
  bool ParseFitnessMeasure(std::string_view label, experiment::Experiment& experiment);
  bool ParseBestConstants(const ReportHeader& header, BestOfRun& best);
  bool ExpectLine(std::string_view text);
  bool TakeValue(std::string_view label, std::string_view& value);
  bool TakeWhole(std::string_view label, int& value);
  bool TakeDecimal(std::string_view label, double& value);
  bool TakeLengths(std::string_view label, std::vector<int>& lengths);
  bool TakeLinkingFunction(std::string_view label, char& function);
  bool ParseListing(ReportRun& run);
  bool ParseListedChromosome(const ReportHeader& header, std::size_t index,
                             ListedChromosome& chromosome);
  bool ParseBestOfRun(ReportRun& run);
  bool ParseExtinction(ReportRun& run);

  // The text's views are handed into Line values, and run.text copies a slice of it once a run is
  // complete.
  std::string_view text_;
  // Byte offset of the first unread line.
  std::size_t next_ = 0;
  // Number of the last line taken, 0 before any; Peek reports lineNumber_ + 1 for the line it
  // shows.
  int lineNumber_ = 0;
  // First line of the current run's header, where short-header and '?' faults are reported.
  int headerFirstLine_ = 0;
  std::vector<ReportRun> runs_;
  // Set by Fail; once it holds a value Parse stops calling ParseRun and returns it.
  std::optional<experiment::Refusal> refusal_;
};

// The whole text must be one integer: "12" gives 12, while "12x", " 12", "+12" and an empty text
// fail, as does a value that overflows int.
bool ParseInteger(std::string_view text, int& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The same whole-text rule for doubles; from_chars also accepts "inf" and "nan", which callers
// turn away with isfinite or a range check.
bool ParseDouble(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// A fitness as a listing prints it: a number from 0 to the maximum fitness.
bool ParseFitness(std::string_view text, double maxFitness, double& value) {
  // With a maximum of 1000, values up to 1000.005 pass; NaN fails the >= test and infinity the
  // upper bound.
  return ParseDouble(text, value) && value >= 0.0 &&
         value <= maxFitness * (1.0 + kSixDigitRounding);
}

// A column name is an identifier that is not also the name of a function.
bool IsColumnName(std::string_view name) {
  return genome::IsIdentifier(name) && !genome::IsFunctionName(name);
}

// The first `count` symbols of `text`, taken off its front; nothing when it
// does not begin with the text of that many symbols.
std::optional<std::string> TakeSymbols(std::string_view& text, std::size_t count) {
  // On failure text is left as it was; on success it is shortened by exactly the characters the
  // symbols took.
  const std::optional<std::size_t> length = genome::SymbolTextLength(text, count);
  if (!length) return std::nullopt;
  std::optional<std::string> symbols = genome::SymbolsOfText(text.substr(0, *length));
  text.remove_prefix(*length);
  return symbols;
}

// True for an empty text; otherwise each character must be one of `symbols`.
bool AreSymbols(std::string_view text, std::string_view symbols) {
  return text.find_first_not_of(symbols) == std::string_view::npos;
}

// 0 to 10 come out as words ("three" for 3), anything else as digits ("12", "-1").
std::string CountWord(int count) {
  constexpr std::array<std::string_view, 11> kWords = {
      "no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
  return count >= 0 && count < static_cast<int>(kWords.size())
             ? std::string(kWords[static_cast<std::size_t>(count)])
             : std::to_string(count);
}

// "addition, subtraction, ... or power": the header's words for every function
// that may link genes, in the function table's order.
std::string LinkingWords() {
  // The separator goes before each word after the first: ", " except before the last word, which
  // gets " or ". With four functions the indices 1 and 2 get ", " and index 3 gets " or ".
  std::string words;
  for (std::size_t i = 0; i < genome::kTwoArgumentFunctions.size(); ++i) {
    if (i > 0) words += i + 1 < genome::kTwoArgumentFunctions.size() ? ", " : " or ";
    words += genome::LinkingWord(genome::kTwoArgumentFunctions[i]);
  }
  return words;
}

// Looks at the next line without moving; with no '\n' left the line runs to the end of the text.
Line ReportParser::Peek() const {
  const std::size_t end = text_.find('\n', next_);
  const std::size_t length = end == std::string_view::npos ? text_.size() - next_ : end - next_;
  return {text_.substr(next_, length), next_, lineNumber_ + 1};
}

// Steps over the line and its '\n'; after the final line next_ equals the text's size.
Line ReportParser::Take() {
  const Line line = Peek();
  next_ = line.start + line.text.size() + 1;
  lineNumber_ = line.number;
  return line;
}

// Returns false so a caller can write return Fail(...); the message carries "line N: " before the
// reason.
bool ReportParser::Fail(int lineNumber, const std::string& reason) {
  refusal_ =
      experiment::Refusal{std::nullopt, "", "line " + std::to_string(lineNumber) + ": " + reason};
  return false;
}

experiment::Expected<std::vector<ReportRun>> ReportParser::Parse() {
  if (!text_.empty() && text_.back() != '\n') {
    std::size_t lines = 1;
    for (const char c : text_) lines += c == '\n' ? 1 : 0;
    Fail(static_cast<int>(lines), "the last line has no line end");
  } else if (AtEnd()) {
    Fail(1, "no report: the file is empty");
  }
  while (!refusal_ && !AtEnd()) ParseRun();
  // A refusal wins even when earlier runs parsed, since the caller gets no partial result.
  if (refusal_) return std::move(*refusal_);
  return std::move(runs_);
}

// A run is its header line, the header, then listings until an ending, the next run's header or
// the end of the text.
bool ReportParser::ParseRun() {
  ReportRun run;
  const Line first = Peek();
  run.firstLine = first.number;
  // Only reached for the report's first run or after an ending; later runs start where AtRunHeader
  // stopped the body loop.
  if (first.text != kFitnessCasesLabel) {
    return Fail(first.number,
                "expected the header line \"" + std::string(kFitnessCasesLabel) + "\"");
  }
  if (!ParseHeader(run.header)) return false;
  // Dispatches on the line's start: a generation heading, the best-of-run label or the extinction
  // line; anything else ends the report with a refusal.
  while (!AtEnd() && !AtRunHeader()) {
    const Line line = Peek();
    bool parsed = false;
    if (line.text.starts_with(kGenerationLabel)) {
      parsed = ParseListing(run);
    } else if (line.text == kBestOfRunLabel) {
      parsed = ParseBestOfRun(run);
    } else if (line.text == kExtinctionLine) {
      parsed = ParseExtinction(run);
    } else {
      return Fail(line.number, "expected a generation listing, \"" + std::string(kBestOfRunLabel) +
                                   "\" or the end of the population");
    }
    if (!parsed) return false;
    // Listings leave ending unfinished, so they may repeat; once a best of run or extinction is
    // read, only another run's header or the end of the text may follow.
    if (run.ending != ReportEnding::kUnfinished && !AtEnd() && !AtRunHeader()) {
      return Fail(Peek().number, "expected the next run's header after the run's last line");
    }
  }
  // The raw text from the run's header line up to the cursor, including the final '\n' of its last
  // line.
  run.text = std::string(text_.substr(first.start, next_ - first.start));
  runs_.push_back(std::move(run));
  return true;
}

// A header stops short when the text ends, the next run begins or a listing
// begins before its last line.
bool ReportParser::HeaderEnds() const {
  // AtEnd is tested first because Peek and AtRunHeader assume there is a line to look at.
  return AtEnd() || AtRunHeader() || Peek().text.starts_with(kGenerationLabel);
}

bool ReportParser::TakeHeaderLine(Line& line) {
  if (HeaderEnds()) {
    const int count = lineNumber_ - headerFirstLine_ + 1;
    return Fail(headerFirstLine_, "the run's header ends after " + std::to_string(count) +
                                      (count == 1 ? " line" : " lines"));
  }
  line = Take();
  return true;
}

// An empty `text` asks for a blank line and words its fault accordingly.
bool ReportParser::ExpectLine(std::string_view text) {
  Line line;
  if (!TakeHeaderLine(line)) return false;
  if (line.text != text) {
    return Fail(line.number,
                text.empty() ? "expected an empty line" : "expected \"" + std::string(text) + "\"");
  }
  return true;
}

// The label must start the line; the value is whatever follows it, possibly empty.
bool ReportParser::TakeValue(std::string_view label, std::string_view& value) {
  Line line;
  if (!TakeHeaderLine(line)) return false;
  if (!line.text.starts_with(label)) {
    return Fail(line.number, "expected \"" + std::string(label) + "\" and its value");
  }
  value = line.text.substr(label.size());
  return true;
}

// Fail uses lineNumber_, which is the line TakeValue just took; zero, negative and non-numeric
// values are refused.
bool ReportParser::TakeWhole(std::string_view label, int& value) {
  std::string_view text;
  if (!TakeValue(label, text)) return false;
  if (!ParseInteger(text, value) || value < 1) {
    return Fail(lineNumber_, "expected \"" + std::string(label) + "\" and a whole number from 1");
  }
  return true;
}

// isfinite turns away the "inf" and "nan" that ParseDouble would let through.
bool ReportParser::TakeDecimal(std::string_view label, double& value) {
  std::string_view text;
  if (!TakeValue(label, text)) return false;
  if (!ParseDouble(text, value) || !std::isfinite(value)) {
    return Fail(lineNumber_, "expected \"" + std::string(label) + "\" and a number");
  }
  return true;
}

// "1, 2, 3": whole numbers from 1, at least one.
bool ReportParser::TakeLengths(std::string_view label, std::vector<int>& lengths) {
  std::string_view text;
  if (!TakeValue(label, text)) return false;
  lengths.clear();
  while (true) {
    const std::size_t comma = text.find(", ");
    int length = 0;
    if (!ParseInteger(text.substr(0, comma), length) || length < 1) {
      return Fail(lineNumber_, "expected \"" + std::string(label) +
                                   "\" and whole numbers from 1 separated by \", \"");
    }
    lengths.push_back(length);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 2);
  }
}

// "Linking function: addition": the header's word for a two-argument function.
bool ReportParser::TakeLinkingFunction(std::string_view label, char& function) {
  // Finds the two-argument function whose linking word equals the value, and stores that
  // function's character.
  std::string_view word;
  if (!TakeValue(label, word)) return false;
  const auto linking = std::ranges::find(genome::kTwoArgumentFunctions, word, genome::LinkingWord);
  if (linking == genome::kTwoArgumentFunctions.end()) {
    // The fault lists every accepted word, in the function table's order.
    return Fail(lineNumber_, "expected \"" + std::string(label) + "\" and " + LinkingWords());
  }
  function = *linking;
  return true;
}

// "terminal a     terminal b     f(a,b)": one piece per terminal, then the
// function of them all; then, when the columns have names, the line that
// names each terminal.
bool ReportParser::ParseTerminals(ReportHeader& header) {
  // Each terminal is read as kTerminalPiece, one symbol and kTerminalGap. The loop stops at the
  // first piece that does not fit, and what remains must then equal the function text built from
  // the terminals read, so any stray text fails the comparison.
  Line line;
  if (!TakeHeaderLine(line)) return false;
  std::string_view text = line.text;
  std::string terminals;
  while (text.starts_with(kTerminalPiece)) {
    text.remove_prefix(kTerminalPiece.size());
    const std::optional<std::size_t> length = genome::SymbolTextLength(text, 1);
    if (!length) break;
    terminals += *genome::SymbolsOfText(text.substr(0, *length));
    text.remove_prefix(*length);
    if (!text.starts_with(kTerminalGap)) break;
    text.remove_prefix(kTerminalGap.size());
  }
  std::string function;
  AppendTargetFunction(function, terminals);
  // Each terminal must be a letter of the terminal alphabet and occur once, so "terminal a
  // terminal a" is refused.
  const bool symbolsDistinct = std::ranges::all_of(terminals, [&terminals](char c) {
    return genome::IsTerminalAlphabetSymbol(c) && std::ranges::count(terminals, c) == 1;
  });
  if (terminals.empty() || !symbolsDistinct || text != function) {
    return Fail(line.number, "expected \"" + std::string(kTerminalPiece) + "x" +
                                 std::string(kTerminalGap) +
                                 "\" for each terminal, a distinct lowercase letter, and \"f(\" "
                                 "the terminals \")\"");
  }
  // The case table starts empty here, so the names, targets and inputs read next belong to this
  // header only.
  header.experiment.cases = genome::CaseTable{};
  header.experiment.cases.terminals = std::move(terminals);
  // The names line is optional: true when the next line is not a names line, otherwise the result
  // of ParseNames.
  return !(!HeaderEnds() && Peek().text.starts_with(kNamesLabel)) || ParseNames(header);
}

// "Names: a = temperature, b = pressure": every terminal in order, each with
// a name a column can have.
bool ReportParser::ParseNames(ReportHeader& header) {
  // Take and not TakeHeaderLine, since ParseTerminals has already seen that the line is there.
  const Line line = Take();
  genome::CaseTable& cases = header.experiment.cases;
  std::string_view text = line.text.substr(kNamesLabel.size());
  std::vector<std::string> names;
  // For each terminal the expected prefix is the separator (not before the first), the terminal's
  // symbol text and kNameIs; the name then runs to the next separator or the line's end.
  for (std::size_t t = 0; t < cases.terminals.size(); ++t) {
    std::string expected = t > 0 ? std::string(kNameSeparator) : std::string();
    genome::AppendSymbolText(expected, std::string_view(cases.terminals).substr(t, 1));
    expected += kNameIs;
    if (!text.starts_with(expected)) break;
    text.remove_prefix(expected.size());
    const std::size_t end = std::min(text.find(kNameSeparator), text.size());
    names.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
    if (!IsColumnName(names.back())) break;
  }
  // The loop breaks after pushing a bad name, so the last name is checked again here. names.back()
  // is only reached once names has one name per terminal, and there is always at least one
  // terminal.
  if (names.size() != cases.terminals.size() || !text.empty() || !IsColumnName(names.back())) {
    return Fail(line.number, "expected \"" + std::string(kNamesLabel) + "\" and each terminal \"" +
                                 std::string(kNameIs) + "\" its name, separated by \"" +
                                 std::string(kNameSeparator) + "\"");
  }
  cases.names = std::move(names);
  return true;
}

// A line per case up to the empty line that ends the table: each terminal's
// value right-aligned in kCaseFieldWidth places and a tab, then two spaces and
// the target.
bool ReportParser::ParseCases(ReportHeader& header) {
  // Reads rows until the blank line; each row yields one value per terminal and a target.
  genome::CaseTable& cases = header.experiment.cases;
  const std::size_t terminalCount = cases.terminals.size();
  std::vector<std::vector<double>> columns(terminalCount);
  // When the header has ended, the loop is still entered so that TakeHeaderLine reports the short
  // header.
  while (HeaderEnds() || !Peek().text.empty()) {
    Line line;
    if (!TakeHeaderLine(line)) return false;
    std::string_view text = line.text;
    bool valid = true;
    // A field runs up to kCaseFieldEnd and must be exactly kCaseFieldWidth wide, unless the number
    // alone is wider and unpadded. With a width of 8, "    12.5" passes (size 8, max(8, 4)); a
    // 10-digit number with no spaces passes (max(8, 10) = 10); the same number after one space
    // fails (11 against 10).
    for (std::size_t t = 0; valid && t < terminalCount; ++t) {
      const std::size_t end = text.find(kCaseFieldEnd);
      const std::string_view field = text.substr(0, end);
      const std::size_t digits = field.find_first_not_of(' ');
      double value = 0.0;
      valid = end != std::string_view::npos && digits != std::string_view::npos &&
              field.size() == std::max(kCaseFieldWidth, field.size() - digits) &&
              ParseDouble(field.substr(digits), value);
      columns[t].push_back(value);
      // end + 1 skips the field and its single end character.
      if (valid) text.remove_prefix(end + 1);
    }
    double target = 0.0;
    if (!valid || !text.starts_with(kTargetGap) ||
        !ParseDouble(text.substr(kTargetGap.size()), target)) {
      return Fail(line.number, "expected a fitness case: each terminal's value in " +
                                   std::to_string(kCaseFieldWidth) +
                                   " places and a tab, then two spaces and the target");
    }
    cases.targets.push_back(target);
  }
  // Reported on the line after the last one taken, which is the blank line that ended an empty
  // table.
  if (cases.targets.empty()) return Fail(lineNumber_ + 1, "expected a fitness case");
  // Inputs are stored column by column: with terminals a and b and three cases, a0 a1 a2 b0 b1 b2.
  for (const std::vector<double>& column : columns) {
    cases.inputs.insert(cases.inputs.end(), column.begin(), column.end());
  }
  return true;
}

// "*  +  -  /  a  ": the functions, each once, then the terminals in the
// order of the case table.
bool ReportParser::ParseSymbols(ReportHeader& header) {
  // Every symbol, the last included, must be followed by kSymbolGap; the loop stops at the first
  // that is not.
  if (!ExpectLine(kSymbolSetLabel)) return false;
  Line line;
  if (!TakeHeaderLine(line)) return false;
  const std::string& terminals = header.experiment.cases.terminals;
  std::string symbols;
  bool valid = true;
  for (std::string_view text = line.text; valid && !text.empty();) {
    const std::optional<std::string> symbol = TakeSymbols(text, 1);
    valid = symbol && text.starts_with(kSymbolGap);
    if (valid) symbols += *symbol;
    text.remove_prefix(valid ? kSymbolGap.size() : 0);
  }
  // With random constants, `?` follows the terminals.
  const std::string ending =
      symbols.ends_with(genome::kConstantSymbol) ? terminals + genome::kConstantSymbol : terminals;
  // Functions are whatever precedes the terminals: for the symbols "*+-/a?" with terminal "a", the
  // ending is "a?" and the functions are "*+-/".
  const std::string functions =
      symbols.size() > ending.size() ? symbols.substr(0, symbols.size() - ending.size()) : "";
  // The ending check keeps the terminals in the case table's order, and each function must be in
  // the vocabulary and appear once.
  valid = valid && !functions.empty() && symbols.ends_with(ending) &&
          std::ranges::all_of(functions, [&functions](char c) {
            return genome::kFunctionVocabulary.find(c) != std::string_view::npos &&
                   std::ranges::count(functions, c) == 1;
          });
  if (!valid) {
    return Fail(line.number, "expected each function once, then the terminals \"" +
                                 genome::SymbolText(terminals) +
                                 "\", every symbol followed by two spaces");
  }
  // header.symbols keeps the whole set, '?' included; CheckConstantSymbols later adds the index
  // symbols that the listings may use.
  header.symbols = std::move(symbols);
  header.experiment.functions = functions;
  return true;
}

// A key's line, read into the experiment's member as the key's kind is written.
bool ReportParser::ParseKey(const experiment::KeyRow& row, experiment::Experiment& experiment) {
  using experiment::Experiment;
  using experiment::Kind;
  // The row's kind picks which member-pointer type to read from the variant. std::get throws if
  // the two disagree, so kind and member type must match in each KeyRow.
  switch (row.kind) {
    case Kind::kCount:
      return TakeWhole(row.headerLabel, experiment.*std::get<int Experiment::*>(row.member));
    case Kind::kRate:
    case Kind::kNumber:
      return TakeDecimal(row.headerLabel, experiment.*std::get<double Experiment::*>(row.member));
    case Kind::kLengths:
      return TakeLengths(row.headerLabel,
                         experiment.*std::get<std::vector<int> Experiment::*>(row.member));
    case Kind::kLinkingCharacter:
      return TakeLinkingFunction(row.headerLabel,
                                 experiment.*std::get<char Experiment::*>(row.member));
    default: assert(false && "the header states no value of this kind"); return false;
  }
}

// The head length and the functions come before it in the header.
bool ReportParser::ParseGeneLength(std::string_view label, ReportHeader& header) {
  // Gene length must equal head plus tail plus the domain, and the domain counts only when there
  // are constants. With a head of 7, a tail of 8 and no constants that is 15. The sum is taken in
  // long long so large stated lengths cannot overflow.
  if (!TakeWhole(label, header.geneLength)) return false;
  const experiment::Experiment& experiment = header.experiment;
  const long long tail = genome::TailLength(experiment.headLength, experiment.functions);
  const long long domain = experiment.constants > 0 ? experiment.constantDomainLength : 0;
  const long long geneLength = experiment.headLength + tail + domain;
  if (header.geneLength != geneLength) {
    return Fail(lineNumber_, "expected \"" + std::string(label) + std::to_string(geneLength) +
                                 "\" for that head length and function set");
  }
  return true;
}

// The gene length and the genes come before it in the header.
bool ReportParser::ParseChromosomeLength(std::string_view label, ReportHeader& header) {
  // In long long, so a large gene length times the genes cannot overflow; a gene length of 13 with
  // 3 genes must state 39.
  if (!TakeWhole(label, header.chromosomeLength)) return false;
  const long long chromosomeLength =
      static_cast<long long>(header.geneLength) * header.experiment.genes;
  if (header.chromosomeLength != chromosomeLength) {
    return Fail(lineNumber_, "expected \"" + std::string(label) + std::to_string(chromosomeLength) +
                                 "\", the genes' length");
  }
  return true;
}

// The stated count must equal the rows read from the case table above.
bool ReportParser::ParseFitnessCaseCount(std::string_view label, const ReportHeader& header) {
  int caseCount = 0;
  if (!TakeWhole(label, caseCount)) return false;
  const int listed = header.experiment.cases.caseCount();
  if (caseCount != listed) {
    return Fail(lineNumber_, "expected \"" + std::string(label) + std::to_string(listed) +
                                 "\", the cases listed above");
  }
  return true;
}

// "-10, 10", "real", "none": the values of the derived lines of the constants.
bool ReportParser::ParseConstantsItem(const HeaderLine& line, experiment::Experiment& experiment) {
  using experiment::Experiment;
  // The domain length, kind and optimization have their own readers; the range falls through to
  // the code below the switch.
  switch (line.item) {
    case HeaderItem::kConstantDomainLength:
      return TakeWhole(line.Label(), experiment.constantDomainLength);
    case HeaderItem::kConstantKind:
      return TakeChoice(line.Label(),
                        *experiment::FindKey(experiment::KeyOf(&Experiment::constantKind)),
                        experiment.constantKind);
    case HeaderItem::kConstantOptimization:
      return TakeChoice(line.Label(),
                        *experiment::FindKey(experiment::KeyOf(&Experiment::constantOptimization)),
                        experiment.constantOptimization);
    default: break;
  }
  // The range is "low<kLengthSeparator>high" with low strictly below high, so "-10, 10" gives
  // {-10, 10} while "10, 10" and any NaN fail.
  std::string_view text;
  if (!TakeValue(line.Label(), text)) return false;
  const std::size_t comma = text.find(kLengthSeparator);
  double low = 0.0;
  double high = 0.0;
  if (comma == std::string_view::npos || !ParseDouble(text.substr(0, comma), low) ||
      !ParseDouble(text.substr(comma + kLengthSeparator.size()), high) || !(low < high)) {
    return Fail(lineNumber_, "expected \"" + std::string(line.Label()) +
                                 "\" and two numbers, the first below the second");
  }
  experiment.constantRange = {low, high};
  return true;
}

// Accepts either of the row's two choice words and stores the one that was written.
bool ReportParser::TakeChoice(std::string_view label, const experiment::KeyRow& row,
                              std::string& word) {
  std::string_view text;
  if (!TakeValue(label, text)) return false;
  if (text != ChoiceWord(row, false) && text != ChoiceWord(row, true)) {
    return Fail(lineNumber_, "expected \"" + std::string(label) + "\" and " +
                                 std::string(ChoiceWord(row, false)) + " or " +
                                 std::string(ChoiceWord(row, true)));
  }
  word = std::string(text);
  return true;
}

// `?` closes the symbol set exactly when the header states constants; the
// listings then also hold the domains' indices.
bool ReportParser::CheckConstantSymbols(ReportHeader& header) {
  // Faults are reported at the header's first line, since '?' and the count of constants come from
  // different lines. One index symbol is appended per constant.
  const int constants = header.experiment.constants;
  if (header.symbols.ends_with(genome::kConstantSymbol) != (constants > 0)) {
    return Fail(headerFirstLine_, "the symbol set has '?' only when the header states constants");
  }
  for (int index = 0; index < constants; ++index) {
    header.symbols += genome::ConstantIndexSymbol(index);
  }
  return true;
}

// A line of the constants is there when the run had them, which the first
// such line, the count of constants, tells.
bool ReportParser::ConstantsStated(const HeaderLine& line, const ReportHeader& header) const {
  // Once a count above zero has been read, every constants line is expected. Before that, only the
  // count line may appear, and only when the next line starts with its label, so a run without
  // constants simply omits it.
  if (header.experiment.constants > 0) return true;
  const bool countLine = line.item == HeaderItem::kKey &&
                         line.Key().key == experiment::KeyOf(&experiment::Experiment::constants);
  return countLine && !HeaderEnds() && Peek().text.starts_with(line.Label());
}

// A line for some runs only: the constants' lines as ConstantsStated tells,
// the measure's line when it is there (only a measure other than the absolute
// writes it), the threshold when that measure sorts cases into classes.
bool ReportParser::LineStated(const HeaderLine& line, const ReportHeader& header) const {
  // kWithClasses depends on the fitness measure, which must already have been read from an earlier
  // header line.
  switch (line.shown) {
    case Shown::kAlways: return true;
    case Shown::kWithConstants: return ConstantsStated(line, header);
    case Shown::kWithMeasure: return !HeaderEnds() && Peek().text.starts_with(line.Label());
    case Shown::kWithClasses:
      return genome::SortsIntoClasses(genome::FitnessMeasureNamed(header.experiment.fitness));
  }
  return true;
}

// "Fitness measure: rmse": any measure's word but the absolute's, which the
// header does not state.
bool ReportParser::ParseFitnessMeasure(std::string_view label, experiment::Experiment& experiment) {
  // The absolute measure is skipped both for matching and in the list of words the fault offers.
  std::string_view word;
  if (!TakeValue(label, word)) return false;
  std::string words;
  for (const genome::FitnessMeasureName& row : genome::kFitnessMeasures) {
    if (row.measure == genome::FitnessMeasure::kAbsolute) continue;
    if (row.name == word) {
      experiment.fitness = std::string(word);
      return true;
    }
    words += words.empty() ? "" : ", ";
    words += row.name;
  }
  return Fail(lineNumber_, "expected \"" + std::string(label) + "\" and one of " + words);
}

bool ReportParser::ParseHeaderLine(const HeaderLine& line, ReportHeader& header) {
  switch (line.item) {
    // The case table spans the terminals line, the optional names line and the rows of cases.
    case HeaderItem::kCaseTable: return ParseTerminals(header) && ParseCases(header);
    case HeaderItem::kSymbolSet: return ParseSymbols(header);
    case HeaderItem::kKey: return ParseKey(line.Key(), header.experiment);
    case HeaderItem::kGeneLength: return ParseGeneLength(line.Label(), header);
    case HeaderItem::kChromosomeLength: return ParseChromosomeLength(line.Label(), header);
    case HeaderItem::kFitnessCaseCount: return ParseFitnessCaseCount(line.Label(), header);
    case HeaderItem::kErrorType:
      return ExpectLine(std::string(line.Label()) + std::string(kErrorTypeWord));
    case HeaderItem::kMaxFitness: return TakeDecimal(line.Label(), header.maxFitness);
    case HeaderItem::kFitnessMeasure: return ParseFitnessMeasure(line.Label(), header.experiment);
    case HeaderItem::kBlank: return ExpectLine("");
    case HeaderItem::kConstantDomainLength:
    case HeaderItem::kConstantRange:
    case HeaderItem::kConstantKind:
    case HeaderItem::kConstantOptimization: return ParseConstantsItem(line, header.experiment);
  }
  return false;
}

// The run's first line, "Fitness cases: ", is known to be there; the rest
// follows kHeaderLines.
bool ReportParser::ParseHeader(ReportHeader& header) {
  // Takes the run's header line, which ParseRun has already checked, and marks where the header
  // starts for later faults.
  headerFirstLine_ = Take().number;
  for (const HeaderLine& line : kHeaderLines) {
    // Lines the run does not write are skipped; LineStated decides from values read so far or from
    // the next line's label.
    if (!LineStated(line, header)) continue;
    if (!ParseHeaderLine(line, header)) return false;
  }
  if (!CheckConstantSymbols(header)) return false;
  // Held in an int as a stated count is; a population that large lists no generation anyway.
  header.experiment.roulettePoints = static_cast<int>(std::min<std::int64_t>(
      10 * std::int64_t{header.experiment.populationSize}, std::numeric_limits<int>::max()));
  return true;
}

// Generations must be numbered 0, 1, 2 in order, since the expected number is the count of
// listings already read.
bool ReportParser::ParseListing(ReportRun& run) {
  const Line heading = Take();
  GenerationListing listing;
  listing.firstLine = heading.number;
  const int expected = static_cast<int>(run.listings.size());
  if (!ParseInteger(heading.text.substr(kGenerationLabel.size()), listing.generation) ||
      listing.generation != expected) {
    return Fail(heading.number,
                "expected \"" + std::string(kGenerationLabel) + std::to_string(expected) + "\"");
  }
  // A listing holds exactly populationSize chromosomes, then a blank line.
  const auto populationSize = static_cast<std::size_t>(run.header.experiment.populationSize);
  // The listing grows line by line: a header may claim more chromosomes than the file holds.
  for (std::size_t index = 0; index < populationSize; ++index) {
    if (AtEnd() || AtRunHeader()) {
      return Fail(lineNumber_ + 1, "the listing of generation " +
                                       std::to_string(listing.generation) + " ends after " +
                                       std::to_string(index) + " of its " +
                                       std::to_string(populationSize) + " chromosomes");
    }
    // Each chromosome is added first and then filled in place.
    if (!ParseListedChromosome(run.header, index, listing.chromosomes.emplace_back())) {
      return false;
    }
  }
  // AtEnd here means the text ended straight after the last chromosome.
  if (AtEnd() || !Peek().text.empty()) {
    return Fail(lineNumber_ + 1, "expected the empty line after a listing");
  }
  Take();
  run.listings.push_back(std::move(listing));
  return true;
}

// "<39 symbols>-[ 7] = 412.5031": the index right-aligned in a field of two
// places, or of as many as the population's last index needs.
bool ReportParser::ParseListedChromosome(const ReportHeader& header, std::size_t index,
                                         ListedChromosome& chromosome) {
  // The index field is kIndexOpen, spaces, the digits and kIndexClose. With a width of 2, index 7
  // gets one space and index 12 none.
  const Line line = Take();
  const auto length = static_cast<std::size_t>(header.chromosomeLength);
  const std::string digits = std::to_string(index);
  const std::size_t width = IndexWidth(static_cast<std::size_t>(header.experiment.populationSize));
  const std::string field = std::string(kIndexOpen) + std::string(width - digits.size(), ' ') +
                            digits + std::string(kIndexClose);
  std::string_view text = line.text;
  // Exactly chromosomeLength symbols, each from the header's symbol set with its constant index
  // symbols, must come before the index field.
  std::optional<std::string> symbols = TakeSymbols(text, length);
  if (!symbols || !AreSymbols(*symbols, header.symbols) || !text.starts_with(field) ||
      !ParseFitness(text.substr(field.size()), header.maxFitness, chromosome.fitness)) {
    return Fail(line.number, "expected chromosome " + digits + ": " + std::to_string(length) +
                                 " symbols of \"" + genome::SymbolText(header.symbols) + "\", \"" +
                                 field + "\" and a fitness");
  }
  chromosome.symbols = std::move(*symbols);
  // The fitness is kept as written, beside its parsed value.
  chromosome.fitnessText = std::string(text.substr(field.size()));
  return true;
}

// "<13 symbols>  <13 symbols>  <13 symbols>-[5] = 1000", the index unpadded.
bool ReportParser::ParseBestOfRun(ReportRun& run) {
  // The label line was already matched by ParseRun; the chromosome is on the next line.
  Take();
  if (AtEnd()) return Fail(lineNumber_ + 1, "expected the best chromosome of the run");
  const Line line = Take();
  const ReportHeader& header = run.header;
  std::string_view text = line.text;
  const auto geneLength = static_cast<std::size_t>(header.geneLength);
  const auto genes = static_cast<std::size_t>(header.experiment.genes);
  BestOfRun best;
  bool valid = true;
  // Genes are separated by kGeneGap, and each takes geneLength symbols; the first failure stops
  // the loop.
  for (std::size_t gene = 0; valid && gene < genes; ++gene) {
    valid = gene == 0 || text.starts_with(kGeneGap);
    if (valid && gene > 0) text.remove_prefix(kGeneGap.size());
    const std::optional<std::string> symbols = valid ? TakeSymbols(text, geneLength) : std::nullopt;
    valid = symbols && AreSymbols(*symbols, header.symbols);
    if (valid) best.symbols += *symbols;
  }
  // The index sits between kIndexOpen and kIndexClose, must have at least one character, and must
  // lie in 0 up to populationSize - 1.
  const std::size_t indexEnd = text.find(kIndexClose);
  valid = valid && text.starts_with(kIndexOpen) && indexEnd != std::string_view::npos &&
          indexEnd > kIndexOpen.size();
  const std::string_view fitness = valid ? text.substr(indexEnd + kIndexClose.size()) : "";
  valid = valid &&
          ParseInteger(text.substr(kIndexOpen.size(), indexEnd - kIndexOpen.size()), best.index) &&
          best.index >= 0 && best.index < header.experiment.populationSize &&
          ParseFitness(fitness, header.maxFitness, best.fitness);
  if (!valid) {
    const std::string genesText =
        genes == 1 ? "one gene" : CountWord(header.experiment.genes) + " genes two spaces apart";
    return Fail(line.number, "expected the best chromosome: " + genesText + ", \"" +
                                 std::string(kIndexOpen) + "\", its index, \"" +
                                 std::string(kIndexClose) + "\" and its fitness");
  }
  best.fitnessText = std::string(fitness);
  // Checked after the line itself is validated, so a malformed line is reported for its content
  // first.
  if (run.listings.empty()) return Fail(line.number, "a best of run with no listing before it");
  if (!ParseBestConstants(header, best)) return false;
  run.best = std::move(best);
  // Marks the run finished, so ParseRun now allows only the next run's header or the end of the
  // text.
  run.ending = ReportEnding::kBestOfRun;
  return true;
}

// "Constants: 1.5, -2; 0.25, 3" after the best chromosome of a run with constants.
bool ReportParser::ParseBestConstants(const ReportHeader& header, BestOfRun& best) {
  // No constants line follows when the run had none. Peek comes before Take so a fault points at
  // the line after the chromosome. For two genes of two constants each, "1.5, -2; 0.25, 3" becomes
  // 1.5, -2, 0.25, 3 in gene order.
  const int perGene = header.experiment.constants;
  if (perGene == 0) return true;
  const auto fail = [&] {
    return Fail(lineNumber_ + 1, "expected \"" + std::string(kConstantsLabel) + "\" and " +
                                     std::to_string(perGene) + " numbers for each of the " +
                                     std::to_string(header.experiment.genes) + " genes");
  };
  if (AtEnd() || !Peek().text.starts_with(kConstantsLabel)) return fail();
  const auto genes = ParseConstants(Peek().text.substr(kConstantsLabel.size()));
  const bool valid = genes && genes->size() == static_cast<std::size_t>(header.experiment.genes) &&
                     std::ranges::all_of(*genes, [perGene](const std::vector<double>& gene) {
                       return gene.size() == static_cast<std::size_t>(perGene);
                     });
  if (!valid) return fail();
  Take();
  for (const std::vector<double>& gene : *genes) {
    best.constants.insert(best.constants.end(), gene.begin(), gene.end());
  }
  return true;
}

// The extinction line must be followed by a blank line, and at least one listing must come before
// it.
bool ReportParser::ParseExtinction(ReportRun& run) {
  const Line line = Take();
  if (AtEnd() || !Peek().text.empty()) {
    return Fail(line.number + 1, "expected the empty line after the end of the population");
  }
  Take();
  if (run.listings.empty()) return Fail(line.number, "an extinction with no listing before it");
  run.ending = ReportEnding::kExtinction;
  return true;
}

}  // namespace

// The parser lives only for this call; the runs it returns own copies of their text.
experiment::Expected<std::vector<ReportRun>> ParseReport(std::string_view text) {
  return ReportParser(text).Parse();
}

// One value per listing, in generation order. Starting at 0 is enough, since ParseFitness admits
// no negative fitness; an empty listing gives 0.
std::vector<double> BestFitnessByGeneration(const ReportRun& run) {
  std::vector<double> best;
  best.reserve(run.listings.size());
  for (const GenerationListing& listing : run.listings) {
    double highest = 0.0;
    for (const ListedChromosome& chromosome : listing.chromosomes) {
      highest = std::fmax(highest, chromosome.fitness);
    }
    best.push_back(highest);
  }
  return best;
}

// One value per listing, in generation order.
std::vector<double> AverageFitnessByGeneration(const ReportRun& run) {
  std::vector<double> averages;
  averages.reserve(run.listings.size());
  for (const GenerationListing& listing : run.listings) {
    double sum = 0.0;
    for (const ListedChromosome& chromosome : listing.chromosomes) sum += chromosome.fitness;
    // The program's own factor: 1/30 for its population of 30.
    averages.push_back(sum * (1.0 / static_cast<double>(listing.chromosomes.size())));
  }
  return averages;
}

namespace {

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

// "(a = temperature, b = pressure)", or "(none)" when the terminals are their own names.
std::string NamesText(const genome::CaseTable& cases) {
  // No names means the terminals serve as their own names.
  if (cases.names.empty()) return "(none)";
  std::string text = "(";
  AppendNames(text, cases.terminals, cases.names);
  return text + ")";
}

// A number as the header prints it.
std::string AsPrinted(double value) {
  std::string text;
  AppendGeneral(text, value, kHeaderDigits);
  return text;
}

// How a disagreement names a key: its header words without ": ", the first
// letter lowered unless it begins a capitalised abbreviation ("IS").
std::string KeyName(std::string_view label) {
  // "Population size: 30" gives "population size"; "IS length: 3" keeps its capital; a one-letter
  // name is left as it is.
  std::string name(label.substr(0, label.find(": ")));
  if (name.size() > 1 && name[0] >= 'A' && name[0] <= 'Z' && !(name[1] >= 'A' && name[1] <= 'Z')) {
    name[0] = static_cast<char>(name[0] - 'A' + 'a');
  }
  return name;
}

// A key's value as the header prints it; the linking function as its character.
std::string KeyValueText(const experiment::KeyRow& row, const experiment::Experiment& experiment) {
  // Every other kind is written by AppendKeyValue, in the header's own format.
  if (row.kind == experiment::Kind::kLinkingCharacter) {
    return Quoted(std::string(1, experiment.*std::get<char experiment::Experiment::*>(row.member)));
  }
  std::string text;
  AppendKeyValue(text, row.kind, experiment, row.member);
  return text;
}

// Nothing when the texts match; otherwise, for example, functions "*+" where the experiment has
// "*+-".
std::optional<std::string> Disagreement(std::string_view what, const std::string& report,
                                        const std::string& ours) {
  if (report == ours) return std::nullopt;
  return std::string(what) + " " + report + " where the experiment has " + ours;
}

// The length of the constants' domain that a run of the experiment has.
int ResolvedDomainLength(const experiment::Experiment& experiment) {
  // A domain length of zero means the domain is as long as the tail.
  if (experiment.constantDomainLength != 0) return experiment.constantDomainLength;
  return static_cast<int>(genome::TailLength(experiment.headLength, experiment.functions));
}

// The value of a derived line of the constants as the header prints it.
std::string ConstantsItemText(HeaderItem item, const experiment::Experiment& experiment) {
  // Anything other than the three named items is treated as the optimization line.
  switch (item) {
    case HeaderItem::kConstantDomainLength: return std::to_string(ResolvedDomainLength(experiment));
    case HeaderItem::kConstantRange:
      return AsPrinted(experiment.constantRange[0]) + std::string(kLengthSeparator) +
             AsPrinted(experiment.constantRange[1]);
    case HeaderItem::kConstantKind: return experiment.constantKind;
    default: return experiment.constantOptimization;
  }
}

// True when a run of `experiment` writes `line`.
bool ShownFor(const HeaderLine& line, const experiment::Experiment& experiment) {
  switch (line.shown) {
    case Shown::kAlways: return true;
    case Shown::kWithConstants: return experiment.constants > 0;
    case Shown::kWithMeasure:
      return genome::FitnessMeasureNamed(experiment.fitness) != genome::FitnessMeasure::kAbsolute;
    case Shown::kWithClasses:
      return genome::SortsIntoClasses(genome::FitnessMeasureNamed(experiment.fitness));
  }
  return true;
}

// What a header line states that the experiment does not; nothing for the
// lines that follow from others. The cases' values are compared last.
std::optional<std::string> LineDisagreement(const HeaderLine& line,
                                            const experiment::Experiment& stated,
                                            const experiment::Experiment& experiment) {
  // For the case table, terminals are compared first, then names, then the number of cases; the
  // first difference is returned. Lines that follow from others, such as the gene length, give
  // nothing.
  switch (line.item) {
    case HeaderItem::kCaseTable:
      if (auto terminals =
              Disagreement("terminals", Quoted(genome::SymbolText(stated.cases.terminals)),
                           Quoted(genome::SymbolText(experiment.cases.terminals)))) {
        return terminals;
      }
      if (auto names =
              Disagreement("names", NamesText(stated.cases), NamesText(experiment.cases))) {
        return names;
      }
      return Disagreement("number of fitness cases", std::to_string(stated.cases.caseCount()),
                          std::to_string(experiment.cases.caseCount()));
    case HeaderItem::kSymbolSet:
      return Disagreement("functions", Quoted(stated.functions), Quoted(experiment.functions));
    case HeaderItem::kKey:
      return Disagreement(KeyName(line.Label()), KeyValueText(line.Key(), stated),
                          KeyValueText(line.Key(), experiment));
    case HeaderItem::kConstantDomainLength:
    case HeaderItem::kConstantRange:
    case HeaderItem::kConstantKind:
    case HeaderItem::kConstantOptimization:
      return Disagreement(KeyName(line.Label()), ConstantsItemText(line.item, stated),
                          ConstantsItemText(line.item, experiment));
    case HeaderItem::kFitnessMeasure:
      return Disagreement(KeyName(line.Label()), stated.fitness, experiment.fitness);
    default: return std::nullopt;
  }
}

// The values of case `k`, each terminal's then the target, as printed.
std::string CaseText(const genome::CaseTable& cases, int k) {
  std::string text;
  for (int t = 0; t < cases.terminalCount(); ++t) text += AsPrinted(cases.Input(t, k)) + ", ";
  return text + "target " + AsPrinted(cases.targets[static_cast<std::size_t>(k)]);
}

}  // namespace

// Walks the header lines in order and returns the first difference, so the message names one line
// only.
std::optional<std::string> HeaderDisagreement(const ReportHeader& header,
                                              const experiment::Experiment& experiment) {
  const experiment::Experiment& stated = header.experiment;
  for (const HeaderLine& line : kHeaderLines) {
    // A line that neither side writes is not there to compare.
    if (!ShownFor(line, stated) && !ShownFor(line, experiment)) continue;
    if (auto disagreement = LineDisagreement(line, stated, experiment)) return disagreement;
  }
  // Same terminals and count: the cases line up one to one.
  for (int k = 0; k < stated.cases.caseCount(); ++k) {
    // Both sides go through AsPrinted, so values that differ only beyond what the header prints
    // count as equal.
    const std::string report = CaseText(stated.cases, k);
    const std::string ours = CaseText(experiment.cases, k);
    if (report != ours) {
      return "fitness case " + std::to_string(k) + " (" + report + ") where the experiment has (" +
             ours + ")";
    }
  }
  return std::nullopt;
}

}  // namespace gep::report
