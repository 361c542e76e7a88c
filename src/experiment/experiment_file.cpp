#include "experiment/experiment_file.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "experiment/case_file.hpp"
#include "experiment/case_split.hpp"
#include "experiment/digest.hpp"
#include "experiment/keys.hpp"
#include "experiment/target_formula.hpp"
#include "experiment/text_file.hpp"
#include "genome/functions.hpp"
#include "genome/symbol_text.hpp"
#include "selection/measures.hpp"

namespace gep::experiment {

namespace {

namespace fs = std::filesystem;

// Ranges at most this wide are drawn; an experiment that needs a wider one is refused.
constexpr double kLargestRange = 1073741823.0;  // 2^30 - 1
// Every count is held in an int.
constexpr std::int64_t kLargestCount = std::numeric_limits<int>::max();

using Table = std::unique_ptr<toml::table>;

std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "a whole number";
    case toml::node_type::floating_point: return "a number with a fraction";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::array: return "an array";
    case toml::node_type::table: return "a table";
    default: return "a date or time";
  }
}

// A key's value and where it was stated.
struct Stated {
  const toml::node* node = nullptr;
  std::string source;
};

// The statements of every source, the later ones overriding the earlier.
class Statements {
 public:
  Verdict Add(Table table, const std::string& source) {
    for (auto&& [key, node] : *table) {
      const std::string name(key.str());
      if (FindKey(name) == nullptr) return Refusal{source, name, "unknown key"};
      stated_[name] = Stated{&node, source};
    }
    tables_.push_back(std::move(table));
    return std::nullopt;
  }
  const Stated* Find(std::string_view key) const {
    const auto found = stated_.find(key);
    return found == stated_.end() ? nullptr : &found->second;
  }

 private:
  std::vector<Table> tables_;  // owns the nodes stated_ points at
  std::map<std::string, Stated, std::less<>> stated_;
};

// toml++ reports a malformed text by exception; it becomes a refusal here.
// The length of the UTF-8 sequence at the start of `text`; 0 when it is not
// one (a stray or missing continuation byte, an overlong form, a surrogate,
// a code point beyond U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  // The allowed range of the second byte narrows for the leads that could
  // otherwise write an overlong form, a surrogate or too large a code point.
  struct Form {
    unsigned firstLead, lastLead;
    std::size_t length;
    unsigned lowSecond, highSecond;
  };
  constexpr Form kForms[] = {{0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
                             {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F},
                             {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
                             {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F}};
  for (const Form& form : kForms) {
    if (lead < form.firstLead || lead > form.lastLead) continue;
    if (text.size() < form.length || byte(1) < form.lowSecond || byte(1) > form.highSecond) {
      return 0;
    }
    for (std::size_t i = 2; i < form.length; ++i) {
      if ((byte(i) & 0xC0U) != 0x80U) return 0;
    }
    return form.length;
  }
  return 0;
}

// "line N, column M: byte 0xNN is not UTF-8" for the first byte that does not
// begin a UTF-8 sequence, counted as the TOML reader counts (columns in
// characters); nothing when the whole text is UTF-8. The reader itself names
// a line further on.
std::optional<std::string> Utf8Fault(std::string_view text) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) {
      return fmt::format("line {}, column {}: byte 0x{:02X} is not UTF-8", line, column,
                         static_cast<unsigned char>(text[i]));
    }
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    i += length;
  }
  return std::nullopt;
}

Expected<Table> ParseToml(std::string_view text, const std::string& source,
                          const std::string& key) {
  if (const auto fault = Utf8Fault(text)) return Refusal{source, key, *fault};
  try {
    return std::make_unique<toml::table>(toml::parse(text, source));
  } catch (const toml::parse_error& error) {
    return Refusal{source, key,
                   fmt::format("line {}, column {}: {}", error.source().begin.line,
                               error.source().begin.column, error.description())};
  }
}

// "key=value": the value as TOML, or a text key's unquoted text as it stands.
Expected<Table> ParseOverride(const std::string& text, const std::string& source) {
  const std::size_t equals = text.find('=');
  // "key = value" reads as a TOML line does.
  const std::string key(Trim(std::string_view(text).substr(0, equals)));
  if (equals == std::string::npos || key.empty()) {
    return Refusal{source, text, "expected key=value"};
  }
  const std::string value(Trim(std::string_view(text).substr(equals + 1)));
  const KeyRow* row = FindKey(key);
  if (row == nullptr) return Refusal{source, key, "unknown key"};
  auto table = std::make_unique<toml::table>();
  // A list of function names in brackets is TOML: no symbol string starts so.
  const bool array = row->kind == Kind::kFunctionString && value.starts_with('[');
  if (TakesText(row->kind) && !array && !value.starts_with('"') && !value.starts_with('\'')) {
    table->insert_or_assign(key, value);
    return table;
  }
  // The value is parsed alone, so that it cannot state any other key.
  Expected<Table> parsed = ParseToml("value = " + value, source, key);
  if (!parsed) return parsed.refusal();
  if ((*parsed)->size() != 1 || !(*parsed)->contains("value")) {
    return Refusal{source, key, "expected one TOML value"};
  }
  table->insert_or_assign(key, *(*parsed)->get("value"));
  return table;
}

// Finds what each key states and words a refusal at the source that stated it.
class Reader {
 public:
  // `unstatedSource` is where a refusal of a key no source states is stated.
  explicit Reader(const Statements& statements, std::string unstatedSource = "default")
      : statements_(statements), unstatedSource_(std::move(unstatedSource)) {}

  const Stated* Find(std::string_view key) const { return statements_.Find(key); }

  std::string SourceOf(std::string_view key) const {
    const Stated* stated = Find(key);
    return stated ? stated->source : unstatedSource_;
  }

  Refusal Refuse(std::string_view key, std::string reason) const {
    return {SourceOf(key), std::string(key), std::move(reason)};
  }

  // For a check of two keys: names where `key` was stated, or else `otherKey`.
  Refusal Refuse(std::string_view key, std::string reason, std::string_view otherKey) const {
    return {Find(key) ? SourceOf(key) : SourceOf(otherKey), std::string(key), std::move(reason)};
  }

 private:
  const Statements& statements_;
  std::string unstatedSource_;
};

template <typename T>
T& MemberOf(Experiment& experiment, const KeyRow& row) {
  return experiment.*std::get<T Experiment::*>(row.member);
}

Expected<int> ReadCount(const Reader& reader, std::string_view key, const toml::node& node,
                        std::int64_t lowest = 1, std::int64_t highest = kLargestCount) {
  const auto number = node.value_exact<std::int64_t>();
  if (!number) return reader.Refuse(key, "expected a whole number, not " + TypeName(node));
  if (*number < lowest || *number > highest) {
    return reader.Refuse(key, fmt::format("{} is not from {} to {}", *number, lowest, highest));
  }
  return static_cast<int>(*number);
}

// The range of a count that `check` states; 1 to kLargestCount for the others.
std::int64_t LowestCount(Check check) {
  return check == Check::kConstantCount || check == Check::kZeroOrMore ? 0 : 1;
}

std::int64_t HighestCount(Check check) {
  return check == Check::kConstantCount ? genome::kMostConstants : kLargestCount;
}

// A finite number; whole numbers are taken as well.
Expected<double> ReadNumber(const Reader& reader, std::string_view key, const toml::node& node) {
  if (!node.is_number()) return reader.Refuse(key, "expected a number, not " + TypeName(node));
  const double number = node.is_integer() ? static_cast<double>(*node.value_exact<std::int64_t>())
                                          : *node.value_exact<double>();
  if (!std::isfinite(number)) return reader.Refuse(key, "expected a finite number");
  return number;
}

Expected<std::string> ReadString(const Reader& reader, std::string_view key,
                                 const toml::node& node) {
  const auto text = node.value_exact<std::string>();
  if (!text) return reader.Refuse(key, "expected a string, not " + TypeName(node));
  return *text;
}

// The lengths, each at least 1; whether they fit the head is checked with the sizes.
Expected<std::vector<int>> ReadLengths(const Reader& reader, std::string_view key,
                                       const toml::node& node) {
  const toml::array* array = node.as_array();
  if (!array)
    return reader.Refuse(key, "expected an array of whole numbers, not " + TypeName(node));
  if (array->empty()) return reader.Refuse(key, "the list of lengths is empty");
  std::vector<int> lengths;
  for (const toml::node& element : *array) {
    const auto length = element.value_exact<std::int64_t>();
    if (!length) return reader.Refuse(key, "expected whole numbers, not " + TypeName(element));
    if (*length < 1) return reader.Refuse(key, fmt::format("length {} is below 1", *length));
    if (*length > kLargestCount) {
      return reader.Refuse(key, fmt::format("length {} is longer than the head", *length));
    }
    lengths.push_back(static_cast<int>(*length));
  }
  return lengths;
}

// Two finite numbers, the first below the second.
Expected<std::vector<double>> ReadRange(const Reader& reader, std::string_view key,
                                        const toml::node& node) {
  const toml::array* array = node.as_array();
  if (!array || array->size() != 2) {
    return reader.Refuse(key, "expected an array of two numbers, as [-10, 10]");
  }
  std::vector<double> range;
  for (const toml::node& element : *array) {
    const Expected<double> number = ReadNumber(reader, key, element);
    if (!number) return number.refusal();
    range.push_back(*number);
  }
  if (!(range[0] < range[1])) {
    return reader.Refuse(key, fmt::format("{} is not below {}", range[0], range[1]));
  }
  return range;
}

// One of the row's words.
Expected<std::string> ReadChoice(const Reader& reader, const KeyRow& row, const toml::node& node) {
  Expected<std::string> word = ReadString(reader, row.key, node);
  if (!word) return word.refusal();
  for (std::string_view rest = row.choices; !rest.empty();) {
    const std::size_t bar = rest.find('|');
    if (rest.substr(0, bar) == *word) return word;
    rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
  }
  std::string words(row.choices);
  std::ranges::replace(words, '|', ',');
  return reader.Refuse(row.key, fmt::format("\"{}\" is not one of {}", *word, words));
}

Verdict CheckNumber(const Reader& reader, const KeyRow& row, double number) {
  switch (row.check) {
    case Check::kZeroToOne:
      if (number < 0.0 || number > 1.0) {
        return reader.Refuse(row.key, fmt::format("{} is not from 0 to 1", number));
      }
      break;
    case Check::kAboveZero:
      if (number <= 0.0) return reader.Refuse(row.key, fmt::format("{} is not above 0", number));
      break;
    case Check::kNotNegative:
      if (number < 0.0) return reader.Refuse(row.key, fmt::format("{} is below 0", number));
      break;
    default: break;
  }
  return std::nullopt;
}

Verdict CheckFunctions(const Reader& reader, const KeyRow& row, const std::string& functions) {
  if (functions.empty()) return reader.Refuse(row.key, "the function set is empty");
  for (std::size_t i = 0; i < functions.size(); ++i) {
    const char symbol = functions[i];
    if (genome::FindFunction(symbol) == nullptr) {
      return reader.Refuse(row.key, fmt::format("'{}' is not one of the functions \"{}\"", symbol,
                                                genome::kFunctionVocabulary));
    }
    if (functions.find(symbol) != i) {
      return reader.Refuse(row.key, fmt::format("'{}' comes more than once", symbol));
    }
  }
  return std::nullopt;
}

// "+, -, *, /, mod, ...": the names of the functions of `arity` (any for 0).
std::string FunctionNames(int arity) {
  std::string names;
  for (const genome::FunctionRow& function : genome::kFunctions) {
    if (arity != 0 && function.arity != arity) continue;
    if (!names.empty()) names += ", ";
    names += function.name;
  }
  return names;
}

// The symbols of the functions `names` names, in their order.
Expected<std::string> SymbolsNamed(const Reader& reader, const KeyRow& row,
                                   const std::vector<std::string>& names) {
  if (names.empty()) return reader.Refuse(row.key, "the function set is empty");
  std::string symbols;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const genome::FunctionRow* function = genome::FindFunctionNamed(names[i]);
    if (function == nullptr) {
      return reader.Refuse(row.key, fmt::format("\"{}\" is not one of the function names {}",
                                                names[i], FunctionNames(0)));
    }
    if (std::ranges::find(names, names[i]) != names.begin() + static_cast<std::ptrdiff_t>(i)) {
      return reader.Refuse(row.key, fmt::format("\"{}\" comes more than once", names[i]));
    }
    symbols += function->symbol;
  }
  return symbols;
}

// "sin, sq,+": the names between commas, without the spaces around them.
std::vector<std::string> SplitNames(std::string_view text) {
  std::vector<std::string> names;
  while (true) {
    const std::size_t comma = text.find(',');
    std::string_view name = text.substr(0, comma);
    while (name.starts_with(' ')) name.remove_prefix(1);
    while (name.ends_with(' ')) name.remove_suffix(1);
    names.emplace_back(name);
    if (comma == std::string_view::npos) return names;
    text.remove_prefix(comma + 1);
  }
}

// A string of symbols ("+-*/Q"), or a list of names when it holds a comma or
// is one function's name ("+,sin,sq", "sin"); an array of names.
Expected<std::string> ReadFunctions(const Reader& reader, const KeyRow& row,
                                    const toml::node& node) {
  if (const toml::array* array = node.as_array()) {
    std::vector<std::string> names;
    for (const toml::node& element : *array) {
      const auto name = element.value_exact<std::string>();
      if (!name) {
        return reader.Refuse(row.key, "expected function names, not " + TypeName(element));
      }
      names.push_back(*name);
    }
    return SymbolsNamed(reader, row, names);
  }
  Expected<std::string> text = ReadString(reader, row.key, node);
  if (!text) return text.refusal();
  const bool names =
      text->find(',') != std::string::npos || genome::FindFunctionNamed(*text) != nullptr;
  if (names) return SymbolsNamed(reader, row, SplitNames(*text));
  if (Verdict refusal = CheckFunctions(reader, row, *text)) return *refusal;
  return text;
}

// The symbol of a two-argument function given by its symbol or its name.
Expected<char> ReadLinkingFunction(const Reader& reader, const KeyRow& row,
                                   const toml::node& node) {
  const Expected<std::string> text = ReadString(reader, row.key, node);
  if (!text) return text.refusal();
  if (text->size() == 1 && genome::FunctionArity((*text)[0]) == 2) return (*text)[0];
  const genome::FunctionRow* function = genome::FindFunctionNamed(*text);
  if (function != nullptr && function->arity == 2) return function->symbol;
  return reader.Refuse(
      row.key, fmt::format("\"{}\" is not one of the two-argument functions \"{}\" ({})", *text,
                           genome::kTwoArgumentFunctions, FunctionNames(2)));
}

// Reads what `row`'s key states into its member, checked on its own.
Verdict ReadKey(const Reader& reader, const KeyRow& row, const toml::node& node,
                Experiment& experiment) {
  switch (row.kind) {
    case Kind::kCount: {
      const Expected<int> count =
          ReadCount(reader, row.key, node, LowestCount(row.check), HighestCount(row.check));
      if (!count) return count.refusal();
      MemberOf<int>(experiment, row) = *count;
      return std::nullopt;
    }
    case Kind::kRate:
    case Kind::kNumber: {
      const Expected<double> number = ReadNumber(reader, row.key, node);
      if (!number) return number.refusal();
      if (Verdict refusal = CheckNumber(reader, row, *number)) return refusal;
      MemberOf<double>(experiment, row) = *number;
      return std::nullopt;
    }
    case Kind::kLengths: {
      Expected<std::vector<int>> lengths = ReadLengths(reader, row.key, node);
      if (!lengths) return lengths.refusal();
      MemberOf<std::vector<int>>(experiment, row) = std::move(*lengths);
      return std::nullopt;
    }
    case Kind::kFunctionString: {
      Expected<std::string> functions = ReadFunctions(reader, row, node);
      if (!functions) return functions.refusal();
      MemberOf<std::string>(experiment, row) = std::move(*functions);
      return std::nullopt;
    }
    case Kind::kLinkingCharacter: {
      const Expected<char> symbol = ReadLinkingFunction(reader, row, node);
      if (!symbol) return symbol.refusal();
      MemberOf<char>(experiment, row) = *symbol;
      return std::nullopt;
    }
    case Kind::kRange: {
      Expected<std::vector<double>> range = ReadRange(reader, row.key, node);
      if (!range) return range.refusal();
      MemberOf<std::vector<double>>(experiment, row) = std::move(*range);
      return std::nullopt;
    }
    case Kind::kChoice: {
      Expected<std::string> word = ReadChoice(reader, row, node);
      if (!word) return word.refusal();
      MemberOf<std::string>(experiment, row) = std::move(*word);
      return std::nullopt;
    }
    case Kind::kColumnName: {
      // Whether the case file has the column is checked with the cases.
      Expected<std::string> name = ReadString(reader, row.key, node);
      if (!name) return name.refusal();
      MemberOf<std::string>(experiment, row) = std::move(*name);
      return std::nullopt;
    }
    default: return std::nullopt;  // the cases: read after every other key
  }
}

// Every stated key that is checked on its own, in table order. The roulette's
// points and the cases depend on other keys and are read after.
Verdict ReadEachKey(const Reader& reader, Experiment& experiment) {
  for (const KeyRow& row : kKeys) {
    const Stated* stated = reader.Find(row.key);
    if (stated == nullptr || row.check == Check::kDrawablePoints) continue;
    if (Verdict refusal = ReadKey(reader, row, *stated->node, experiment)) return refusal;
  }
  return std::nullopt;
}

Verdict CheckLengthsFitTheHead(const Reader& reader, const Experiment& experiment) {
  for (const KeyRow& row : kKeys) {
    if (row.check != Check::kOneToHeadLength) continue;
    for (const int length : experiment.*std::get<std::vector<int> Experiment::*>(row.member)) {
      if (length > experiment.headLength) {
        return reader.Refuse(
            row.key,
            fmt::format("length {} is longer than the head ({})", length, experiment.headLength),
            "head_length");
      }
    }
  }
  return std::nullopt;
}

Verdict CheckPositions(const Reader& reader, const Experiment& experiment) {
  const double tail =
      static_cast<double>(genome::TailLength(experiment.headLength, experiment.functions));
  const double domain = experiment.constants == 0              ? 0.0
                        : experiment.constantDomainLength == 0 ? tail
                                                               : experiment.constantDomainLength;
  const double chromosomeLength = experiment.genes * (experiment.headLength + tail + domain);
  const double positions = experiment.populationSize * chromosomeLength;
  if (positions > kLargestRange) {
    return reader.Refuse(
        KeyOf(&Experiment::populationSize),
        fmt::format("{} chromosomes of {} symbols make {} positions, more than {}",
                    experiment.populationSize, chromosomeLength, positions, kLargestRange));
  }
  // Constant mutation draws one of the population's constants.
  const double constants =
      static_cast<double>(experiment.populationSize) * experiment.genes * experiment.constants;
  if (constants > kLargestRange) {
    return reader.Refuse(KeyOf(&Experiment::constants),
                         fmt::format("{} chromosomes of {} genes of {} make {} constants, more "
                                     "than {}",
                                     experiment.populationSize, experiment.genes,
                                     experiment.constants, constants, kLargestRange),
                         KeyOf(&Experiment::populationSize));
  }
  return std::nullopt;
}

// Integer constants are drawn from the whole numbers of the range, one draw
// of the run's generator covering them all.
Verdict CheckIntegerConstantRange(const Reader& reader, const Experiment& experiment) {
  if (experiment.constantKind != "integer") return std::nullopt;
  const double low = std::ceil(experiment.constantRange[0]);
  const double high = std::floor(experiment.constantRange[1]);
  const std::string_view key = KeyOf(&Experiment::constantRange);
  if (low > high) {
    return reader.Refuse(key,
                         fmt::format("[{}, {}] holds no whole number", experiment.constantRange[0],
                                     experiment.constantRange[1]),
                         KeyOf(&Experiment::constantKind));
  }
  if (high - low > kLargestRange) {
    return reader.Refuse(
        key,
        fmt::format("[{}, {}] holds more than {} whole numbers", experiment.constantRange[0],
                    experiment.constantRange[1], kLargestRange + 1),
        KeyOf(&Experiment::constantKind));
  }
  return std::nullopt;
}

// Tuning moves constants continuously, which whole numbers could not follow.
Verdict CheckTunedConstantsAreReal(const Reader& reader, const Experiment& experiment) {
  if (experiment.constantOptimization == "none" || experiment.constantKind == "real") {
    return std::nullopt;
  }
  return reader.Refuse(KeyOf(&Experiment::constantOptimization),
                       fmt::format("\"{}\" tunes real constants, not {} ones",
                                   experiment.constantOptimization, experiment.constantKind),
                       KeyOf(&Experiment::constantKind));
}

// "rmse, mse, mae or r2".
std::string WeighingMeasures() {
  std::vector<std::string_view> words;
  for (const genome::FitnessMeasureName& row : genome::kFitnessMeasures) {
    if (genome::TakesWeights(row.measure)) words.push_back(row.name);
  }
  return fmt::format("{} or {}", fmt::join(words.begin(), words.end() - 1, ", "), words.back());
}

// Only the error measures weigh their cases; `key` names the weights.
Verdict CheckWeightsFitTheMeasure(const Reader& reader, const Experiment& experiment, bool weighted,
                                  std::string_view key) {
  if (!weighted || genome::TakesWeights(genome::FitnessMeasureNamed(experiment.fitness))) {
    return std::nullopt;
  }
  return reader.Refuse(key,
                       fmt::format("fitness \"{}\" takes no weights; weights need fitness {}",
                                   experiment.fitness, WeighingMeasures()),
                       KeyOf(&Experiment::fitness));
}

// The points of the roulette: as stated, or 10 x population_size, since a
// fixed count would starve larger populations.
Verdict ReadDrawablePoints(const Reader& reader, const KeyRow& row, Experiment& experiment) {
  int& points = MemberOf<int>(experiment, row);
  if (const Stated* stated = reader.Find(row.key)) {
    const Expected<int> count = ReadCount(reader, row.key, *stated->node);
    if (!count) return count.refusal();
    if (*count > kLargestRange) {
      return reader.Refuse(row.key, fmt::format("{} is more than {}", *count, kLargestRange));
    }
    points = *count;
    return std::nullopt;
  }
  const double perPopulation = 10.0 * experiment.populationSize;
  if (perPopulation > kLargestRange) {
    return reader.Refuse(
        row.key,
        fmt::format("10 x {} is {}, more than {}", KeyOf(&Experiment::populationSize),
                    perPopulation, kLargestRange),
        KeyOf(&Experiment::populationSize));
  }
  points = static_cast<int>(perPopulation);
  return std::nullopt;
}

// The checks that involve several keys, and the values that follow from others.
Verdict CheckSizes(const Reader& reader, Experiment& experiment) {
  if (Verdict refusal = CheckLengthsFitTheHead(reader, experiment)) return refusal;
  if (Verdict refusal = CheckPositions(reader, experiment)) return refusal;
  if (Verdict refusal = CheckIntegerConstantRange(reader, experiment)) return refusal;
  if (Verdict refusal = CheckTunedConstantsAreReal(reader, experiment)) return refusal;
  if (Verdict refusal = CheckWeightsFitTheMeasure(
          reader, experiment, !experiment.weightColumn.empty(), KeyOf(&Experiment::weightColumn))) {
    return refusal;
  }
  for (const KeyRow& row : kKeys) {
    if (row.check != Check::kDrawablePoints) continue;
    if (Verdict refusal = ReadDrawablePoints(reader, row, experiment)) return refusal;
  }
  return std::nullopt;
}

// A string key's text; none when the key is not stated.
Expected<std::optional<std::string>> StatedText(const Reader& reader, std::string_view key) {
  const Stated* stated = reader.Find(key);
  if (stated == nullptr) return std::optional<std::string>();
  Expected<std::string> text = ReadString(reader, key, *stated->node);
  if (!text) return text.refusal();
  return std::optional<std::string>(std::move(*text));
}

// The values of every terminal at each point: a flat array for one terminal,
// an array per point for several.
Expected<std::vector<std::vector<double>>> ReadPoints(const Reader& reader,
                                                      std::size_t terminalCount) {
  const toml::node& node = *reader.Find("points")->node;
  const toml::array* array = node.as_array();
  if (!array) return reader.Refuse("points", "expected an array, not " + TypeName(node));
  if (array->empty()) return reader.Refuse("points", "no points");
  std::vector<std::vector<double>> points;
  for (std::size_t index = 0; index < array->size(); ++index) {
    const toml::node& element = *array->get(index);
    const toml::array* values = element.as_array();
    const bool allNumbers =
        values && std::ranges::all_of(*values, [](const toml::node& v) { return v.is_number(); });
    if (terminalCount == 1 && !values && element.is_number()) {
      points.push_back({*element.value<double>()});
    } else if (allNumbers && values->size() == terminalCount) {
      points.emplace_back();
      for (const toml::node& value : *values) points.back().push_back(*value.value<double>());
    } else {
      return reader.Refuse("points",
                           fmt::format("point {} is not {} number{}, one per terminal", index + 1,
                                       terminalCount, terminalCount == 1 ? "" : "s"));
    }
    for (const double value : points.back()) {
      if (!std::isfinite(value)) {
        return reader.Refuse("points", fmt::format("point {} is not finite", index + 1));
      }
    }
  }
  return points;
}

Expected<genome::CaseTable> TargetCases(const Reader& reader, const std::string& target) {
  if (!reader.Find("points")) return reader.Refuse("target", "a target needs its points");
  const std::string where = reader.SourceOf("target");
  const Expected<std::vector<std::string>> variables = FormulaVariables(target, where);
  if (!variables) return variables.refusal();
  const auto points = ReadPoints(reader, variables->size());
  if (!points) return points.refusal();
  return ComputeTargets(target, *variables, *points, where);
}

// A case file's path: as stated when absolute, else in the experiment file's folder.
fs::path CaseFilePath(const std::optional<fs::path>& file, const std::string& stated) {
  const fs::path base = file ? file->parent_path() : fs::path();
  const fs::path named(stated);
  return named.is_absolute() ? named : base / named;
}

// Weights come from a column of a case file; whether the measure weighs its
// cases is checked with the other keys.
Verdict CheckWeightColumn(const Reader& reader, bool caseFile, const Experiment& experiment) {
  if (experiment.weightColumn.empty() || caseFile) return std::nullopt;
  return reader.Refuse(KeyOf(&Experiment::weightColumn),
                       "weights are a column of a case file, and no cases file is given", "cases");
}

// The keys that state cases, which given data replace.
constexpr std::string_view kCaseKeys[] = {"cases", "target", "points", "weight_column"};

// Cases given as data: no key may state them too, and their weights fit the measure.
Verdict TakeGivenCases(const Reader& reader, genome::CaseTable cases, Experiment& experiment) {
  for (const std::string_view key : kCaseKeys) {
    if (reader.Find(key)) return reader.Refuse(key, "the cases are given as data, not by this key");
  }
  if (Verdict refusal =
          CheckWeightsFitTheMeasure(reader, experiment, !cases.weights.empty(), kGivenWeightsKey)) {
    return refusal;
  }
  experiment.cases = std::move(cases);
  return std::nullopt;
}

Verdict ReadCases(const Reader& reader, const std::optional<fs::path>& file, const GivenData& given,
                  Experiment& experiment) {
  if (given.cases) return TakeGivenCases(reader, *given.cases, experiment);
  const auto cases = StatedText(reader, "cases");
  if (!cases) return cases.refusal();
  const auto target = StatedText(reader, "target");
  if (!target) return target.refusal();
  if (*cases && (*target || reader.Find("points"))) {
    return reader.Refuse("cases", "give either cases or target with points, not both");
  }
  if (Verdict refusal = CheckWeightColumn(reader, cases->has_value(), experiment)) return refusal;
  Expected<genome::CaseTable> table = experiment.cases;
  if (*cases) {
    table = ReadCaseFile(CaseFilePath(file, **cases), reader.SourceOf("cases"),
                         {"cases", experiment.weightColumn});
  } else if (*target) {
    table = TargetCases(reader, **target);
  } else if (reader.Find("points")) {
    return reader.Refuse("points", "points need a target");
  }
  if (!table) return table.refusal();
  experiment.cases = std::move(*table);
  return std::nullopt;
}

// "x, y": the input columns of `cases` as a header names them.
std::string InputColumns(const genome::CaseTable& cases) {
  std::string text;
  for (const char terminal : cases.terminals) {
    if (!text.empty()) text += ", ";
    text += cases.Names().Of(terminal);
  }
  return text;
}

// Test cases of the training cases' columns; `name` says where they come from.
Verdict TakeTestCases(const Reader& reader, genome::CaseTable test, std::string_view name,
                      Experiment& experiment) {
  if (test.terminals != experiment.cases.terminals || test.names != experiment.cases.names) {
    return reader.Refuse("test_cases",
                         fmt::format("{}: input columns {}, where the cases have {}", name,
                                     InputColumns(test), InputColumns(experiment.cases)));
  }
  experiment.testCases = std::move(test);
  return std::nullopt;
}

Verdict ReadTestCaseFile(const Reader& reader, const std::optional<fs::path>& file,
                         const std::string& stated, Experiment& experiment) {
  const fs::path path = CaseFilePath(file, stated);
  Expected<genome::CaseTable> test =
      ReadCaseFile(path, reader.SourceOf("test_cases"), {"test_cases", experiment.weightColumn});
  if (!test) return test.refusal();
  return TakeTestCases(reader, std::move(*test), path.string() + " line 1", experiment);
}

// round(test_fraction x cases) rows drawn aside by split_seed's own generator.
Verdict SplitOffTestCases(const Reader& reader, Experiment& experiment) {
  const int count = experiment.cases.caseCount();
  const auto testCount = static_cast<int>(std::lround(experiment.testFraction * count));
  if (testCount < 1 || testCount >= count) {
    return reader.Refuse(KeyOf(&Experiment::testFraction),
                         fmt::format("{} of {} cases makes {} test cases: a split needs at least "
                                     "one case on each side",
                                     experiment.testFraction, count, testCount));
  }
  const std::vector<int> rows =
      DrawTestRows(count, testCount, static_cast<std::uint32_t>(experiment.splitSeed));
  SplitCases split = SplitAtRows(experiment.cases, rows);
  experiment.cases = std::move(split.training);
  experiment.testCases = std::move(split.test);
  return std::nullopt;
}

// Each side of a weighted split must weigh something, or its means are 0 / 0.
Verdict CheckWeightsOfEachSide(const Reader& reader, const Experiment& experiment) {
  const auto weightSum = [](const genome::CaseTable& cases) {
    double sum = 0.0;
    for (const double weight : cases.weights) sum += weight;
    return sum;
  };
  if (experiment.cases.weights.empty() || experiment.testFraction == 0.0) return std::nullopt;
  for (const genome::CaseTable* side : {&experiment.cases, &experiment.testCases}) {
    if (weightSum(*side) > 0.0) continue;
    return reader.Refuse(
        KeyOf(&Experiment::weightColumn),
        fmt::format("the {} cases of split_seed {} weigh 0 in all",
                    side == &experiment.cases ? "training" : "test", experiment.splitSeed),
        KeyOf(&Experiment::testFraction));
  }
  return std::nullopt;
}

// The measures that sort cases into classes take targets 0 and 1; sensitivity
// x specificity needs a case of each class.
Verdict CheckClassTargets(const Reader& reader, std::string_view key,
                          const genome::CaseTable& cases, const std::string& measure) {
  const auto notAClass = std::ranges::find_if(
      cases.targets, [](double target) { return target != 0.0 && target != 1.0; });
  if (notAClass != cases.targets.end()) {
    return reader.Refuse(key,
                         fmt::format("case {} has target {}, not 0 or 1: fitness \"{}\" sorts "
                                     "cases into classes 0 and 1",
                                     notAClass - cases.targets.begin() + 1, *notAClass, measure),
                         KeyOf(&Experiment::fitness));
  }
  return std::nullopt;
}

// The test cases: a file of the cases' columns, or a split of the cases.
Verdict ReadHeldOutCases(const Reader& reader, const std::optional<fs::path>& file,
                         const GivenData& given, Experiment& experiment) {
  const auto testFile = StatedText(reader, "test_cases");
  if (!testFile) return testFile.refusal();
  if (given.testCases && *testFile) {
    return reader.Refuse("test_cases", "the test cases are given as data, not by this key");
  }
  if ((*testFile || given.testCases) && experiment.testFraction > 0.0) {
    return reader.Refuse(KeyOf(&Experiment::testFraction),
                         "give either test_cases or test_fraction, not both", "test_cases");
  }
  if (given.testCases) return TakeTestCases(reader, *given.testCases, "test data", experiment);
  if (*testFile) return ReadTestCaseFile(reader, file, **testFile, experiment);
  if (experiment.testFraction == 0.0) return std::nullopt;
  if (Verdict refusal = SplitOffTestCases(reader, experiment)) return refusal;
  return CheckWeightsOfEachSide(reader, experiment);
}

Verdict CheckCasesFitTheMeasure(const Reader& reader, const Experiment& experiment) {
  const genome::FitnessMeasure measure = genome::FitnessMeasureNamed(experiment.fitness);
  if (!genome::SortsIntoClasses(measure)) return std::nullopt;
  if (Verdict refusal = CheckClassTargets(reader, "cases", experiment.cases, experiment.fitness)) {
    return refusal;
  }
  if (Verdict refusal =
          CheckClassTargets(reader, "test_cases", experiment.testCases, experiment.fitness)) {
    return refusal;
  }
  const auto ones = std::ranges::count(experiment.cases.targets, 1.0);
  if (measure == genome::FitnessMeasure::kSensitivity &&
      (ones == 0 || ones == experiment.cases.caseCount())) {
    return reader.Refuse("cases",
                         fmt::format("every case has target {}: fitness \"{}\" needs cases of "
                                     "both classes",
                                     ones == 0 ? 0 : 1, experiment.fitness),
                         KeyOf(&Experiment::fitness));
  }
  return std::nullopt;
}

// The roulette multiplies a fitness by its points and sums the population's
// fitnesses: products up to this stay far from the largest double.
constexpr double kLargestWheelProduct = 1e300;

// A wheel that can be spun. Each slice drops its fraction, so with no more
// points than chromosomes a population of equal fitness gets slices just
// below one point each, and the wheel keeps no point to draw from. A maximum
// fitness beyond what the points and the population can multiply would make
// the slices infinite.
Verdict CheckRoulette(const Reader& reader, const Experiment& experiment) {
  if (experiment.roulettePoints <= experiment.populationSize) {
    return reader.Refuse(KeyOf(&Experiment::roulettePoints),
                         fmt::format("{} is not above {} {}: the wheel needs more points than it "
                                     "has slices",
                                     experiment.roulettePoints, KeyOf(&Experiment::populationSize),
                                     experiment.populationSize),
                         KeyOf(&Experiment::populationSize));
  }
  const int caseCount = experiment.cases.caseCount();
  const double maxFitness = selection::MaximumFitness(
      genome::FitnessMeasureNamed(experiment.fitness), experiment.selectionRange, caseCount);
  // The points always outnumber the chromosomes here.
  const double points = experiment.roulettePoints;
  if (maxFitness * points <= kLargestWheelProduct) return std::nullopt;
  return reader.Refuse(KeyOf(&Experiment::selectionRange),
                       fmt::format("{} makes the maximum fitness {}, which times the {} roulette "
                                   "points passes {}",
                                   experiment.selectionRange, maxFitness, experiment.roulettePoints,
                                   kLargestWheelProduct));
}

Verdict ReadStatements(const std::optional<fs::path>& file, std::span<const std::string> overrides,
                       const std::string& overridesSource, Statements& statements) {
  if (file) {
    const std::string source = file->string();
    const Expected<std::string> text = ReadTextFile(*file, source, "", "cannot be read");
    if (!text) return text.refusal();
    Expected<Table> table = ParseToml(*text, source, "");
    if (!table) return table.refusal();
    if (Verdict refusal = statements.Add(std::move(*table), source)) return refusal;
  }
  for (const std::string& text : overrides) {
    Expected<Table> table = ParseOverride(text, overridesSource);
    if (!table) return table.refusal();
    if (Verdict refusal = statements.Add(std::move(*table), overridesSource)) return refusal;
  }
  return std::nullopt;
}

// The record's fields that are not keys: read by ReadRecordedTerminals or by the caller.
constexpr std::string_view kRecordFields[] = {"digest", "terminals", "names", "case_count",
                                              "test_case_count"};

// Appends a record's value to `into` as the TOML value a file would state;
// false for a value no experiment file can state (null, an object).
bool AppendTomlValue(const nlohmann::json& value, toml::array& into) {
  switch (value.type()) {
    case nlohmann::json::value_t::string: into.push_back(value.get<std::string>()); return true;
    case nlohmann::json::value_t::boolean: into.push_back(value.get<bool>()); return true;
    case nlohmann::json::value_t::number_integer:
      into.push_back(value.get<std::int64_t>());
      return true;
    case nlohmann::json::value_t::number_unsigned:
      // Above the largest whole number TOML holds: kept as a number, refused as a count.
      if (value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
        into.push_back(value.get<double>());
      } else {
        into.push_back(value.get<std::int64_t>());
      }
      return true;
    case nlohmann::json::value_t::number_float: into.push_back(value.get<double>()); return true;
    case nlohmann::json::value_t::array: {
      toml::array elements;
      for (const nlohmann::json& element : value) {
        if (!AppendTomlValue(element, elements)) return false;
      }
      into.push_back(std::move(elements));
      return true;
    }
    default: return false;
  }
}

// The record's keys as the statements of one source; the keys that state the
// cases are no part of a record.
Verdict StateRecord(const nlohmann::json& record, const std::string& where,
                    Statements& statements) {
  if (!record.is_object()) return Refusal{where, "experiment", "expected an object"};
  auto table = std::make_unique<toml::table>();
  for (const auto& [key, value] : record.items()) {
    if (std::ranges::find(kRecordFields, key) != std::end(kRecordFields)) continue;
    const KeyRow* row = FindKey(key);
    if (row == nullptr || std::holds_alternative<std::monostate>(row->member)) {
      return Refusal{where, key, "not a key of an experiment's record"};
    }
    toml::array holder;
    if (!AppendTomlValue(value, holder)) {
      return Refusal{where, key, "expected a number, a string or an array"};
    }
    table->insert_or_assign(key, *holder.get(0));
  }
  return statements.Add(std::move(table), where);
}

// The recorded terminals and, when the columns have names, their names, which
// must give those terminals as a case file's header would.
Expected<genome::CaseTable> ReadRecordedTerminals(const nlohmann::json& record,
                                                  const std::string& where) {
  const auto terminals = record.find("terminals");
  std::optional<std::string> symbols;
  if (terminals != record.end() && terminals->is_string()) {
    symbols = genome::SymbolsOfText(terminals->get<std::string>());
  }
  genome::CaseTable cases;
  if (!symbols || symbols->empty()) return Refusal{where, "terminals", "expected terminal symbols"};
  cases.terminals = std::move(*symbols);
  const auto names = record.find("names");
  std::vector<std::string> columns;
  if (names != record.end()) {
    std::optional<std::vector<std::string>> read = ReadNamesRecord(*names, cases.terminals);
    if (!read) return Refusal{where, "names", "does not name each terminal once"};
    columns = std::move(*read);
  } else {
    for (std::size_t t = 0; t < cases.terminals.size(); ++t) {
      columns.push_back(genome::SymbolText(cases.terminals.substr(t, 1)));
    }
  }
  const std::string key = names != record.end() ? "names" : "terminals";
  for (const std::string& column : columns) {
    if (const auto fault = TerminalNameFault(column)) return Refusal{where, key, *fault};
  }
  std::vector<std::string> sorted = columns;
  std::ranges::sort(sorted);
  const std::optional<genome::NamedTerminals> named = genome::NameTerminals(columns);
  if (!named || named->terminals != cases.terminals ||
      std::ranges::adjacent_find(sorted) != sorted.end()) {
    return Refusal{where, key, "are not the terminals of a case file's columns"};
  }
  cases.names = named->names;
  return cases;
}

}  // namespace

Expected<Experiment> ReadExperimentRecord(const nlohmann::json& record, const std::string& where) {
  Statements statements;
  if (Verdict refusal = StateRecord(record, where, statements)) return std::move(*refusal);
  const Reader reader(statements);
  Experiment experiment;
  if (Verdict refusal = ReadEachKey(reader, experiment)) return std::move(*refusal);
  if (Verdict refusal = CheckSizes(reader, experiment)) return std::move(*refusal);
  Expected<genome::CaseTable> cases = ReadRecordedTerminals(record, where);
  if (!cases) return cases.refusal();
  experiment.cases = std::move(*cases);
  return experiment;
}

Expected<Experiment> LoadExperiment(const std::optional<fs::path>& file,
                                    std::span<const std::string> overrides) {
  return LoadExperiment(file, overrides, GivenData{});
}

Expected<Experiment> LoadExperiment(const std::optional<fs::path>& file,
                                    std::span<const std::string> overrides,
                                    const GivenData& given) {
  Statements statements;
  if (Verdict refusal = ReadStatements(file, overrides, given.settingsSource, statements)) {
    return std::move(*refusal);
  }
  // Given data are stated where the caller states its settings.
  const bool dataGiven = given.cases || given.testCases;
  const Reader reader(statements, dataGiven ? given.settingsSource : "default");
  Experiment experiment;
  if (Verdict refusal = ReadEachKey(reader, experiment)) return std::move(*refusal);
  if (Verdict refusal = CheckSizes(reader, experiment)) return std::move(*refusal);
  if (Verdict refusal = ReadCases(reader, file, given, experiment)) return std::move(*refusal);
  if (Verdict refusal = ReadHeldOutCases(reader, file, given, experiment)) {
    return std::move(*refusal);
  }
  if (Verdict refusal = CheckCasesFitTheMeasure(reader, experiment)) return std::move(*refusal);
  if (Verdict refusal = CheckRoulette(reader, experiment)) return std::move(*refusal);
  return experiment;
}

}  // namespace gep::experiment
