/*
 * Adds the "export" command, which reads a model file and writes it in the language that --to
 * names, or refuses with one line through Refuse.
 */
#include "model/export.hpp"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lab/command.hpp"
#include "lab/options.hpp"
#include "model/model.hpp"

namespace gep::lab {

int Export(const std::filesystem::path& modelFile, std::string_view languageName, std::ostream& out,
           std::ostream& err) {
  // The language is checked before the file is read, so a misspelt --to is refused without opening
  // the model file. The refusal names the option and lists the languages that are accepted.
  const std::optional<model::Language> language = model::LanguageNamed(languageName);
  if (!language) {
    return Refuse(
        "export",
        {"--to", "", "'" + std::string(languageName) + "' is not " + model::LanguageList()}, err);
  }
  const experiment::Expected<model::Model> model = model::ReadModelFile(modelFile);
  if (!model) return Refuse("export", model.refusal(), err);
  out << model::ExportModel(*model, *language);
  return 0;
}

void AddExportCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "export",
      "Write a model as code that computes it (Python with numpy, or C) or as its "
      "formula (LaTeX, or a text sympy reads)");
  // The values live in shared pointers because CLI11 runs the callback during parsing, after this
  // function has returned. The callback holds its own copies of these pointers.
  auto modelFile = std::make_shared<std::string>();
  command->add_option("MODEL", *modelFile, "The model file (gep-lab run --model-out)")->required();
  auto language = std::make_shared<std::string>();
  command->add_option("--to", *language, "python, c, latex or sympy")->required();
  command->callback([&status, modelFile, language] {
    status = Export(*modelFile, *language, std::cout, std::cerr);
  });
}

}  // namespace gep::lab
