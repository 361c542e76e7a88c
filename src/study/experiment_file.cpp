/*
 * Builds a genome::Experiment from an optional TOML file and any number of key=value overrides.
 * Statements gathers every stated key, with a later source replacing an earlier one, and keeps the
 * parsed tables alive. Reader reads each key with its own type and range check and turns every
 * failure into an ExperimentError. The error names the key and the source that stated it, or
 * "default". LoadExperiment then runs the per-key reads, the checks across keys and the reading of
 * cases, in that order, because each later step needs values the earlier ones settle.
 */
#include "study/experiment_file.hpp"

#include <fmt/format.h>
#include <muParser.h>
#include <sys/stat.h>

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "genome/parameters.hpp"

namespace gep::study {

namespace {

namespace fs = std::filesystem;

// Every function the evaluator knows; the two-argument ones may also link genes.
constexpr std::string_view kFunctionCharacters = "+-*/QLFTE%P";
constexpr std::string_view kTwoArgumentFunctions = "+-*/%P";
// Ranges at most this wide are drawn; an experiment that needs a wider one is refused.
constexpr double kLargestRange = 1073741823.0;  // 2^30 - 1

// Every key a file or an override may state; any other key is refused.
constexpr std::string_view kKeys[] = {
    "population_size", "generations", "head_length", "genes", "functions", "linking_function",
    "mutation_rate", "one_point_rate", "two_point_rate", "gene_recombination_rate",
    "gene_transposition_rate", "is_rate", "is_lengths", "ris_rate", "ris_lengths",
    "selection_range", "precision", "roulette_points", "cases", "target", "points"};
// The keys whose override may be given as bare text, without TOML quotes.
constexpr std::string_view kStringKeys[] = {"functions", "linking_function", "cases", "target"};

std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number with a fraction";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::array: return "an array";
    case toml::node_type::table: return "a table";
    // The remaining TOML node types are dates, times and date-times.
    default: return "a date or time";
  }
}

// A key's value and where it was stated.
struct Stated {
  // Points into a table that Statements owns, so it is valid only while that Statements lives.
  const toml::node* node = nullptr;
  std::string source;
};

// The statements of every source, the later ones overriding the earlier.
class Statements {
 public:
  void Add(std::unique_ptr<toml::table> table, const std::string& source) {
    for (auto&& [key, node] : *table) {
      const std::string name(key.str());
      if (std::ranges::find(kKeys, name) == std::end(kKeys)) {
        throw ExperimentError(source, name, "unknown key");
      }
      // A key stated again replaces its earlier statement. With generations = 50 in the file and
      // --set generations=100, Find returns the override's node and "--set" as its source.
      stated_[name] = Stated{&node, source};
    }
    // The table is kept so that the nodes the map points at stay alive.
    tables_.push_back(std::move(table));
  }
  const Stated* Find(const std::string& key) const {
    const auto found = stated_.find(key);
    return found == stated_.end() ? nullptr : &found->second;
  }

 private:
  std::vector<std::unique_ptr<toml::table>> tables_;  // owns the nodes stated_ points at
  std::map<std::string, Stated> stated_;
};

// The file's bytes; an experiment file names itself as the source, a case
// file is named in the reason.
std::string ReadTextFile(const fs::path& path, const std::string& source, const std::string& key) {
  // With no key, the source already names this file, so the reason leaves out the path. For a case
  // file the path is named, e.g. "data.csv cannot be read: ...".
  const std::string what = key.empty() ? "cannot be read" : path.string() + " cannot be read";
  struct stat status {};
  // stat runs first, so a missing file reports errno's text and a directory is refused before it
  // is opened.
  if (::stat(path.c_str(), &status) != 0) {
    throw ExperimentError(source, key, fmt::format("{}: {}", what, std::strerror(errno)));
  }
  if (!S_ISREG(status.st_mode)) {
    throw ExperimentError(source, key, what + ": not a regular file");
  }
  std::ifstream file(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Failures to open or read are checked only after the read, and give the bare reason.
  if (!file.is_open() || file.bad()) throw ExperimentError(source, key, what);
  return text;
}

std::unique_ptr<toml::table> ParseToml(std::string_view text, const std::string& source,
                                       const std::string& key) {
  try {
    // Parse errors become ExperimentErrors that carry the line and column toml++ reports.
    return std::make_unique<toml::table>(toml::parse(text, source));
  } catch (const toml::parse_error& error) {
    throw ExperimentError(source, key,
                          fmt::format("line {}, column {}: {}", error.source().begin.line,
                                      error.source().begin.column, error.description()));
  }
}

// "key=value": the value as TOML, or a string key's unquoted text as it stands.
std::unique_ptr<toml::table> ParseOverride(const std::string& text) {
  const std::size_t equals = text.find('=');
  // An empty key, as in "=5", is refused. The split is at the first '=', so a value may itself
  // contain '='.
  if (equals == std::string::npos || equals == 0) {
    throw ExperimentError("--set", text, "expected key=value");
  }
  const std::string key = text.substr(0, equals);
  const std::string value = text.substr(equals + 1);
  if (std::ranges::find(kKeys, key) == std::end(kKeys)) {
    throw ExperimentError("--set", key, "unknown key");
  }
  auto table = std::make_unique<toml::table>();
  const bool stringKey = std::ranges::find(kStringKeys, key) != std::end(kStringKeys);
  if (stringKey && !value.starts_with('"') && !value.starts_with('\'')) {
    table->insert_or_assign(key, value);
    return table;
  }
  // The value is parsed alone, so that it cannot state any other key.
  auto parsed = ParseToml("value = " + value, "--set", key);
  // A value that carries a newline and a second assignment would add another key; only the single
  // key named value is accepted.
  if (parsed->size() != 1 || !parsed->contains("value")) {
    throw ExperimentError("--set", key, "expected one TOML value");
  }
  // Non-string keys always take this path, e.g. generations=100 or is_lengths=[1,2,3].
  table->insert_or_assign(key, *parsed->get("value"));
  return table;
}

// Reads the experiment's keys, each checked on its own; the checks that
// involve several keys come after.
class Reader {
 public:
  explicit Reader(const Statements& statements) : statements_(statements) {}

  const Stated* Find(const std::string& key) const { return statements_.Find(key); }

  std::string SourceOf(const std::string& key) const {
    const Stated* stated = Find(key);
    // A key that no source stated is blamed on "default".
    return stated ? stated->source : "default";
  }

  [[noreturn]] void Fail(const std::string& key, const std::string& reason) const {
    throw ExperimentError(SourceOf(key), key, reason);
  }

  // For a check of two keys: names where `key` was stated, or else `otherKey`.
  [[noreturn]] void Fail(const std::string& key, const std::string& reason,
                         const std::string& otherKey) const {
    // Example: is_lengths left at its default but too long for a head_length set in the experiment
    // file is blamed on that file.
    throw ExperimentError(Find(key) ? SourceOf(key) : SourceOf(otherKey), key, reason);
  }

  void ReadCount(const std::string& key, int& value) const {
    const Stated* stated = Find(key);
    if (!stated) return;
    // value_exact refuses floating-point values, so 50.0 is refused where 50 is taken. An unstated
    // key leaves the default in value.
    const auto number = stated->node->value_exact<std::int64_t>();
    if (!number) Fail(key, "expected a whole number, not " + TypeName(*stated->node));
    // Counts run from 1 to INT_MAX inclusive, so the cast below cannot overflow.
    if (*number < 1 || *number > std::numeric_limits<int>::max()) {
      Fail(key, fmt::format("{} is not from 1 to {}", *number, std::numeric_limits<int>::max()));
    }
    value = static_cast<int>(*number);
  }

  // A finite number; whole numbers are taken as well.
  std::optional<double> ReadNumber(const std::string& key) const {
    const Stated* stated = Find(key);
    if (!stated) return std::nullopt;
    if (!stated->node->is_number()) Fail(key, "expected a number, not " + TypeName(*stated->node));
    // Integers are converted to double. TOML floats may be inf or nan, which the next check
    // refuses.
    const double number = stated->node->is_integer()
                              ? static_cast<double>(*stated->node->value_exact<std::int64_t>())
                              : *stated->node->value_exact<double>();
    if (!std::isfinite(number)) Fail(key, "expected a finite number");
    return number;
  }

  void ReadRate(const std::string& key, double& value) const {
    const auto number = ReadNumber(key);
    if (!number) return;
    // Both ends of the range are inclusive.
    if (*number < 0.0 || *number > 1.0) Fail(key, fmt::format("{} is not from 0 to 1", *number));
    value = *number;
  }

  std::optional<std::string> ReadString(const std::string& key) const {
    const Stated* stated = Find(key);
    if (!stated) return std::nullopt;
    const auto text = stated->node->value_exact<std::string>();
    if (!text) Fail(key, "expected a string, not " + TypeName(*stated->node));
    return *text;
  }

  void ReadLengths(const std::string& key, std::vector<int>& lengths) const {
    const Stated* stated = Find(key);
    if (!stated) return;
    const toml::array* array = stated->node->as_array();
    if (!array) Fail(key, "expected an array of whole numbers, not " + TypeName(*stated->node));
    if (array->empty()) Fail(key, "the list of lengths is empty");
    // A stated list replaces the default wholly rather than adding to it. The bound against the
    // head is checked later, in CheckSizes, once head_length is known.
    lengths.clear();
    for (const toml::node& element : *array) {
      const auto length = element.value_exact<std::int64_t>();
      if (!length) Fail(key, "expected whole numbers, not " + TypeName(element));
      if (*length < 1) Fail(key, fmt::format("length {} is below 1", *length));
      if (*length > std::numeric_limits<int>::max()) {
        Fail(key, fmt::format("length {} is longer than the head", *length));
      }
      lengths.push_back(static_cast<int>(*length));
    }
  }

 private:
  const Statements& statements_;
};

void ReadFunctions(const Reader& reader, genome::Experiment& experiment) {
  if (const auto functions = reader.ReadString("functions")) {
    if (functions->empty()) reader.Fail("functions", "the function set is empty");
    for (std::size_t i = 0; i < functions->size(); ++i) {
      const char symbol = (*functions)[i];
      if (kFunctionCharacters.find(symbol) == std::string_view::npos) {
        reader.Fail("functions", fmt::format("'{}' is not one of the functions \"{}\"", symbol,
                                             kFunctionCharacters));
      }
      // find returns the first occurrence, so a repeat is found at an earlier index: in "+*+", i =
      // 2 finds 0.
      if (functions->find(symbol) != i) {
        reader.Fail("functions", fmt::format("'{}' comes more than once", symbol));
      }
    }
    experiment.functions = *functions;
  }
  if (const auto linking = reader.ReadString("linking_function")) {
    // The linking function must be exactly one character from the two-argument set: "+" passes,
    // while "Q" and "+-" do not.
    if (linking->size() != 1 || kTwoArgumentFunctions.find((*linking)[0]) == std::string_view::npos) {
      reader.Fail("linking_function", fmt::format("\"{}\" is not one of the two-argument "
                                                  "functions \"{}\"",
                                                  *linking, kTwoArgumentFunctions));
    }
    experiment.linkingFunction = (*linking)[0];
  }
}

void ReadParameters(const Reader& reader, genome::Experiment& experiment) {
  // Each key is checked on its own here; a key that is not stated keeps the Experiment's default.
  reader.ReadCount("population_size", experiment.populationSize);
  reader.ReadCount("generations", experiment.generations);
  reader.ReadCount("head_length", experiment.headLength);
  reader.ReadCount("genes", experiment.genes);
  ReadFunctions(reader, experiment);
  reader.ReadRate("mutation_rate", experiment.mutationRate);
  reader.ReadRate("one_point_rate", experiment.onePointRate);
  reader.ReadRate("two_point_rate", experiment.twoPointRate);
  reader.ReadRate("gene_recombination_rate", experiment.geneRecombinationRate);
  reader.ReadRate("gene_transposition_rate", experiment.geneTranspositionRate);
  reader.ReadRate("is_rate", experiment.isRate);
  reader.ReadLengths("is_lengths", experiment.isLengths);
  reader.ReadRate("ris_rate", experiment.risRate);
  reader.ReadLengths("ris_lengths", experiment.risLengths);
  if (const auto range = reader.ReadNumber("selection_range")) {
    // The selection range must be strictly positive, while the precision may be 0.
    if (*range <= 0.0) reader.Fail("selection_range", fmt::format("{} is not above 0", *range));
    experiment.selectionRange = *range;
  }
  if (const auto precision = reader.ReadNumber("precision")) {
    if (*precision < 0.0) reader.Fail("precision", fmt::format("{} is below 0", *precision));
    experiment.precision = *precision;
  }
}

// The checks that involve several keys, and the derived sizes they need.
void CheckSizes(const Reader& reader, genome::Experiment& experiment) {
  for (const auto& [key, lengths] : {std::pair{"is_lengths", &experiment.isLengths},
                                     std::pair{"ris_lengths", &experiment.risLengths}}) {
    for (const int length : *lengths) {
      // Lengths above headLength are refused. When the list was not stated, the fault is blamed on
      // head_length's source.
      if (length > experiment.headLength) {
        reader.Fail(key,
                    fmt::format("length {} is longer than the head ({})", length,
                                experiment.headLength),
                    "head_length");
      }
    }
  }
  const double arity = genome::LargestArity(experiment.functions);
  // Sizes are worked out in double so the products cannot overflow int. Example: head 7 and
  // largest arity 2 give a tail of 8 and a gene of 15; 3 genes make 45 symbols, and 100
  // chromosomes make 4500 positions.
  const double tail = experiment.headLength * (arity - 1.0) + 1.0;
  const double chromosomeLength = experiment.genes * (experiment.headLength + tail);
  const double positions = experiment.populationSize * chromosomeLength;
  if (positions > kLargestRange) {
    reader.Fail("population_size",
                fmt::format("{} chromosomes of {} symbols make {} positions, more than {}",
                            experiment.populationSize, chromosomeLength, positions, kLargestRange));
  }
  // Read here rather than in ReadParameters because the default below needs the population_size
  // already checked.
  if (reader.Find("roulette_points")) {
    reader.ReadCount("roulette_points", experiment.roulettePoints);
    if (experiment.roulettePoints > kLargestRange) {
      reader.Fail("roulette_points", fmt::format("{} is more than {}", experiment.roulettePoints,
                                                 kLargestRange));
    }
  } else {
    // 10 x population_size: a fixed count would starve larger populations.
    const double points = 10.0 * experiment.populationSize;
    if (points > kLargestRange) {
      reader.Fail("roulette_points",
                  fmt::format("10 x population_size is {}, more than {}", points, kLargestRange),
                  "population_size");
    }
    // The cast is exact, since points is a whole number within kLargestRange.
    experiment.roulettePoints = static_cast<int>(points);
  }
}

// A column name or formula variable becomes a terminal: one lowercase letter
// that is not a function.
std::optional<std::string> TerminalFault(std::string_view name) {
  // No function character is a lowercase letter, so this check only gives such names a plainer
  // reason. "x" passes, while "xy" and "Q" do not.
  if (name.size() == 1 && kFunctionCharacters.find(name[0]) != std::string_view::npos) {
    return fmt::format("\"{}\" is a function character", name);
  }
  if (name.size() != 1 || name[0] < 'a' || name[0] > 'z') {
    return fmt::format("\"{}\" is not one lowercase letter", name);
  }
  return std::nullopt;
}

std::string_view Trim(std::string_view text) {
  // Carriage returns are trimmed too, so lines of a file with CRLF endings read alike. An
  // all-blank line becomes empty.
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string_view> SplitCells(std::string_view line) {
  std::vector<std::string_view> cells;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    // A trailing comma gives an empty last cell, and "1,,2" gives an empty middle one. When no
    // comma is left, comma - start exceeds the rest and substr takes all of it. Cells cannot be
    // quoted.
    cells.push_back(Trim(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return cells;
    start = comma + 1;
  }
}

std::optional<double> ParseNumber(std::string_view cell) {
  // std::from_chars accepts no leading '+', so one is dropped first.
  if (cell.starts_with('+')) cell.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  // This refuses an empty cell, text left over after the number ("1.5x"), and inf or nan, which
  // from_chars does parse.
  if (cell.empty() || error != std::errc() || end != cell.data() + cell.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The header names the terminals, then the target column.
template <typename Fail>
std::string ReadHeader(std::string_view line, const std::string& name, const Fail& fail) {
  const std::vector<std::string_view> cells = SplitCells(line);
  // The last cell names the target column and is not checked: "x, y, f" gives terminals "xy".
  if (cells.size() < 2) fail(name + " line 1: expected input columns and a target column");
  std::string terminals;
  for (std::size_t column = 0; column + 1 < cells.size(); ++column) {
    if (const auto fault = TerminalFault(cells[column])) {
      fail(fmt::format("{} line 1: column {}: {}", name, column + 1, *fault));
    }
    // Each terminal names one input column, so a letter may appear only once.
    if (terminals.find(cells[column][0]) != std::string::npos) {
      fail(fmt::format("{} line 1: column \"{}\" comes more than once", name, cells[column]));
    }
    terminals += cells[column][0];
  }
  return terminals;
}

genome::CaseTable ReadCaseFile(const Reader& reader, const std::string& path,
                               const std::optional<fs::path>& file) {
  const fs::path base = file ? file->parent_path() : fs::path();
  // A relative path is taken from the experiment file's directory, or from the working directory
  // when the experiment comes from overrides alone.
  const fs::path csv = fs::path(path).is_absolute() ? fs::path(path) : base / path;
  // Reader::Fail is [[noreturn]] and throws, so no code after a failed check runs.
  const auto fail = [&](const std::string& reason) { reader.Fail("cases", reason); };
  const std::string text = ReadTextFile(csv, reader.SourceOf("cases"), "cases");
  const std::string name = csv.string();
  genome::CaseTable table;
  std::vector<std::vector<double>> columns;
  // Every line is counted, blank ones too, so messages give the file's own line numbers.
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = Trim(std::string_view(text).substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty()) continue;
    // The first non-blank line is the header; columns stays empty until it has been read.
    if (columns.empty()) {
      table.terminals = ReadHeader(line, name, fail);
      columns.resize(table.terminals.size() + 1);
      continue;
    }
    const std::vector<std::string_view> cells = SplitCells(line);
    if (cells.size() != columns.size()) {
      fail(fmt::format("{} line {}: {} cells where the header has {}", name, lineNumber,
                       cells.size(), columns.size()));
    }
    for (std::size_t column = 0; column < cells.size(); ++column) {
      const auto value = ParseNumber(cells[column]);
      if (!value) {
        fail(fmt::format("{} line {}: \"{}\" is not a finite number", name, lineNumber,
                         cells[column]));
      }
      columns[column].push_back(*value);
    }
  }
  // Refused when the file is blank (no header) or has a header but no rows.
  if (columns.empty() || columns.front().empty()) fail(name + ": no rows of cases");
  for (std::size_t t = 0; t < table.terminals.size(); ++t) {
    // Inputs are stored terminal by terminal: every case of the first terminal, then every case of
    // the next, the same layout ComputeCases uses.
    table.inputs.insert(table.inputs.end(), columns[t].begin(), columns[t].end());
  }
  table.targets = std::move(columns.back());
  return table;
}

// The formula's variables, in alphabetical order, become the terminals.
std::string FormulaTerminals(const Reader& reader, mu::Parser& parser, const std::string& target) {
  std::string terminals;
  try {
    parser.SetExpr(target);
    // Each variable in the formula must be one lowercase letter, so "x1" is refused.
    for (const auto& [name, unused] : parser.GetUsedVar()) {
      if (const auto fault = TerminalFault(name)) reader.Fail("target", "unknown name: " + *fault);
      terminals += name[0];
    }
  } catch (const mu::Parser::exception_type& error) {
    reader.Fail("target", error.GetMsg());
  }
  if (terminals.empty()) reader.Fail("target", "the formula names no terminal");
  // Sorted so the terminals' order depends only on their letters: "y*x" gives "xy".
  std::ranges::sort(terminals);
  return terminals;
}

// The values of every terminal at each point: a flat array for one terminal,
// an array per point for several.
std::vector<std::vector<double>> ReadPoints(const Reader& reader, std::size_t terminalCount) {
  const Stated* stated = reader.Find("points");
  // The caller must have checked that points is stated; ComputeCases does so before calling.
  const toml::array* array = stated->node->as_array();
  if (!array) reader.Fail("points", "expected an array, not " + TypeName(*stated->node));
  if (array->empty()) reader.Fail("points", "no points");
  std::vector<std::vector<double>> points;
  for (std::size_t index = 0; index < array->size(); ++index) {
    const toml::node& element = *array->get(index);
    const toml::array* values = element.as_array();
    const bool allNumbers =
        values && std::ranges::all_of(*values, [](const toml::node& v) { return v.is_number(); });
    // With one terminal, points = [1, 2, 3] and [[1], [2], [3]] are both accepted. With several
    // terminals, each point must be an array of exactly one number per terminal, e.g. [[1, 2], [3,
    // 4]] for two.
    if (terminalCount == 1 && !values && element.is_number()) {
      points.push_back({*element.value<double>()});
    } else if (allNumbers && values->size() == terminalCount) {
      points.emplace_back();
      for (const toml::node& value : *values) points.back().push_back(*value.value<double>());
    } else {
      reader.Fail("points",
                  fmt::format("point {} is not {} number{}, one per terminal", index + 1,
                              terminalCount, terminalCount == 1 ? "" : "s"));
    }
    // Whole numbers are always finite, but TOML floats can be inf or nan.
    for (const double value : points.back()) {
      if (!std::isfinite(value)) reader.Fail("points", fmt::format("point {} is not finite", index + 1));
    }
  }
  return points;
}

genome::CaseTable ComputeCases(const Reader& reader, const std::string& target) {
  // Refused before the formula is parsed, and blamed on target.
  if (!reader.Find("points")) reader.Fail("target", "a target needs its points");
  mu::Parser parser;
  // The optimiser would rewrite powers as products and fuse additions, which
  // changes last bits: unoptimised, a^4 is std::pow(a, 4) and sums run left to right.
  parser.EnableOptimizer(false);
  genome::CaseTable table;
  table.terminals = FormulaTerminals(reader, parser, target);
  const std::vector<std::vector<double>> points = ReadPoints(reader, table.terminals.size());
  // The parser reads each variable through its address in values, so values is sized once here and
  // never resized after DefineVar.
  std::vector<double> values(table.terminals.size());
  for (std::size_t t = 0; t < values.size(); ++t) {
    parser.DefineVar(std::string(1, table.terminals[t]), &values[t]);
  }
  table.inputs.resize(points.size() * values.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    for (std::size_t t = 0; t < values.size(); ++t) {
      values[t] = points[k][t];
      // Each point's values are set before Eval. The inputs land at t x pointCount + k, the same
      // terminal-major layout the CSV reader produces.
      table.inputs[t * points.size() + k] = points[k][t];
    }
    double value = 0.0;
    try {
      value = parser.Eval();
    } catch (const mu::Parser::exception_type& error) {
      reader.Fail("target", error.GetMsg());
    }
    if (!std::isfinite(value)) {
      reader.Fail("target", fmt::format("not a finite number at point {}", k + 1));
    }
    table.targets.push_back(value);
  }
  return table;
}

void ReadCases(const Reader& reader, const std::optional<fs::path>& file,
               genome::Experiment& experiment) {
  const auto cases = reader.ReadString("cases");
  const auto target = reader.ReadString("target");
  // Stating both kinds is refused, even cases together with points alone.
  if (cases && (target || reader.Find("points"))) {
    reader.Fail("cases", "give either cases or target with points, not both");
  }
  if (cases) {
    experiment.cases = ReadCaseFile(reader, *cases, file);
  } else if (target) {
    experiment.cases = ComputeCases(reader, *target);
  } else if (reader.Find("points")) {
    reader.Fail("points", "points need a target");
  }
}

}  // namespace

// The message is "source: key: reason", or "source: reason" when no key applies, as for a whole
// file that cannot be parsed.
ExperimentError::ExperimentError(std::string source, std::string key, std::string reason)
    : std::runtime_error(key.empty() ? fmt::format("{}: {}", source, reason)
                                     : fmt::format("{}: {}: {}", source, key, reason)),
      source_(std::move(source)),
      key_(std::move(key)),
      reason_(std::move(reason)) {}

int GeneLength(const genome::Experiment& experiment) {
  // This is head + tail, where the tail is head x (arity - 1) + 1 as in CheckSizes: head 7 and
  // arity 2 give 15.
  return experiment.headLength * genome::LargestArity(experiment.functions) + 1;
}

genome::Experiment LoadExperiment(const std::optional<fs::path>& file,
                                  std::span<const std::string> overrides) {
  Statements statements;
  if (file) {
    const std::string source = file->string();
    // The file is read first and the overrides after it, in order, so the last --set of a key
    // wins.
    statements.Add(ParseToml(ReadTextFile(*file, source, ""), source, ""), source);
  }
  for (const std::string& text : overrides) statements.Add(ParseOverride(text), "--set");
  const Reader reader(statements);
  genome::Experiment experiment;
  // ReadParameters must run before CheckSizes, which needs head_length, genes, functions and
  // population_size; the cases are read last.
  ReadParameters(reader, experiment);
  CheckSizes(reader, experiment);
  ReadCases(reader, file, experiment);
  return experiment;
}

}  // namespace gep::study
