/*
 * Reads a run report into structured runs and derives each run's best and average fitness per
 * generation. A report holds one or more runs, and each run opens with a "Fitness cases: " line.
 * ReportParser moves through the text with a cursor, using Peek and Take. Each run is parsed in
 * order: header (terminals, case table, symbols, settings), then generation listings numbered from
 * 0, then an optional best-of-run or extinction ending. Every failed check calls Fail, which
 * records a line-numbered reason and empties the runs; the false it returns unwinds each caller,
 * so parsing stops at the first fault.
 */
#include "study/report_file.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "genome/functions.hpp"

namespace gep::study {

namespace {

// Except for the generation prefix, which a number follows, these lines are compared whole,
// trailing space included.
constexpr std::string_view kRunHeader = "Fitness cases: ";
constexpr std::string_view kGenerationPrefix = "Generation N: ";
constexpr std::string_view kBestOfRunLine = "Best of run: ";
// Written in Latin-1, as the program always has: c-cedilla, a-tilde, i-acute.
constexpr std::string_view kExtinctionLine = "Popula\xE7\xE3o exclu\xED" "da!";
// Each terminal on the terminals line is "terminal ", one letter, then this five-space gap, as in
// "terminal a     ".
constexpr std::string_view kTerminalPiece = "terminal ";
constexpr std::string_view kTerminalGap = "     ";
// A printed value carries 6 significant digits, so the stated maximum
// fitness may lie below the true one by half a unit of its sixth digit.
constexpr double kSixDigitRounding = 5e-6;

// A view into the report text, valid only as long as the text handed to the parser lives.
struct Line {
  std::string_view text;
  std::size_t start = 0;  // byte offset in the report
  int number = 0;         // from 1
};

// Reads the report line by line and collects runs; the first fault stops it.
class ReportParser {
 public:
  explicit ReportParser(std::string_view text) : text_(text) {}

  ParsedReport Parse();

 private:
  bool AtEnd() const { return next_ >= text_.size(); }
  bool AtRunHeader() const { return !AtEnd() && Peek().text == kRunHeader; }
  Line Peek() const;
  Line Take();
  bool Fail(int lineNumber, const std::string& reason);

  bool ParseRun();
  bool ParseHeader(ReportHeader& header);
  bool HeaderEnds() const;
  bool TakeHeaderLine(Line& line);
  bool ParseTerminals(ReportHeader& header);
  bool ParseCases(ReportHeader& header);
  bool ParseSymbols(ReportHeader& header);
  bool ParseSettings(ReportHeader& header);
  bool ExpectLine(std::string_view text);
  bool TakeValue(std::string_view label, std::string_view& value);
  bool TakeWhole(std::string_view label, int& value);
  bool TakeDecimal(std::string_view label, double& value);
  bool TakeLengths(std::string_view label, std::vector<int>& lengths);
  bool ParseListing(ReportRun& run);
  bool ParseListedChromosome(const ReportHeader& header, std::size_t index,
                             ListedChromosome& chromosome);
  bool ParseBestOfRun(ReportRun& run);
  bool ParseExtinction(ReportRun& run);

  // next_ is the byte offset of the next untaken line and lineNumber_ the number of the last taken
  // one, so Peek's line is lineNumber_ + 1; headerFirstLine_ is the current run's header line,
  // used in the header-length message.
  std::string_view text_;
  std::size_t next_ = 0;
  int lineNumber_ = 0;
  int headerFirstLine_ = 0;
  // Holds the runs read so far or, after a Fail, only the error with no runs.
  ParsedReport result_;
};

// The whole text must convert: spaces, a leading plus or trailing characters fail, as does a value
// outside int's range; a leading minus is accepted.
bool ParseInteger(std::string_view text, int& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Same whole-text rule for doubles; std::from_chars reads general format, so "1e3" passes and " 1"
// or "1.5x" fail.
bool ParseDouble(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// A fitness as a listing prints it: a number from 0 to the maximum fitness.
bool ParseFitness(std::string_view text, double maxFitness, double& value) {
  // Example: a maximum fitness of 1000 accepts values up to 1000.005; a NaN fails both comparisons
  // and is refused.
  return ParseDouble(text, value) && value >= 0.0 &&
         value <= maxFitness * (1.0 + kSixDigitRounding);
}

// An empty text counts as symbols, since none of its characters falls outside the set.
bool AreSymbols(std::string_view text, std::string_view symbols) {
  return text.find_first_not_of(symbols) == std::string_view::npos;
}

// Zero to ten come out as words and any other count in digits: 3 gives "three", 12 gives "12".
std::string CountWord(int count) {
  constexpr std::array<std::string_view, 11> kWords = {
      "no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
  return count >= 0 && count < static_cast<int>(kWords.size())
             ? std::string(kWords[static_cast<std::size_t>(count)])
             : std::to_string(count);
}

// The width of the listing's index field: two places, or more for the
// indexes of a population past 100.
std::size_t IndexWidth(int populationSize) {
  // Example: a population of 30 has last index 29, two digits, so width 2; 1000 has last index 999
  // and width 3; 0 or 1 gives index 0 and the minimum of 2.
  return std::max<std::size_t>(2, std::to_string(std::max(populationSize - 1, 0)).size());
}

// Returns the line up to the next '\n' or the end of the text, without the '\n', and leaves the
// cursor where it is.
Line ReportParser::Peek() const {
  const std::size_t end = text_.find('\n', next_);
  const std::size_t length = end == std::string_view::npos ? text_.size() - next_ : end - next_;
  return {text_.substr(next_, length), next_, lineNumber_ + 1};
}

// Moves past the line and its '\n'; since Parse makes sure the text ends with '\n', the last Take
// leaves next_ equal to the text's size and AtEnd true.
Line ReportParser::Take() {
  const Line line = Peek();
  next_ = line.start + line.text.size() + 1;
  lineNumber_ = line.number;
  return line;
}

// Always returns false, so a caller can write return Fail(...); every caller stops on that false,
// so the first fault's message is the one kept.
bool ReportParser::Fail(int lineNumber, const std::string& reason) {
  result_.error = "line " + std::to_string(lineNumber) + ": " + reason;
  result_.runs.clear();
  return false;
}

ParsedReport ReportParser::Parse() {
  if (!text_.empty() && text_.back() != '\n') {
    std::size_t lines = 1;
    for (const char c : text_) lines += c == '\n' ? 1 : 0;
    Fail(static_cast<int>(lines), "the last line has no line end");
    return std::move(result_);
  }
  if (AtEnd()) {
    Fail(1, "no report: the file is empty");
    return std::move(result_);
  }
  // Each round reads one whole run; ParseRun returns at the next run header or at the end of the
  // text.
  while (!AtEnd()) {
    if (!ParseRun()) return std::move(result_);
  }
  return std::move(result_);
}

bool ReportParser::ParseRun() {
  ReportRun run;
  // Peeked, not taken, because ParseHeader takes the header line itself and notes its number in
  // headerFirstLine_.
  const Line first = Peek();
  run.firstLine = first.number;
  if (first.text != kRunHeader) {
    return Fail(first.number, "expected the header line \"Fitness cases: \"");
  }
  if (!ParseHeader(run.header)) return false;
  // A run's body is any sequence of listings and endings up to the next run header; the check
  // below stops anything from following an ending.
  while (!AtEnd() && !AtRunHeader()) {
    const Line line = Peek();
    bool parsed = false;
    if (line.text.starts_with(kGenerationPrefix)) {
      parsed = ParseListing(run);
    } else if (line.text == kBestOfRunLine) {
      parsed = ParseBestOfRun(run);
    } else if (line.text == kExtinctionLine) {
      parsed = ParseExtinction(run);
    } else {
      return Fail(line.number, "expected a generation listing, \"Best of run: \" or the end of "
                               "the population");
    }
    if (!parsed) return false;
    // Once a best-of-run or extinction has been read, only the end of the text or a new run header
    // may come next.
    if (run.ending != ReportEnding::kUnfinished && !AtEnd() && !AtRunHeader()) {
      return Fail(Peek().number, "expected the next run's header after the run's last line");
    }
  }
  // The run keeps its own raw text, from its header line through the line end of its last line.
  run.text = std::string(text_.substr(first.start, next_ - first.start));
  result_.runs.push_back(std::move(run));
  return true;
}

// A header stops short when the text ends, the next run begins or a listing
// begins before its last line.
bool ReportParser::HeaderEnds() const {
  return AtEnd() || AtRunHeader() || Peek().text.starts_with(kGenerationPrefix);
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

// An empty text asks for an empty line, which separates the header's blocks.
bool ReportParser::ExpectLine(std::string_view text) {
  Line line;
  if (!TakeHeaderLine(line)) return false;
  if (line.text != text) {
    return Fail(line.number, text.empty() ? "expected an empty line"
                                          : "expected \"" + std::string(text) + "\"");
  }
  return true;
}

// The value is whatever follows the label; callers check its form.
bool ReportParser::TakeValue(std::string_view label, std::string_view& value) {
  Line line;
  if (!TakeHeaderLine(line)) return false;
  if (!line.text.starts_with(label)) {
    return Fail(line.number, "expected \"" + std::string(label) + "\" and its value");
  }
  value = line.text.substr(label.size());
  return true;
}

bool ReportParser::TakeWhole(std::string_view label, int& value) {
  std::string_view text;
  if (!TakeValue(label, text)) return false;
  // Zero, negatives and values beyond int are refused; the error points at the line just taken.
  if (!ParseInteger(text, value) || value < 1) {
    return Fail(lineNumber_, "expected \"" + std::string(label) + "\" and a whole number from 1");
  }
  return true;
}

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
  // Example: "1, 2, 3" gives {1, 2, 3}; "1,2" or a trailing ", " leaves a piece that is not a
  // whole number and fails.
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

// "terminal a     terminal b     f(a,b)": one piece per terminal, then the
// function of them all.
bool ReportParser::ParseTerminals(ReportHeader& header) {
  Line line;
  if (!TakeHeaderLine(line)) return false;
  std::string_view text = line.text;
  std::string terminals;
  // Each round takes "terminal ", a letter and the gap; after the last terminal the line goes on
  // with "f(", which does not start with "terminal ", so the loop ends with text holding the
  // function part.
  while (text.starts_with(kTerminalPiece)) {
    text.remove_prefix(kTerminalPiece.size());
    if (text.empty()) break;
    terminals += text.front();
    text.remove_prefix(1);
    if (!text.starts_with(kTerminalGap)) break;
    text.remove_prefix(kTerminalGap.size());
  }
  // Builds the function text the letters imply, such as "f(a,b)" for "ab", to compare with the
  // rest of the line.
  std::string function = "f(";
  for (std::size_t t = 0; t < terminals.size(); ++t) {
    if (t > 0) function += ',';
    function += terminals[t];
  }
  function += ')';
  // Every letter must be lowercase and appear only once.
  const bool lettersDistinct = std::ranges::all_of(terminals, [&terminals](char c) {
    return c >= 'a' && c <= 'z' && std::ranges::count(terminals, c) == 1;
  });
  if (terminals.empty() || !lettersDistinct || text != function) {
    return Fail(line.number, "expected \"terminal x     \" for each terminal, a distinct "
                             "lowercase letter, and \"f(\" the terminals \")\"");
  }
  // Resets the case table before setting its terminals; ParseCases then fills its targets and
  // inputs.
  header.experiment.cases = genome::CaseTable{};
  header.experiment.cases.terminals = std::move(terminals);
  return true;
}

// A line per case: each terminal's value right-aligned in 7 places and a tab,
// then two spaces and the target; an empty line after the last.
bool ReportParser::ParseCases(ReportHeader& header) {
  genome::CaseTable& cases = header.experiment.cases;
  const std::size_t terminalCount = cases.terminals.size();
  // Values are collected per terminal, then stored column after column once all cases are read.
  std::vector<std::vector<double>> columns(terminalCount);
  while (true) {
    Line line;
    if (!TakeHeaderLine(line)) return false;
    if (line.text.empty()) break;
    std::string_view text = line.text;
    bool valid = true;
    for (std::size_t t = 0; valid && t < terminalCount; ++t) {
      const std::size_t tab = text.find('\t');
      const std::string_view field = text.substr(0, tab);
      // A field is right-aligned in 7 places, or longer with no padding: "    1.5" and "12345678"
      // pass, " 12345678" fails because it pads past 7.
      const std::size_t digits = field.find_first_not_of(' ');
      double value = 0.0;
      valid = tab != std::string_view::npos && digits != std::string_view::npos &&
              field.size() == std::max<std::size_t>(7, field.size() - digits) &&
              ParseDouble(field.substr(digits), value);
      columns[t].push_back(value);
      // Skips the field and its tab to reach the next terminal's value.
      if (valid) text.remove_prefix(tab + 1);
    }
    double target = 0.0;
    // After the last terminal's tab come two spaces and the target.
    if (!valid || !text.starts_with("  ") || !ParseDouble(text.substr(2), target)) {
      return Fail(line.number,
                  "expected a fitness case: each terminal's value in 7 places and a tab, then "
                  "two spaces and the target");
    }
    cases.targets.push_back(target);
  }
  // A table with no cases is refused; the error points at the empty line that closed it.
  if (cases.targets.empty()) return Fail(lineNumber_, "expected a fitness case");
  // Inputs are stored by column: with terminals a and b and three cases they hold a1, a2, a3, b1,
  // b2, b3.
  for (const std::vector<double>& column : columns) {
    cases.inputs.insert(cases.inputs.end(), column.begin(), column.end());
  }
  return true;
}

// "*  +  -  /  a  ": the functions, each once, then the terminals in the
// order of the case table.
bool ReportParser::ParseSymbols(ReportHeader& header) {
  if (!ExpectLine("Function and terminal set: ")) return false;
  Line line;
  if (!TakeHeaderLine(line)) return false;
  const std::string& terminals = header.experiment.cases.terminals;
  std::string symbols;
  // Each symbol takes three places, itself and two spaces, so the length must be a multiple of 3
  // and every third character is a symbol.
  bool valid = line.text.size() % 3 == 0;
  for (std::size_t position = 0; valid && position < line.text.size(); position += 3) {
    symbols += line.text[position];
    valid = line.text.substr(position + 1, 2) == "  ";
  }
  // The functions are the symbols before the terminals: "*  +  a  " with terminals "a" gives
  // symbols "*+a" and functions "*+"; with no room for a function the string is empty and the
  // check fails.
  const std::string functions =
      symbols.size() > terminals.size() ? symbols.substr(0, symbols.size() - terminals.size())
                                        : "";
  valid = valid && !functions.empty() && symbols.ends_with(terminals) &&
          std::ranges::all_of(functions, [&functions](char c) {
            return genome::kFunctionVocabulary.find(c) != std::string_view::npos &&
                   std::ranges::count(functions, c) == 1;
          });
  if (!valid) {
    return Fail(line.number, "expected each function once, then the terminals \"" + terminals +
                                 "\", every symbol followed by two spaces");
  }
  // Functions then terminals: the alphabet that each listed chromosome's symbols are checked
  // against.
  header.symbols = std::move(symbols);
  header.experiment.functions = functions;
  return ExpectLine("");
}

bool ReportParser::ParseSettings(ReportHeader& header) {
  experiment::Experiment& experiment = header.experiment;
  if (!TakeWhole("Population size: ", experiment.populationSize) ||
      !TakeWhole("Number of generations: ", experiment.generations) ||
      !TakeWhole("Head length: ", experiment.headLength) ||
      !TakeWhole("Gene length: ", header.geneLength)) {
    return false;
  }
  // The printed gene length must equal the head plus the tail that TailLength gives for this head
  // and function set.
  const long long geneLength =
      experiment.headLength + genome::TailLength(experiment.headLength, experiment.functions);
  if (header.geneLength != geneLength) {
    return Fail(lineNumber_, "expected \"Gene length: " + std::to_string(geneLength) +
                                 "\" for that head length and function set");
  }
  if (!TakeWhole("Number of genes: ", experiment.genes)) return false;
  std::string_view word;
  if (!TakeValue("Linking function: ", word)) return false;
  // Looks for the two-argument function whose LinkingWord equals the printed word.
  const auto linking = std::ranges::find(genome::kTwoArgumentFunctions, word, genome::LinkingWord);
  if (linking == genome::kTwoArgumentFunctions.end()) {
    return Fail(lineNumber_, "expected \"Linking function: \" and addition, subtraction, "
                             "multiplication, division, remainder or power");
  }
  experiment.linkingFunction = *linking;
  if (!TakeWhole("Chromosome length: ", header.chromosomeLength)) return false;
  // Computed in long long, so the product of gene length and gene count is compared at full width.
  const long long chromosomeLength = geneLength * experiment.genes;
  if (header.chromosomeLength != chromosomeLength) {
    return Fail(lineNumber_, "expected \"Chromosome length: " +
                                 std::to_string(chromosomeLength) + "\", the genes' length");
  }
  // The printed case count is only compared with the table read above; it is not stored.
  int caseCount = 0;
  if (!ExpectLine("") || !TakeDecimal("Mutation rate: ", experiment.mutationRate) ||
      !TakeDecimal("One-point recombination rate: ", experiment.onePointRate) ||
      !TakeDecimal("Two-point recombination rate: ", experiment.twoPointRate) ||
      !TakeDecimal("Gene recombination rate: ", experiment.geneRecombinationRate) ||
      !TakeDecimal("Gene transposition rate: ", experiment.geneTranspositionRate) ||
      !TakeDecimal("IS transposition rate: ", experiment.isRate) ||
      !TakeLengths("Lengths of IS elements: ", experiment.isLengths) ||
      !TakeDecimal("RIS transposition rate: ", experiment.risRate) ||
      !TakeLengths("Lengths of RIS elements: ", experiment.risLengths) || !ExpectLine("") ||
      !TakeWhole("Number of fitness cases: ", caseCount)) {
    return false;
  }
  if (caseCount != experiment.cases.caseCount()) {
    return Fail(lineNumber_, "expected \"Number of fitness cases: " +
                                 std::to_string(experiment.cases.caseCount()) +
                                 "\", the cases listed above");
  }
  // Only absolute error is accepted.
  if (!ExpectLine("Error type: absolute") ||
      !TakeDecimal("Selection range: ", experiment.selectionRange) ||
      !TakeDecimal("Precision: ", experiment.precision) ||
      !TakeDecimal("Maximum fitness: ", header.maxFitness)) {
    return false;
  }
  // The report does not print roulette points; they are set to ten per member, so a population of
  // 30 gets 300.
  experiment.roulettePoints = 10 * experiment.populationSize;
  return ExpectLine("");
}

bool ReportParser::ParseHeader(ReportHeader& header) {
  // Takes the "Fitness cases: " line and keeps its number for TakeHeaderLine's message; the four
  // parts then run in order, and the first fault stops the rest.
  headerFirstLine_ = Take().number;
  return ParseTerminals(header) && ParseCases(header) && ParseSymbols(header) &&
         ParseSettings(header);
}

bool ReportParser::ParseListing(ReportRun& run) {
  const Line heading = Take();
  GenerationListing listing;
  listing.firstLine = heading.number;
  // Generations must come in order from 0: a run's third listing must say "Generation N: 2".
  const int expected = static_cast<int>(run.listings.size());
  if (!ParseInteger(heading.text.substr(kGenerationPrefix.size()), listing.generation) ||
      listing.generation != expected) {
    return Fail(heading.number, "expected \"Generation N: " + std::to_string(expected) + "\"");
  }
  const auto populationSize = static_cast<std::size_t>(run.header.experiment.populationSize);
  // A listing holds exactly populationSize chromosomes, followed by one empty line that is taken.
  listing.chromosomes.resize(populationSize);
  for (std::size_t index = 0; index < populationSize; ++index) {
    // A listing cut short by the end or by a new run is reported at the line where the next
    // chromosome was due.
    if (AtEnd() || AtRunHeader()) {
      return Fail(lineNumber_ + 1, "the listing of generation " +
                                       std::to_string(listing.generation) + " ends after " +
                                       std::to_string(index) + " of its " +
                                       std::to_string(populationSize) + " chromosomes");
    }
    if (!ParseListedChromosome(run.header, index, listing.chromosomes[index])) return false;
  }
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
  const Line line = Take();
  const auto length = static_cast<std::size_t>(header.chromosomeLength);
  const std::string digits = std::to_string(index);
  const std::size_t width = IndexWidth(header.experiment.populationSize);
  // Example: index 7 in a population of 30 needs "-[ 7] = "; index 12 in a population of 1000
  // needs "-[ 12] = ".
  const std::string field = "-[" + std::string(width - digits.size(), ' ') + digits + "] = ";
  const std::string_view text = line.text;
  // At least one character of fitness must follow the field, and the first chromosomeLength
  // characters must all be header symbols.
  if (text.size() <= length + field.size() || !AreSymbols(text.substr(0, length), header.symbols) ||
      text.substr(length, field.size()) != field ||
      !ParseFitness(text.substr(length + field.size()), header.maxFitness, chromosome.fitness)) {
    return Fail(line.number, "expected chromosome " + digits + ": " + std::to_string(length) +
                                 " symbols of \"" + header.symbols + "\", \"" + field +
                                 "\" and a fitness");
  }
  chromosome.symbols = std::string(text.substr(0, length));
  // The fitness is kept both as printed and as its parsed value.
  chromosome.fitnessText = std::string(text.substr(length + field.size()));
  return true;
}

// "<13 symbols>  <13 symbols>  <13 symbols>-[5] = 1000", the index unpadded.
bool ReportParser::ParseBestOfRun(ReportRun& run) {
  // Takes the "Best of run: " line; the chromosome is on the line after it.
  Take();
  if (AtEnd()) return Fail(lineNumber_ + 1, "expected the best chromosome of the run");
  const Line line = Take();
  const ReportHeader& header = run.header;
  const std::string_view text = line.text;
  const auto geneLength = static_cast<std::size_t>(header.geneLength);
  const auto genes = static_cast<std::size_t>(header.experiment.genes);
  const std::size_t symbolsWidth = genes * (geneLength + 2) - 2;  // two spaces between genes
  // Example: three genes of 13 symbols give a width of 3 * 15 - 2 = 43, so "-[" sits at 43 and the
  // index runs from 45 to the first "] = " at or after 43.
  const std::size_t indexEnd = text.find("] = ", symbolsWidth);
  BestOfRun best;
  bool valid = text.size() > symbolsWidth + 2 && indexEnd != std::string_view::npos &&
               text.substr(symbolsWidth, 2) == "-[";
  // Gene g starts at g * (geneLength + 2), and every gene after the first has two spaces before
  // it; best.symbols joins the genes without those spaces.
  for (std::size_t gene = 0; valid && gene < genes; ++gene) {
    const std::string_view symbols = text.substr(gene * (geneLength + 2), geneLength);
    valid = AreSymbols(symbols, header.symbols) &&
            (gene == 0 || text.substr(gene * (geneLength + 2) - 2, 2) == "  ");
    best.symbols += symbols;
  }
  // The index must name a member of the population, from 0 to populationSize - 1.
  valid = valid &&
          ParseInteger(text.substr(symbolsWidth + 2, indexEnd - symbolsWidth - 2), best.index) &&
          best.index >= 0 && best.index < header.experiment.populationSize &&
          ParseFitness(text.substr(indexEnd + 4), header.maxFitness, best.fitness);
  if (!valid) {
    const std::string genesText = genes == 1 ? "one gene"
                                             : CountWord(header.experiment.genes) +
                                                   " genes two spaces apart";
    return Fail(line.number, "expected the best chromosome: " + genesText +
                                 ", \"-[\", its index, \"] = \" and its fitness");
  }
  best.fitnessText = std::string(text.substr(indexEnd + 4));
  // The line is read and checked first, so a best of run that no listing precedes fails at its
  // chromosome line.
  if (run.listings.empty()) return Fail(line.number, "a best of run with no listing before it");
  run.best = std::move(best);
  run.ending = ReportEnding::kBestOfRun;
  return true;
}

bool ReportParser::ParseExtinction(ReportRun& run) {
  const Line line = Take();
  // Unlike a best of run, an extinction must be followed by an empty line, which is taken here.
  if (AtEnd() || !Peek().text.empty()) {
    return Fail(line.number + 1, "expected the empty line after the end of the population");
  }
  Take();
  if (run.listings.empty()) return Fail(line.number, "an extinction with no listing before it");
  run.ending = ReportEnding::kExtinction;
  return true;
}

}  // namespace

ParsedReport ParseReport(std::string_view text) { return ReportParser(text).Parse(); }

// Each generation starts from 0, so its best is its highest fitness, or 0 when it lists no
// chromosomes.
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

// Each average is the listing's fitness sum times the reciprocal of its chromosome count.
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

}  // namespace gep::study
