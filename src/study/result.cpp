/*
 * Turns a run's outcome into a one-line JSON result and reads such lines back. MakeRunResult
 * copies a run summary, splits its flat constants per gene and can build a formula. AddFigures
 * adds train and test fit figures when the experiment differs from the program's default.
 * FormatResultLine writes the fields by hand in a fixed order and appends the experiment record as
 * it is. ParseResultLine reads the experiment record first, or keeps the program's own sizes when
 * the record is absent, because the outcome, chromosome and constants checks depend on it; any
 * failure becomes a refusal carrying a reason.
 */
#include "study/result.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>
#include <nlohmann/json.hpp>

#include "experiment/keys.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"
#include "genome/symbol_text.hpp"
#include "report/format.hpp"
#include "study/formula.hpp"

namespace gep::study {

namespace {

using Json = nlohmann::json;

// The endings that leave a result, by the word a result line gives each.
struct EndingWord {
  run::Ending ending;
  std::string_view name;
};
// Only these three endings have a result word: EndingName asserts on any other, and EndingNamed
// maps a word back to its ending.
constexpr std::array<EndingWord, 3> kEndingWords = {
    {{run::Ending::kSolved, "solved"},
     {run::Ending::kLastGeneration, "last-generation"},
     {run::Ending::kExtinct, "extinct"}}};

// "solved, last-generation or extinct"
std::string EndingWordsInProse() {
  // Follows the table's order, with ", " between words and " or " before the last.
  std::string words;
  for (std::size_t i = 0; i < kEndingWords.size(); ++i) {
    if (i > 0) words += i + 1 == kEndingWords.size() ? " or " : ", ";
    words += kEndingWords[i].name;
  }
  return words;
}

// A number of a result line as fmt writes a double: "0.0001", "1e+16".
void AppendFormatted(std::string& line, double value) {
  // fmt's default format for a double is its shortest round-trip form.
  fmt::format_to(std::back_inserter(line), "{}", value);
}

// A JSON array with no spaces: {0.5, 1} gives "[0.5,1]", and an empty vector gives "[]".
void AppendDoubles(std::string& line, const std::vector<double>& values) {
  line += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += ',';
    AppendFormatted(line, values[i]);
  }
  line += ']';
}

// A constant reads back with its sign even when it is zero: JSON readers take
// "-0" for the whole number 0, but "-0.0" for the double.
void AppendConstants(std::string& line, const std::vector<std::vector<double>>& constants) {
  line += ",\"constants\":[";
  for (std::size_t gene = 0; gene < constants.size(); ++gene) {
    if (gene > 0) line += ',';
    line += '[';
    for (std::size_t j = 0; j < constants[gene].size(); ++j) {
      const double value = constants[gene][j];
      assert(std::isfinite(value) && "a chromosome's constants are finite");
      if (j > 0) line += ',';
      if (value == 0.0 && std::signbit(value)) {
        line += "-0.0";
      } else {
        report::AppendShortest(line, value);
      }
    }
    line += ']';
  }
  line += ']';
}

// ,"train":{"rmse":0.5,"mae":0.25,"r2":0.75}, its figures written as the
// line's other numbers are.
void AppendFit(std::string& line, std::string_view name, const Fit& fit) {
  // FitJson receives AppendFormatted, so its figures are written like the line's other numbers.
  fmt::format_to(std::back_inserter(line), ",\"{}\":{}", name, FitJson(fit, AppendFormatted));
}

// Each reader returns false with the reason set when the field is absent or
// has the wrong type or range.
bool ReadInteger(const Json& object, std::string_view key, std::int64_t low, std::int64_t high,
                 std::int64_t& value, std::string& error) {
  const auto field = object.find(key);
  if (field == object.end()) {
    error = fmt::format("no field \"{}\"", key);
    return false;
  }
  if (!field->is_number_integer()) {
    error = fmt::format("field \"{}\" is not a whole number", key);
    return false;
  }
  // nlohmann stores a non-negative number above int64's range as unsigned; it is compared with
  // high before any cast, so 2^63 with high 2^31 - 1 is refused instead of being read as negative.
  const bool isUnsigned = field->is_number_unsigned();
  const std::uint64_t unsignedValue = isUnsigned ? field->get<std::uint64_t>() : 0;
  if (isUnsigned && unsignedValue > static_cast<std::uint64_t>(high)) {
    error = fmt::format("field \"{}\" is not from {} to {}", key, low, high);
    return false;
  }
  value = isUnsigned ? static_cast<std::int64_t>(unsignedValue) : field->get<std::int64_t>();
  // Both bounds are applied to the signed value; the unsigned check above only guards the
  // conversion.
  if (value < low || value > high) {
    error = fmt::format("field \"{}\" is not from {} to {}", key, low, high);
    return false;
  }
  return true;
}

bool ReadString(const Json& object, std::string_view key, std::string& value, std::string& error) {
  const auto field = object.find(key);
  if (field == object.end() || !field->is_string()) {
    error = field == object.end() ? fmt::format("no field \"{}\"", key)
                                  : fmt::format("field \"{}\" is not a string", key);
    return false;
  }
  value = field->get<std::string>();
  return true;
}

bool ReadDoubles(const Json& object, std::string_view key, std::size_t count,
                 std::vector<double>& values, std::string& error) {
  const auto field = object.find(key);
  if (field == object.end() || !field->is_array()) {
    error = field == object.end() ? fmt::format("no field \"{}\"", key)
                                  : fmt::format("field \"{}\" is not an array", key);
    return false;
  }
  // count is the number of generations the run listed, so the array must hold exactly one number
  // per listed generation, whole or not.
  if (field->size() != count) {
    error = fmt::format("field \"{}\" has {} values where the run listed {} generations", key,
                        field->size(), count);
    return false;
  }
  values.clear();
  for (const Json& element : *field) {
    if (!element.is_number()) {
      error = fmt::format("field \"{}\" holds a value that is not a number", key);
      return false;
    }
    values.push_back(element.get<double>());
  }
  return true;
}

// The figures of "train" or "test", when the line has them.
bool ReadFit(const Json& object, std::string_view name, std::optional<Fit>& fit,
             std::string& error) {
  const auto field = object.find(name);
  // A missing figure is no error and leaves fit as it was.
  if (field == object.end()) return true;
  // Fields the fit object has beyond its figures are ignored.
  const experiment::Expected<Fit> read = ReadFitJson(*field, OtherFields::kIgnored);
  if (!read) {
    error = fmt::format("field \"{}\" {}", name, read.refusal().reason);
    return false;
  }
  fit = *read;
  return true;
}

std::optional<run::Ending> EndingNamed(std::string_view name) {
  const auto word = std::ranges::find(kEndingWords, name, &EndingWord::name);
  if (word == kEndingWords.end()) return std::nullopt;
  return word->ending;
}

// What a line's experiment allows: its generations and its chromosomes.
struct ResultSizes {
  ResultExperiment experiment;
  // Set to -1 when the genes would pass int's range, a length no chromosome's size can equal.
  std::int64_t chromosomeLength = genome::kChromosomeLength;
  std::string symbols = genome::SymbolSet{}.symbols;
  std::vector<std::string> terminalNames;
  std::int64_t genes = genome::kGeneCount;
  std::int64_t geneLength = genome::kGeneLength;
  std::int64_t constants = 0;  // per gene
  // The digits at the end of each gene, 0 when there are no constants.
  std::int64_t domainLength = 0;
};

// The recorded "terminals" as symbols.
bool ReadTerminals(const Json& record, std::string& terminals, std::string& error) {
  std::string text;
  if (!ReadString(record, "terminals", text, error)) return false;
  // Text that SymbolsOfText cannot turn into symbols is refused.
  std::optional<std::string> symbols = genome::SymbolsOfText(text);
  if (!symbols) {
    error = "experiment field \"terminals\" is not terminal symbols";
    return false;
  }
  terminals = std::move(*symbols);
  return true;
}

// The recorded map from the terminals' text to their names, when there is one.
bool ReadTerminalNames(const Json& record, std::string_view terminals,
                       std::vector<std::string>& names, std::string& error) {
  const auto field = record.find("names");
  // Without "names" the names stay empty; when present, ReadNamesRecord must give one name per
  // terminal in order.
  if (field == record.end()) return true;
  std::optional<std::vector<std::string>> read = experiment::ReadNamesRecord(*field, terminals);
  if (!read) {
    error = "experiment field \"names\" does not give each terminal's name in order";
    return false;
  }
  names = std::move(*read);
  return true;
}

bool ReadExperimentCount(const Json& record, std::string_view key, std::int64_t& value,
                         std::string& error) {
  // Counts run from 1 to int's maximum, and the reason gains the prefix "experiment ".
  if (ReadInteger(record, key, 1, std::numeric_limits<int>::max(), value, error)) return true;
  error = "experiment " + error;
  return false;
}

// The recorded count of constants and length of their domain; a record states
// them only when the experiment has constants.
bool ReadConstantSizes(const Json& record, std::int64_t tail, ResultSizes& sizes,
                       std::string& error) {
  const std::string_view constants = experiment::KeyOf(&experiment::Experiment::constants);
  const std::string_view domain = experiment::KeyOf(&experiment::Experiment::constantDomainLength);
  // A missing count keeps 0 constants; a present one must lie from 0 to kMostConstants.
  if (record.contains(constants) &&
      !ReadInteger(record, constants, 0, genome::kMostConstants, sizes.constants, error)) {
    error = "experiment " + error;
    return false;
  }
  sizes.domainLength = 0;
  // With no constants there is no domain and the alphabet stays as it is.
  if (sizes.constants == 0) return true;
  // The domain length is the tail length unless the record gives its own.
  sizes.domainLength = tail;
  if (record.contains(domain) && !ReadExperimentCount(record, domain, sizes.domainLength, error)) {
    return false;
  }
  // The alphabet gains the constant symbol and one index symbol per constant: with 3 constants,
  // those for indexes 0, 1 and 2.
  sizes.symbols += genome::kConstantSymbol;
  for (int index = 0; index < sizes.constants; ++index) {
    sizes.symbols += genome::ConstantIndexSymbol(index);
  }
  return true;
}

// The recorded experiment's digest and sizes; the program's own without a record.
bool ReadExperiment(const Json& object, ResultSizes& sizes, std::string& error) {
  const auto field = object.find("experiment");
  // With no record the sizes keep the program defaults.
  if (field == object.end()) return true;
  if (!field->is_object()) {
    error = "field \"experiment\" is not an object";
    return false;
  }
  std::int64_t population = 0, generations = 0, head = 0, genes = 0;
  std::string functions, terminals;
  if (!ReadString(*field, "digest", sizes.experiment.digest, error) ||
      !ReadExperimentCount(*field, experiment::KeyOf(&experiment::Experiment::populationSize),
                           population, error) ||
      !ReadExperimentCount(*field, experiment::KeyOf(&experiment::Experiment::generations),
                           generations, error) ||
      !ReadExperimentCount(*field, experiment::KeyOf(&experiment::Experiment::headLength), head,
                           error) ||
      !ReadExperimentCount(*field, experiment::KeyOf(&experiment::Experiment::genes), genes,
                           error) ||
      !ReadString(*field, experiment::KeyOf(&experiment::Experiment::functions), functions,
                  error) ||
      !ReadTerminals(*field, terminals, error) ||
      !ReadTerminalNames(*field, terminals, sizes.terminalNames, error)) {
    return false;
  }
  // Both counts were read within int's range, so the casts keep their values.
  sizes.experiment.populationSize = static_cast<int>(population);
  sizes.experiment.generations = static_cast<int>(generations);
  // The tail is found before the constants are read, because the domain length defaults to it.
  const std::int64_t tail = genome::TailLength(head, functions);
  sizes.symbols = functions + terminals;
  if (!ReadConstantSizes(*field, tail, sizes, error)) return false;
  sizes.genes = genes;
  // Example: a head of 10, a tail of 11 and a domain of 11 give genes of 32 symbols.
  sizes.geneLength = head + tail + sizes.domainLength;
  // Counts up to 2^31 - 1 each: the product may pass 64 bits, and no line holds such a chromosome.
  const double length = static_cast<double>(genes) * static_cast<double>(sizes.geneLength);
  sizes.chromosomeLength =
      length <= std::numeric_limits<int>::max() ? genes * sizes.geneLength : -1;
  return true;
}

// The experiment's symbols, with the domain's digits where each gene's domain
// lies and nowhere else.
bool IsChromosome(std::string_view symbols, const ResultSizes& sizes) {
  // The size must equal chromosomeLength, which a value of -1 never does, and every symbol must
  // come from the experiment's alphabet.
  if (static_cast<std::int64_t>(symbols.size()) != sizes.chromosomeLength ||
      symbols.find_first_not_of(sizes.symbols) != std::string_view::npos) {
    return false;
  }
  const auto geneLength = static_cast<std::size_t>(sizes.geneLength);
  // domainStart is the first domain position within a gene: genes of 20 with a domain of 7 give
  // 13, so positions 13 to 19, 33 to 39 and so on must be digits and no others. With no constants
  // it equals the gene length, so no digit is allowed anywhere.
  const auto domainStart = geneLength - static_cast<std::size_t>(sizes.domainLength);
  for (std::size_t position = 0; position < symbols.size(); ++position) {
    const bool digit = symbols[position] >= genome::ConstantIndexSymbol(0) &&
                       symbols[position] <= genome::ConstantIndexSymbol(9);
    if (digit != (position % geneLength >= domainStart)) return false;
  }
  return true;
}

// A line with constants holds an array per gene, of the experiment's count of
// finite numbers each; a line without holds none.
bool ReadConstants(const Json& object, const ResultSizes& sizes, RunResult& result,
                   std::string& error) {
  const auto field = object.find("constants");
  // The field must be present exactly when the experiment has constants.
  if (sizes.constants == 0) {
    if (field == object.end()) return true;
    error = "field \"constants\" is given, but the experiment has no constants";
    return false;
  }
  if (field == object.end()) {
    error = "no field \"constants\"";
    return false;
  }
  const auto perGene = static_cast<std::size_t>(sizes.constants);
  // Each gene's array must hold perGene finite numbers, and there must be one such array per gene.
  const auto wellFormed = [perGene](const Json& gene) {
    return gene.is_array() && gene.size() == perGene &&
           std::ranges::all_of(gene, [](const Json& value) {
             return value.is_number() && std::isfinite(value.get<double>());
           });
  };
  if (!field->is_array() || field->size() != static_cast<std::size_t>(sizes.genes) ||
      !std::ranges::all_of(*field, wellFormed)) {
    error = fmt::format("field \"constants\" is not {} arrays (one per gene) of {} numbers",
                        sizes.genes, perGene);
    return false;
  }
  result.bestConstants.clear();
  for (const Json& gene : *field) result.bestConstants.push_back(gene.get<std::vector<double>>());
  return true;
}

// The generations a run listed: every one it began, except one that died out.
std::size_t ListedGenerations(run::Ending ending, int lastGeneration) {
  // Example: a run solved at generation 49 listed 50 generations; a run extinct at generation 12
  // listed 12, since the generation it died in has no listing.
  const int listed = ending == run::Ending::kExtinct ? lastGeneration : lastGeneration + 1;
  return static_cast<std::size_t>(listed);
}

bool ReadOutcome(const Json& object, int generations, RunResult& result, std::string& error) {
  std::string name;
  if (!ReadString(object, "outcome", name, error)) return false;
  const auto outcome = EndingNamed(name);
  if (!outcome) {
    error = fmt::format("field \"outcome\" is \"{}\", not {}", name, EndingWordsInProse());
    return false;
  }
  result.outcome = *outcome;
  std::int64_t lastGeneration = 0;
  // last_generation is bounded by the experiment's generation count, so the experiment must be
  // read before the outcome.
  if (!ReadInteger(object, "last_generation", 0, generations - 1, lastGeneration, error)) {
    return false;
  }
  result.lastGeneration = static_cast<int>(lastGeneration);
  // A last-generation ending must stop at the final generation, and an extinct run needs a last
  // generation above 0, so it listed at least one.
  const bool consistent = (result.outcome != run::Ending::kLastGeneration ||
                           result.lastGeneration == generations - 1) &&
                          (result.outcome != run::Ending::kExtinct || result.lastGeneration > 0);
  if (!consistent) error = "fields \"outcome\" and \"last_generation\" disagree";
  return consistent;
}

}  // namespace

std::string_view EndingName(run::Ending ending) {
  const auto word = std::ranges::find(kEndingWords, ending, &EndingWord::ending);
  assert(word != kEndingWords.end() && "only the endings of a result have a name");
  return word->name;
}

RunResult MakeRunResult(std::uint32_t seed, const run::RunSummary& summary, bool withFormula,
                        genome::TerminalNames names) {
  RunResult result;
  result.seed = seed;
  result.outcome = summary.ending;
  // An extinct run began one generation more than it listed.
  result.lastGeneration = result.outcome == run::Ending::kExtinct ? summary.generationsListed
                                                                  : summary.generationsListed - 1;
  result.bestFitness = summary.bestFitness;
  result.bestChromosome.assign(summary.bestChromosome.begin(), summary.bestChromosome.end());
  const genome::RunParameters& params = *summary.parameters;
  // The constants arrive flat and are cut into perGene-long arrays, one per gene; with no
  // constants per gene the loop does not run.
  const auto perGene = static_cast<std::ptrdiff_t>(params.constantCount);
  for (auto gene = summary.bestConstants.begin();
       perGene > 0 && gene != summary.bestConstants.end(); gene += perGene) {
    result.bestConstants.emplace_back(gene, gene + perGene);
  }
  if (withFormula) {
    result.formula =
        ChromosomeFormula(result.bestChromosome, params.geneLength, params.linkingFunction, names,
                          {params.domainLength, params.constantCount, summary.bestConstants});
  }
  // Only the first generationsListed entries of each per-generation array are copied.
  const auto listed = static_cast<std::ptrdiff_t>(summary.generationsListed);
  result.bestByGeneration.assign(summary.bestFitnessByGeneration.begin(),
                                 summary.bestFitnessByGeneration.begin() + listed);
  result.averageByGeneration.assign(summary.averageFitnessByGeneration.begin(),
                                    summary.averageFitnessByGeneration.begin() + listed);
  result.recreations = summary.recreations;
  return result;
}

// Figures are carried when there are test cases or when the training table differs in any part
// from the program's default table; the default problem with no test cases carries none.
bool CarriesFigures(const experiment::Experiment& experiment) {
  if (experiment.testCases.caseCount() > 0) return true;
  const genome::CaseTable programs = genome::DefaultCaseTable();
  const genome::CaseTable& cases = experiment.cases;
  return cases.terminals != programs.terminals || cases.names != programs.names ||
         cases.inputs != programs.inputs || cases.targets != programs.targets ||
         cases.weights != programs.weights;
}

void AddFigures(RunResult& result, const experiment::Experiment& experiment) {
  if (!CarriesFigures(experiment)) return;
  // MeasureChromosome takes the constants flat again, gene after gene.
  std::vector<double> constants;
  for (const std::vector<double>& gene : result.bestConstants) {
    constants.insert(constants.end(), gene.begin(), gene.end());
  }
  FitFigures figures = MeasureChromosome(result.bestChromosome, experiment, constants);
  result.train = figures.train;
  result.test = figures.test;
}

std::string ExperimentRecordText(const experiment::Experiment& experiment) {
  return experiment::ExperimentRecord(experiment).dump();
}

std::string FormatResultLine(const RunResult& result, std::string_view experimentRecord) {
  // Built once on first use: the record of a default Experiment, written whenever the caller
  // passes an empty record.
  static const std::string kProgramRecord = ExperimentRecordText(experiment::Experiment{});
  if (experimentRecord.empty()) experimentRecord = kProgramRecord;
  std::string line;
  line.reserve(1024);
  // Chromosomes and formulas hold only symbol text, column names, parentheses
  // and spaces, so their strings need no escapes; json::dump would sort the keys.
  fmt::format_to(std::back_inserter(line),
                 "{{\"seed\":{},\"outcome\":\"{}\",\"last_generation\":{},\"best_fitness\":{},"
                 "\"best_chromosome\":\"{}\"",
                 result.seed, EndingName(result.outcome), result.lastGeneration, result.bestFitness,
                 genome::SymbolText(result.bestChromosome));
  // Written only for a result with constants; ReadConstants refuses the field when the experiment
  // has none.
  if (!result.bestConstants.empty()) AppendConstants(line, result.bestConstants);
  // The formula is always written, even when empty, because the reader requires the field.
  fmt::format_to(std::back_inserter(line), ",\"formula\":\"{}\"", result.formula);
  if (result.train) AppendFit(line, "train", *result.train);
  if (result.test) AppendFit(line, "test", *result.test);
  line += ",\"best_by_generation\":";
  AppendDoubles(line, result.bestByGeneration);
  line += ",\"average_by_generation\":";
  AppendDoubles(line, result.averageByGeneration);
  // The experiment record goes in as given, as the last field; the doubled braces close the
  // object.
  fmt::format_to(std::back_inserter(line), ",\"recreations\":{},\"experiment\":{}}}",
                 result.recreations, experimentRecord);
  return line;
}

namespace {

std::optional<RunResult> ReadResultLine(std::string_view line, std::string& error) {
  // Parses without exceptions: text that is not JSON yields a discarded value.
  const Json object = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (object.is_discarded()) {
    error = "not valid JSON";
    return std::nullopt;
  }
  if (!object.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  RunResult result;
  ResultSizes sizes;
  std::int64_t seed = 0;
  // The experiment comes first, because the outcome's range and the chromosome checks use its
  // sizes; the seed must fit an unsigned 32-bit value.
  if (!ReadExperiment(object, sizes, error) ||
      !ReadInteger(object, "seed", 0, std::numeric_limits<std::uint32_t>::max(), seed, error) ||
      !ReadOutcome(object, sizes.experiment.generations, result, error)) {
    return std::nullopt;
  }
  result.experiment = sizes.experiment;
  result.seed = static_cast<std::uint32_t>(seed);
  const auto fitness = object.find("best_fitness");
  // Any JSON number is accepted as the fitness, whole or not.
  if (fitness == object.end() || !fitness->is_number()) {
    error = "no number in field \"best_fitness\"";
    return std::nullopt;
  }
  result.bestFitness = fitness->get<double>();
  std::string chromosomeText;
  if (!ReadString(object, "best_chromosome", chromosomeText, error) ||
      !ReadString(object, "formula", result.formula, error)) {
    return std::nullopt;
  }
  // The text is turned into symbols, then checked for length, alphabet and where digits may sit.
  std::optional<std::string> chromosome = genome::SymbolsOfText(chromosomeText);
  if (!chromosome || !IsChromosome(*chromosome, sizes)) {
    error = fmt::format("field \"best_chromosome\" is not {} symbols from \"{}\"",
                        sizes.chromosomeLength, genome::SymbolText(sizes.symbols));
    if (sizes.constants > 0) {
      error += fmt::format(", digits in the last {} of each gene's {} and only there",
                           sizes.domainLength, sizes.geneLength);
    }
    return std::nullopt;
  }
  result.bestChromosome = std::move(*chromosome);
  // The terminal names come from the record, or stay empty when there is none.
  result.terminalNames = std::move(sizes.terminalNames);
  if (!ReadConstants(object, sizes, result, error) ||
      !ReadFit(object, "train", result.train, error) ||
      !ReadFit(object, "test", result.test, error)) {
    return std::nullopt;
  }
  // The per-generation arrays must each hold one value per listed generation, as derived from the
  // outcome just read.
  const std::size_t listed = ListedGenerations(result.outcome, result.lastGeneration);
  std::int64_t recreations = 0;
  if (!ReadDoubles(object, "best_by_generation", listed, result.bestByGeneration, error) ||
      !ReadDoubles(object, "average_by_generation", listed, result.averageByGeneration, error)) {
    return std::nullopt;
  }
  // The count of re-creations is optional; a line without it counts none.
  if (object.contains("recreations") &&
      !ReadInteger(object, "recreations", 0, std::numeric_limits<int>::max(), recreations, error)) {
    return std::nullopt;
  }
  // Zero when the field is absent, since the count was left at its initial value.
  result.recreations = static_cast<int>(recreations);
  return result;
}

}  // namespace

experiment::Expected<RunResult> ParseResultLine(std::string_view line) {
  std::string reason;
  std::optional<RunResult> result = ReadResultLine(line, reason);
  // Any failure becomes a Refusal carrying the reader's reason.
  if (!result) return experiment::Refusal{std::nullopt, "", std::move(reason)};
  return std::move(*result);
}

}  // namespace gep::study
