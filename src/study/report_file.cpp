#include "study/report_file.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

#include "genome/parameters.hpp"

namespace gep::study {

namespace {

constexpr std::string_view kRunHeader = "Fitness cases: ";
constexpr std::string_view kGenerationPrefix = "Generation N: ";
constexpr std::string_view kBestOfRunLine = "Best of run: ";
// Written in Latin-1, as the program always has: c-cedilla, a-tilde, i-acute.
constexpr std::string_view kExtinctionLine = "Popula\xE7\xE3o exclu\xED" "da!";
constexpr std::string_view kSymbols = "*+-/a";
constexpr int kHeaderLineCount = 40;
constexpr auto kGeneLength = static_cast<std::size_t>(genome::kGeneLength);
constexpr auto kChromosomeLength = static_cast<std::size_t>(genome::kChromosomeLength);
constexpr auto kPopulationSize = static_cast<std::size_t>(genome::kPopulationSize);
// The double nearest 1/30, the factor the program averages with.
constexpr double kOneThirtieth = 0.03333333333333333;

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
  bool ParseHeader();
  bool ParseListing(ReportRun& run);
  bool ParseListedChromosome(std::size_t index, ListedChromosome& chromosome);
  bool ParseBestOfRun(ReportRun& run);
  bool ParseExtinction(ReportRun& run);

  std::string_view text_;
  std::size_t next_ = 0;
  int lineNumber_ = 0;
  ParsedReport result_;
};

bool ParseInteger(std::string_view text, int& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// A fitness as a listing prints it: a number from 0 to 1000.
bool ParseFitness(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0.0 &&
         value <= genome::RunParameters{}.maxFitness;
}

bool AreSymbols(std::string_view text) {
  return text.find_first_not_of(kSymbols) == std::string_view::npos;
}

Line ReportParser::Peek() const {
  const std::size_t end = text_.find('\n', next_);
  const std::size_t length = end == std::string_view::npos ? text_.size() - next_ : end - next_;
  return {text_.substr(next_, length), next_, lineNumber_ + 1};
}

Line ReportParser::Take() {
  const Line line = Peek();
  next_ = line.start + line.text.size() + 1;
  lineNumber_ = line.number;
  return line;
}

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
  while (!AtEnd()) {
    if (!ParseRun()) return std::move(result_);
  }
  return std::move(result_);
}

bool ReportParser::ParseRun() {
  ReportRun run;
  const Line first = Peek();
  run.firstLine = first.number;
  if (first.text != kRunHeader) {
    return Fail(first.number, "expected the header line \"Fitness cases: \"");
  }
  if (!ParseHeader()) return false;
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
    if (run.ending != ReportEnding::kUnfinished && !AtEnd() && !AtRunHeader()) {
      return Fail(Peek().number, "expected the next run's header after the run's last line");
    }
  }
  run.text = std::string(text_.substr(first.start, next_ - first.start));
  result_.runs.push_back(std::move(run));
  return true;
}

bool ReportParser::ParseHeader() {
  const int firstNumber = Peek().number;
  Take();
  for (int count = 1; count < kHeaderLineCount; ++count) {
    if (AtEnd() || AtRunHeader() || Peek().text.starts_with(kGenerationPrefix)) {
      return Fail(firstNumber, "the run's header ends after " + std::to_string(count) +
                                   " of its " + std::to_string(kHeaderLineCount) + " lines");
    }
    Take();
  }
  return true;
}

bool ReportParser::ParseListing(ReportRun& run) {
  const Line heading = Take();
  GenerationListing listing;
  listing.firstLine = heading.number;
  const int expected = static_cast<int>(run.listings.size());
  if (!ParseInteger(heading.text.substr(kGenerationPrefix.size()), listing.generation) ||
      listing.generation != expected) {
    return Fail(heading.number, "expected \"Generation N: " + std::to_string(expected) + "\"");
  }
  listing.chromosomes.resize(kPopulationSize);
  for (std::size_t index = 0; index < kPopulationSize; ++index) {
    if (AtEnd() || AtRunHeader()) {
      return Fail(lineNumber_ + 1, "the listing of generation " +
                                       std::to_string(listing.generation) + " ends after " +
                                       std::to_string(index) + " of its 30 chromosomes");
    }
    if (!ParseListedChromosome(index, listing.chromosomes[index])) return false;
  }
  if (AtEnd() || !Peek().text.empty()) {
    return Fail(lineNumber_ + 1, "expected the empty line after a listing");
  }
  Take();
  run.listings.push_back(std::move(listing));
  return true;
}

// "<39 symbols>-[ 7] = 412.5031": the index in a field of width 2.
bool ReportParser::ParseListedChromosome(std::size_t index, ListedChromosome& chromosome) {
  const Line line = Take();
  const std::string field = (index < 10 ? "-[ " : "-[") + std::to_string(index) + "] = ";
  const std::string_view text = line.text;
  if (text.size() <= kChromosomeLength + field.size() ||
      !AreSymbols(text.substr(0, kChromosomeLength)) ||
      text.substr(kChromosomeLength, field.size()) != field ||
      !ParseFitness(text.substr(kChromosomeLength + field.size()), chromosome.fitness)) {
    return Fail(line.number, "expected chromosome " + std::to_string(index) +
                                 ": 39 symbols of \"*+-/a\", \"" + field + "\" and a fitness");
  }
  chromosome.symbols = std::string(text.substr(0, kChromosomeLength));
  chromosome.fitnessText = std::string(text.substr(kChromosomeLength + field.size()));
  return true;
}

// "<13 symbols>  <13 symbols>  <13 symbols>-[5] = 1000", the index unpadded.
bool ReportParser::ParseBestOfRun(ReportRun& run) {
  Take();
  if (AtEnd()) return Fail(lineNumber_ + 1, "expected the best chromosome of the run");
  const Line line = Take();
  const std::string_view text = line.text;
  constexpr std::size_t kSymbolsWidth = kChromosomeLength + 4;  // two spaces between genes
  const std::size_t indexEnd = text.find("] = ", kSymbolsWidth);
  BestOfRun best;
  bool valid = text.size() > kSymbolsWidth + 2 && indexEnd != std::string_view::npos &&
               text.substr(kSymbolsWidth, 2) == "-[";
  for (std::size_t gene = 0; valid && gene < static_cast<std::size_t>(genome::kGeneCount);
       ++gene) {
    const std::string_view symbols = text.substr(gene * (kGeneLength + 2), kGeneLength);
    valid = AreSymbols(symbols) && (gene == 0 || text.substr(gene * (kGeneLength + 2) - 2, 2) ==
                                                     "  ");
    best.symbols += symbols;
  }
  valid = valid &&
          ParseInteger(text.substr(kSymbolsWidth + 2, indexEnd - kSymbolsWidth - 2), best.index) &&
          best.index >= 0 && best.index < genome::kPopulationSize &&
          ParseFitness(text.substr(indexEnd + 4), best.fitness);
  if (!valid) {
    return Fail(line.number, "expected the best chromosome: three genes two spaces apart, "
                             "\"-[\", its index, \"] = \" and its fitness");
  }
  best.fitnessText = std::string(text.substr(indexEnd + 4));
  if (run.listings.empty()) return Fail(line.number, "a best of run with no listing before it");
  run.best = std::move(best);
  run.ending = ReportEnding::kBestOfRun;
  return true;
}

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

ParsedReport ParseReport(std::string_view text) { return ReportParser(text).Parse(); }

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

std::vector<double> AverageFitnessByGeneration(const ReportRun& run) {
  std::vector<double> averages;
  averages.reserve(run.listings.size());
  for (const GenerationListing& listing : run.listings) {
    double sum = 0.0;
    for (const ListedChromosome& chromosome : listing.chromosomes) sum += chromosome.fitness;
    averages.push_back(sum * kOneThirtieth);
  }
  return averages;
}

}  // namespace gep::study
