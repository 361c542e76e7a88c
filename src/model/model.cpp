/*
 * Turns a run's best chromosome into a model and writes it as, or reads it from, a JSON model
 * file. MakeModel and ModelOfResultLine both end in Assemble, which drops the case rows, keeps the
 * chromosome and constants, and writes the formula from the chromosome. ModelText writes the
 * fields in kFields order, one per line. ParseModel parses the text and hands the object to
 * ModelReader, whose Read takes header, experiment, tables, chromosome and figures in turn and
 * stops at the first refusal.
 */
#include "model/model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "experiment/digest.hpp"
#include "experiment/experiment_file.hpp"
#include "experiment/resolve.hpp"
#include "experiment/text_file.hpp"
#include "genome/functions.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_text.hpp"
#include "report/format.hpp"
#include "study/chromosome_fault.hpp"
#include "study/formula.hpp"
#include "study/result.hpp"

namespace gep::model {

namespace {

using Json = nlohmann::json;
using experiment::Expected;
using experiment::Refusal;
using experiment::Verdict;

// The words that say what a file is; a reader refuses any other version.
constexpr std::string_view kFormatWord = "gep-model";
// The only version ReadHeader accepts; a file of any other version is refused rather than read in
// part.
constexpr int kVersion = 1;

// The fields of a model file, in the order the writer gives them; "test" only
// with test data.
constexpr std::string_view kFields[] = {"format",    "version", "seed",       "experiment",
                                        "functions", "columns", "chromosome", "constants",
                                        "formula",   "train",   "test"};

// Decides whether fit figures must carry an accuracy, from the experiment's fitness measure alone.
bool SortsIntoClasses(const experiment::Experiment& experiment) {
  return genome::SortsIntoClasses(genome::FitnessMeasureNamed(experiment.fitness));
}

// The shortest text that reads back to the same double; -0 as "-0.0", which
// JSON readers keep apart from the whole number 0; null for what JSON cannot
// hold (a figure of a formula that fails, or one that overflowed).
std::string NumberText(double value) {
  if (!std::isfinite(value)) return "null";
  if (value == 0.0 && std::signbit(value)) return "-0.0";
  std::string text;
  report::AppendShortest(text, value);
  return text;
}

// nlohmann's dump quotes the text and escapes quotes, backslashes and control characters, so any
// column name or formula stays valid JSON.
std::string StringText(std::string_view text) { return Json(std::string(text)).dump(); }

// The functions a chromosome of the experiment may hold, then the linking
// function when it is not one of them.
std::string FunctionSymbols(const experiment::Experiment& experiment) {
  std::string symbols = experiment.functions;
  if (symbols.find(experiment.linkingFunction) == std::string::npos) {
    symbols += experiment.linkingFunction;
  }
  return symbols;
}

// [{"symbol":"*","name":"*","arity":2},...]
std::string FunctionTableText(const experiment::Experiment& experiment) {
  nlohmann::ordered_json table = nlohmann::ordered_json::array();
  for (const char symbol : FunctionSymbols(experiment)) {
    const genome::FunctionRow& row = *genome::FindFunction(symbol);
    table.push_back({{"symbol", std::string(1, symbol)},
                     {"name", std::string(row.name)},
                     {"arity", row.arity}});
  }
  return table.dump();
}

// [{"terminal":"a","name":"a"},...]: each terminal and its column's name.
std::string ColumnTableText(const genome::CaseTable& cases) {
  nlohmann::ordered_json table = nlohmann::ordered_json::array();
  // One entry per terminal, in terminal order, which is the column order of the case table.
  for (std::size_t t = 0; t < cases.terminals.size(); ++t) {
    const std::string terminal = genome::SymbolText(cases.terminals.substr(t, 1));
    table.push_back(
        {{"terminal", terminal}, {"name", cases.names.empty() ? terminal : cases.names[t]}});
  }
  return table.dump();
}

// Splits the flat constants into rows of `perGene`: {1, 2, 3, 4} with perGene 2 gives
// [[1,2],[3,4]]. With perGene 0 the loop never runs and the text is "[]", which ReadConstants
// expects for an experiment without constants.
std::string ConstantsText(const std::vector<double>& constants, int perGene) {
  std::string text = "[";
  const auto count = static_cast<std::size_t>(perGene);
  for (std::size_t start = 0; count > 0 && start < constants.size(); start += count) {
    text += start == 0 ? "[" : ",[";
    for (std::size_t j = 0; j < count; ++j) {
      if (j > 0) text += ',';
      text += NumberText(constants[start + j]);
    }
    text += ']';
  }
  return text + "]";
}

// A finite figure as the file writes its other numbers.
void AppendFigure(std::string& text, double value) { text += NumberText(value); }

// Passing AppendFigure makes the fit's figures use the same number text as the rest of the file,
// including null for non-finite values.
std::string FitObjectText(const study::Fit& fit) { return study::FitJson(fit, AppendFigure); }

// The experiment's record with the digest and case count of the cases the run
// saw, which the model itself does not hold.
std::string RecordText(const Model& model) {
  // The digest and case count sit inside the experiment record, where ReadExperiment looks for
  // them.
  nlohmann::ordered_json record = experiment::ExperimentRecord(model.experiment);
  record["digest"] = model.digest;
  record["case_count"] = model.caseCount;
  return record.dump();
}

// A model without its case rows, its formula written from its chromosome.
Model Assemble(std::uint32_t seed, const experiment::Experiment& experiment, std::string digest,
               int caseCount, std::string_view chromosome, std::span<const double> constants,
               study::FitFigures figures) {
  Model model;
  model.seed = seed;
  model.digest = std::move(digest);
  model.caseCount = caseCount;
  model.experiment = experiment;
  genome::CaseTable& cases = model.experiment.cases;
  // The model keeps the experiment's settings but none of its rows, training or test, so the file
  // holds no data.
  cases.inputs.clear();
  cases.targets.clear();
  cases.weights.clear();
  model.experiment.testCases = {};
  model.chromosome = chromosome;
  model.constants.assign(constants.begin(), constants.end());
  // The run parameters give the gene length, linking function and constant layout that the formula
  // text needs.
  const genome::RunParameters params = experiment::ResolveRunParameters(model.experiment);
  // The formula is always rebuilt from the chromosome here, never taken from the caller, so it
  // matches the chromosome and constants.
  model.formula = study::ChromosomeFormula(
      model.chromosome, params.geneLength, params.linkingFunction, cases.Names(),
      {params.domainLength, params.constantCount, model.constants});
  model.train = figures.train;
  model.test = figures.test;
  return model;
}

// Reads a model file's fields one after another; every refusal names the file.
class ModelReader {
 public:
  // Holds references only: the parsed object and the name must outlive the reader.
  ModelReader(const Json& object, const std::string& name) : object_(object), name_(name) {}

  // The order is needed: ReadTables and ReadChromosome check against the experiment ReadExperiment
  // stores, and ReadFigures needs its fitness measure to know whether accuracy belongs.
  Expected<Model> Read() {
    Model model;
    if (Verdict refusal = ReadHeader(model)) return std::move(*refusal);
    if (Verdict refusal = ReadExperiment(model)) return std::move(*refusal);
    if (Verdict refusal = ReadTables(model)) return std::move(*refusal);
    if (Verdict refusal = ReadChromosome(model)) return std::move(*refusal);
    if (Verdict refusal = ReadFigures(model)) return std::move(*refusal);
    return model;
  }

 private:
  Refusal Refuse(std::string_view key, std::string reason) const {
    return {name_, std::string(key), std::move(reason)};
  }

  // The field, or nullptr when it is absent.
  const Json* Field(std::string_view key) const {
    const auto field = object_.find(key);
    return field == object_.end() ? nullptr : &*field;
  }

  Expected<const Json*> Required(std::string_view key) const {
    const Json* field = Field(key);
    if (field == nullptr) return Refuse(key, "missing");
    return field;
  }

  Expected<std::string> String(std::string_view key) const {
    const Expected<const Json*> field = Required(key);
    if (!field) return field.refusal();
    if (!(*field)->is_string()) return Refuse(key, "expected a string");
    return (*field)->get<std::string>();
  }

  Verdict ReadHeader(Model& model) const {
    // Every key is checked against kFields before any value is read, so a misspelt field is
    // refused even when all required fields are present.
    for (const auto& [key, value] : object_.items()) {
      if (std::ranges::find(kFields, key) == std::end(kFields)) return Refuse(key, "unknown field");
    }
    const Expected<std::string> format = String("format");
    if (!format) return format.refusal();
    if (*format != kFormatWord)
      return Refuse("format", fmt::format("expected \"{}\"", kFormatWord));
    const Json* version = Field("version");
    // The version must be a JSON integer, so 1.0 is refused though it equals 1.
    if (version == nullptr || !version->is_number_integer() || *version != kVersion) {
      return Refuse("version",
                    fmt::format("expected {}, the version this program reads", kVersion));
    }
    const Json* seed = Field("seed");
    // is_number_unsigned rules out negative numbers, and the bound is checked before
    // get<std::uint32_t> so that 4294967296 is refused instead of wrapping to 0.
    if (seed == nullptr || !seed->is_number_unsigned() ||
        seed->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
      return Refuse("seed", "expected a whole number from 0 to 4294967295");
    }
    model.seed = seed->get<std::uint32_t>();
    return std::nullopt;
  }

  Verdict ReadExperiment(Model& model) const {
    const Expected<const Json*> record = Required("experiment");
    if (!record) return record.refusal();
    Expected<experiment::Experiment> experiment = experiment::ReadExperimentRecord(**record, name_);
    if (!experiment) return experiment.refusal();
    model.experiment = std::move(*experiment);
    // The digest must be exactly 16 characters of 0-9 and a-f; an uppercase digest or a shorter
    // one is refused.
    const auto digest = (*record)->find("digest");
    const bool hexadecimal =
        digest != (*record)->end() && digest->is_string() &&
        digest->get<std::string>().size() == 16 &&
        digest->get<std::string>().find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hexadecimal) return Refuse("digest", "expected 16 lowercase hexadecimal digits");
    model.digest = digest->get<std::string>();
    const auto count = (*record)->find("case_count");
    // A count of 0 is refused, and the upper bound keeps get<int> from overflowing.
    if (count == (*record)->end() || !count->is_number_unsigned() || *count < 1 ||
        *count > std::numeric_limits<int>::max()) {
      return Refuse("case_count", "expected a whole number from 1 to 2147483647");
    }
    model.caseCount = count->get<int>();
    return std::nullopt;
  }

  // The function and column tables only restate the experiment, for readers
  // of the file; they must agree with it.
  Verdict ReadTables(const Model& model) const {
    const Expected<const Json*> functions = Required("functions");
    if (!functions) return functions.refusal();
    // The tables are rebuilt from the experiment just read and compared as parsed JSON values, so
    // whitespace and key order in the file do not matter, but any differing symbol, name or arity
    // does.
    if (**functions != Json::parse(FunctionTableText(model.experiment))) {
      return Refuse("functions", fmt::format("do not list the experiment's functions \"{}\"",
                                             FunctionSymbols(model.experiment)));
    }
    const Expected<const Json*> columns = Required("columns");
    if (!columns) return columns.refusal();
    if (**columns != Json::parse(ColumnTableText(model.experiment.cases))) {
      return Refuse("columns", "do not list the experiment's terminals and their names");
    }
    return std::nullopt;
  }

  Verdict ReadChromosome(Model& model) const {
    const Expected<std::string> text = String("chromosome");
    if (!text) return text.refusal();
    // The written text is turned back into symbols first; text that names no symbol is refused
    // before the chromosome is checked against the experiment.
    const std::optional<std::string> symbols = genome::SymbolsOfText(*text);
    if (!symbols) return Refuse("chromosome", "holds text that is no symbol");
    if (Verdict fault = study::ChromosomeFault(*symbols, model.experiment)) {
      return Refuse("chromosome", fault->reason);
    }
    model.chromosome = *symbols;
    // Constants are read after the chromosome is accepted; the formula is then taken as written,
    // not rebuilt as Assemble does.
    if (Verdict refusal = ReadConstants(model)) return refusal;
    const Expected<std::string> formula = String("formula");
    if (!formula) return formula.refusal();
    model.formula = *formula;
    return std::nullopt;
  }

  // An array per gene of the experiment's count of finite numbers; an empty
  // array without constants.
  Verdict ReadConstants(Model& model) const {
    const Expected<const Json*> field = Required("constants");
    if (!field) return field.refusal();
    const experiment::Experiment& experiment = model.experiment;
    // Without constants the field must be an empty array. With 3 genes and 2 constants it must
    // hold 3 arrays of 2 finite numbers each.
    const auto genes = experiment.constants == 0 ? 0 : static_cast<std::size_t>(experiment.genes);
    const auto perGene = static_cast<std::size_t>(experiment.constants);
    const auto wellFormed = [perGene](const Json& gene) {
      return gene.is_array() && gene.size() == perGene &&
             std::ranges::all_of(gene, [](const Json& value) {
               return value.is_number() && std::isfinite(value.get<double>());
             });
    };
    if (!(*field)->is_array() || (*field)->size() != genes ||
        !std::ranges::all_of(**field, wellFormed)) {
      return Refuse(
          "constants",
          fmt::format("expected {} arrays (one per gene) of {} finite numbers", genes, perGene));
    }
    // Flattened gene after gene, the same layout ConstantsText splits, so writing and reading give
    // back the same vector.
    for (const Json& gene : **field) {
      for (const Json& value : gene) model.constants.push_back(value.get<double>());
    }
    return std::nullopt;
  }

  // {"rmse":...,"mae":...,"r2":...}, with "accuracy" for classes and no other
  // field; null is NaN.
  Expected<study::Fit> ReadFit(std::string_view key, const Json& object, bool classes) const {
    // Extra fields are refused, and accuracy must be present exactly when the experiment sorts
    // into classes: a regression model whose figures carry accuracy is refused.
    const Expected<study::Fit> fit = study::ReadFitJson(object, study::OtherFields::kRefused);
    if (!fit || fit->accuracy.has_value() != classes) {
      return Refuse(key, fmt::format("expected the numbers (or null) rmse, mae, r2{}",
                                     classes ? " and accuracy" : ""));
    }
    return fit;
  }

  Verdict ReadFigures(Model& model) const {
    const bool classes = SortsIntoClasses(model.experiment);
    const Expected<const Json*> train = Required("train");
    if (!train) return train.refusal();
    Expected<study::Fit> fit = ReadFit("train", **train, classes);
    if (!fit) return fit.refusal();
    model.train = *fit;
    // The test figures are optional; when absent the model's test stays empty.
    if (const Json* test = Field("test")) {
      Expected<study::Fit> testFit = ReadFit("test", *test, classes);
      if (!testFit) return testFit.refusal();
      model.test = *testFit;
    }
    return std::nullopt;
  }

  const Json& object_;
  const std::string& name_;
};

// The text of a JSON parse error without the library's bracketed code.
std::string ParseErrorText(const nlohmann::json::parse_error& error) {
  // The library's message starts with a bracketed exception code followed by "] "; the text after
  // it is kept, or the whole message when no bracket is found.
  const std::string_view text = error.what();
  const std::size_t close = text.find("] ");
  return std::string(close == std::string_view::npos ? text : text.substr(close + 2));
}

}  // namespace

Model MakeModel(std::uint32_t seed, const experiment::Experiment& experiment,
                std::string_view chromosome, std::span<const double> constants) {
  // The digest and case count come from the experiment itself, and the figures are measured on its
  // cases with the given constants.
  return Assemble(seed, experiment, experiment::ExperimentDigest(experiment),
                  experiment.cases.caseCount(), chromosome, constants,
                  study::MeasureChromosome(chromosome, experiment, constants));
}

Expected<Model> ModelOfResultLine(std::string_view line, const std::string& where,
                                  const experiment::Experiment& stated) {
  const Expected<study::RunResult> result = study::ParseResultLine(line);
  // The line's own refusal is kept, but the refusal names `where` and no field.
  if (!result) return Refusal{where, "", result.refusal().reason};
  // The line parsed as a result, so it is a JSON object.
  const Json object = Json::parse(line);
  const auto field = object.find("experiment");
  // A line without a record ran the program's own experiment.
  const Json record =
      field != object.end()
          ? *field
          : Json::parse(experiment::ExperimentRecord(experiment::Experiment{}).dump());
  Expected<experiment::Experiment> recorded = experiment::ReadExperimentRecord(record, where);
  if (!recorded) return recorded.refusal();
  const auto count = record.find("case_count");
  if (count == record.end() || !count->is_number_unsigned() || *count < 1 ||
      *count > std::numeric_limits<int>::max()) {
    return Refusal{where, "case_count", "expected a whole number from 1 to 2147483647"};
  }
  std::vector<double> constants;
  // The result holds its constants per gene; the model holds them flat, in gene order.
  for (const std::vector<double>& gene : result->bestConstants) {
    constants.insert(constants.end(), gene.begin(), gene.end());
  }
  const std::string& digest = result->experiment.digest;
  study::FitFigures figures;
  // Figures carried by the line are used as they stand. Otherwise they are measured only when the
  // stated experiment has the result's digest, since measuring on any other cases would give other
  // figures; else the line is refused.
  if (result->train) {
    figures = {*result->train, result->test};
  } else if (experiment::ExperimentDigest(stated) == digest) {
    figures = study::MeasureChromosome(result->bestChromosome, stated, constants);
  } else {
    return Refusal{where, "",
                   fmt::format("the result of seed {} carries no figures, which are measured on "
                               "its experiment {}; the experiment given is {}",
                               result->seed, digest, experiment::ExperimentDigest(stated))};
  }
  return Assemble(result->seed, *recorded, digest, count->get<int>(), result->bestChromosome,
                  constants, std::move(figures));
}

std::string ModelText(const Model& model) {
  // The same order as kFields, which ReadHeader accepts in any order.
  std::vector<std::pair<std::string_view, std::string>> fields = {
      {"format", StringText(kFormatWord)},
      {"version", std::to_string(kVersion)},
      {"seed", std::to_string(model.seed)},
      {"experiment", RecordText(model)},
      {"functions", FunctionTableText(model.experiment)},
      {"columns", ColumnTableText(model.experiment.cases)},
      {"chromosome", StringText(genome::SymbolText(model.chromosome))},
      {"constants", ConstantsText(model.constants, model.experiment.constants)},
      {"formula", StringText(model.formula)},
      {"train", FitObjectText(model.train)},
  };
  // "test" is written only when the model has test figures, so the file holds it just as
  // ReadFigures allows.
  if (model.test) fields.emplace_back("test", FitObjectText(*model.test));
  std::string text = "{\n";
  // Each field goes on its own line, indented two spaces, with a comma after every field but the
  // last; values stay compact JSON.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fmt::format_to(std::back_inserter(text), "  \"{}\": {}{}\n", fields[i].first, fields[i].second,
                   i + 1 < fields.size() ? "," : "");
  }
  return text + "}\n";
}

Expected<Model> ParseModel(std::string_view text, const std::string& name) {
  Json object;
  try {
    object = Json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    return Refusal{name, "", "not JSON: " + ParseErrorText(error)};
  } catch (const nlohmann::json::out_of_range&) {
    // A number beyond the doubles, such as 1e999.
    return Refusal{name, "", "not JSON: a number out of range"};
  }
  // Valid JSON that is an array, string or number is refused before ModelReader, which reads only
  // objects.
  if (!object.is_object()) return Refusal{name, "", "not a JSON object"};
  return ModelReader(object, name).Read();
}

Expected<Model> ReadModelFile(const std::filesystem::path& path) {
  const std::string name = path.string();
  const Expected<std::string> text = experiment::ReadTextFile(path, name, "", "cannot be read");
  if (!text) return text.refusal();
  return ParseModel(*text, name);
}

}  // namespace gep::model
