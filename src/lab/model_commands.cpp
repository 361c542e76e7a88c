/*
 * Implements the model and predict commands: model finds one seed's line in a results file and
 * writes it as a model file, and predict reads a model and a CSV file and writes the data with the
 * model's predictions. Each command checks its inputs in order and stops at the first refusal,
 * which Refuse prints with status 2. Both end in WriteOutput, which writes either to the given
 * stream or to a ResultFile committed once all its text is in. The Add functions register the
 * subcommands with CLI11 and keep their options in a shared_ptr that the callback holds.
 */
#include "lab/model_commands.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <memory>

#include "experiment/text_file.hpp"
#include "lab/command.hpp"
#include "lab/result_file.hpp"
#include "model/model.hpp"
#include "model/predict.hpp"
#include "study/result.hpp"

namespace gep::lab {

namespace {

// The line of the seed's result in the file, and its number; the first of
// several. Every line before it must be a result.
struct FoundLine {
  std::string text;
  std::uint64_t number = 0;
};

// Reads line by line, counting from 1, and returns the first line whose seed matches, so a later
// line with the same seed is never reached; any line before the match that is not a result refuses
// the whole file and names its number.
experiment::Expected<FoundLine> FindResultLine(const std::string& file, std::uint32_t seed) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream.is_open()) return experiment::Refusal{file, "", "cannot be read"};
  FoundLine line;
  while (std::getline(stream, line.text)) {
    ++line.number;
    const auto result = study::ParseResultLine(line.text);
    if (!result) {
      return experiment::Refusal{
          file, "",
          fmt::format("line {} is not a result: {}", line.number, result.refusal().Text())};
    }
    if (result->seed == seed) return line;
  }
  // End of file and a read error both end the loop; bad() tells them apart, so an I/O error is not
  // reported as a missing seed. A seed with no line is refused at --seed rather than at the file.
  if (stream.bad()) return experiment::Refusal{file, "", "cannot be read"};
  return experiment::Refusal{"--seed", "", fmt::format("no result of seed {} in {}", seed, file)};
}

// `out` is set only when -o is given, so it stays empty and output goes to the stream otherwise;
// the lambda keeps a reference, so `out` must outlive parsing.
void AddOutOption(CLI::App& command, std::optional<std::string>& out, const char* what) {
  command
      .add_option_function<std::string>(
          "-o,--out", [&out](const std::string& file) { out = file; }, what)
      ->type_name("FILE");
}

}  // namespace

experiment::Verdict WriteOutput(const std::optional<std::string>& file, const std::string& text,
                                std::string_view option, std::ostream& out) {
  if (!file) {
    out << text;
    out.flush();
    return std::nullopt;
  }
  std::string error;
  // replace is true, so an existing file of that name is overwritten.
  const std::unique_ptr<ResultFile> output = ResultFile::Create(*file, /*replace=*/true, error);
  if (output) {
    output->stream() << text;
    // Create and Commit both leave their reason in `error`, so either failure yields a refusal at
    // `option` reading as the file name, a space and that reason.
    if (output->Commit(error)) return std::nullopt;
  }
  return experiment::Refusal{std::string(option), "", *file + ' ' + error};
}

int MakeModelFile(const ModelOptions& options, std::ostream& out, std::ostream& err) {
  // The range 0 to UINT32_MAX keeps the later cast to uint32_t exact.
  const auto seed = ParseWholeNumber(options.seed, 0, UINT32_MAX, "--seed");
  if (!seed) return Refuse("model", seed.refusal(), err);
  const auto stated = ResolveExperiment(options.experiment);
  if (!stated) return Refuse("model", stated.refusal(), err);
  const auto line = FindResultLine(options.results, static_cast<std::uint32_t>(*seed));
  if (!line) return Refuse("model", line.refusal(), err);
  const auto model = model::ModelOfResultLine(
      line->text, fmt::format("{} line {}", options.results, line->number), *stated);
  if (!model) return Refuse("model", model.refusal(), err);
  if (auto refusal = WriteOutput(options.out, model::ModelText(*model), "--out", out)) {
    return Refuse("model", *refusal, err);
  }
  return 0;
}

int Predict(const PredictOptions& options, std::ostream& out, std::ostream& err) {
  const auto model = model::ReadModelFile(options.model);
  if (!model) return Refuse("predict", model.refusal(), err);
  const auto text = experiment::ReadTextFile(options.data, options.data, "", "cannot be read");
  if (!text) return Refuse("predict", text.refusal(), err);
  const auto data = model::ParseData(*text, options.data, *model);
  if (!data) return Refuse("predict", data.refusal(), err);
  // Predict's result is used as it comes, with no refusal to check.
  const std::vector<double> predictions = model::Predict(*model, *data);
  if (auto refusal = WriteOutput(options.out, model::PredictionText(*model, *data, predictions),
                                 "--out", out)) {
    return Refuse("predict", *refusal, err);
  }
  return 0;
}

void AddModelCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "model", "Keep the best chromosome of one seed's result as a model file for predict");
  // The shared_ptr keeps the options alive after this function returns, since the callback runs
  // only when the command line is parsed.
  auto options = std::make_shared<ModelOptions>();
  command->add_option("RESULTS", options->results, "A result file (JSON lines) of batch --out")
      ->required();
  command->add_option("--seed", options->seed, "The seed whose result to keep")
      ->type_name("S")
      ->required();
  AddOutOption(*command, options->out, "Write the model to this file (standard output without it)");
  // Lines written before results carried their figures need their experiment to measure them.
  AddExperimentOptions(*command, options->experiment);
  // status is captured by reference, so the int passed in must outlive the app's parsing.
  command->callback([&status, options] { status = MakeModelFile(*options, std::cout, std::cerr); });
}

void AddPredictCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "predict", "Compute a model's formula at each row of a CSV file, as its run computed it");
  auto options = std::make_shared<PredictOptions>();
  command->add_option("MODEL", options->model, "A model file of run --model-out or model")
      ->required();
  command->add_option("DATA", options->data, "A CSV file with a header naming the model's columns")
      ->required();
  AddOutOption(*command, options->out,
               "Write the data with the predictions to this file (standard output without it)");
  command->callback([&status, options] { status = Predict(*options, std::cout, std::cerr); });
}

}  // namespace gep::lab
