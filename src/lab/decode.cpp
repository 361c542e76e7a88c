/*
 * Writes what a chromosome stands for: its gene formulas, its linked and simplified formula, its
 * value and error at each fitness case, its fitness and, where the experiment carries them, its
 * training and test figures. Decode turns the command-line text into symbols and refuses it before
 * scoring when the symbols, the experiment's scoring size or the stated constants do not fit. Each
 * writer then reads the one ChromosomeScore and the Layout worked out from the experiment.
 * AddDecodeCommand rebuilds the chromosome from pieces the command line split off, and resolves
 * the experiment before calling Decode.
 */
#include "lab/decode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "experiment/resolve.hpp"
#include "genome/fitness_case.hpp"
#include "genome/functions.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_text.hpp"
#include "lab/command.hpp"
#include "lab/memory.hpp"
#include "lab/options.hpp"
#include "report/format.hpp"
#include "study/chromosome_fault.hpp"
#include "study/fit.hpp"
#include "study/formula.hpp"
#include "study/result.hpp"
#include "study/score.hpp"

namespace gep::lab {

namespace {

// What decoding needs of the experiment, worked out once.
struct Layout {
  // A reference: the experiment passed in must outlive the Layout.
  const experiment::Experiment& experiment;
  genome::RunParameters params;

  explicit Layout(const experiment::Experiment& stated)
      : experiment(stated), params(experiment::ResolveRunParameters(stated)) {}

  // As a size for the substr offsets in WriteFormulas; params keeps it as an int.
  std::size_t geneLength() const { return static_cast<std::size_t>(params.geneLength); }
  // The chromosome's constants as its formulas read them.
  study::ChromosomeConstants Constants(std::span<const double> values) const {
    return {params.domainLength, params.constantCount, values};
  }
};

std::string Fitness(double fitness, const genome::RunParameters& params) {
  const double maxFitness = params.maxFitness;
  std::string text;
  // The fitness as the listing writes it, with kListingDigits digits; the check below reads this
  // text back.
  report::AppendGeneral(text, fitness, report::kListingDigits);
  // A fitness just below the maximum prints as the maximum yet does not end a
  // run; by any other measure than the absolute the cases decide.
  if (params.fitnessMeasure == genome::FitnessMeasure::kAbsolute && fitness < maxFitness &&
      std::stod(text) >= maxFitness) {
    // Example: should the listing round 999.9999999 to 1000 with a maximum of 1000, the note adds
    // the fitness as fmt writes it by default, in the shortest form that reads back to the same
    // value.
    text += fmt::format(" (below the maximum: {}, which does not end a run)", fitness);
  }
  return text;
}

// "Sum" for addition, the program's own link; the function's name otherwise.
std::string LinkedLabel(char linkingFunction) {
  if (linkingFunction == '+') return "Sum";
  return fmt::format("Linked by {}", genome::LinkingWord(linkingFunction));
}

// Why a gene alone is not viable: with only + - * / a division by exactly
// zero is what rejects in practice; other functions have domains of their own.
std::string_view NonViableNote(const std::string& functions) {
  // An empty function list also counts as arithmetic, since find_first_not_of finds nothing in it.
  const bool arithmetic = functions.find_first_not_of("+-*/") == std::string::npos;
  return arithmetic ? "   (not viable: divides by exactly zero)"
                    : "   (not viable: a function rejects its arguments)";
}

// "a" for one terminal, "a, b" for several.
std::string EveryValueOf(const genome::CaseTable& cases) {
  std::string text;
  for (const char terminal : cases.terminals) {
    if (!text.empty()) text += ", ";
    text += cases.Names().Of(terminal);
  }
  return text;
}

void WriteFormulas(std::string_view symbols, std::span<const double> constantValues,
                   const study::ChromosomeScore& score, const Layout& layout, std::ostream& out) {
  const std::size_t geneLength = layout.geneLength();
  const int geneLengthValue = layout.params.geneLength;
  const char link = layout.params.linkingFunction;
  const genome::TerminalNames names = layout.experiment.cases.Names();
  const study::ChromosomeConstants constants = layout.Constants(constantValues);
  // One line per gene, as many as the score judged. Gene i's symbols start at i times the gene
  // length, and its constants are the ones constants.OfGene(i) picks.
  for (std::size_t gene = 0; gene < score.geneViable.size(); ++gene) {
    out << fmt::format("Gene {}: {}", gene,
                       study::GeneFormula(symbols.substr(gene * geneLength, geneLength), names,
                                          constants.OfGene(gene)));
    if (!score.geneViable[gene]) out << NonViableNote(layout.experiment.functions);
    out << '\n';
  }
  out << LinkedLabel(link) << ": "
      << study::ChromosomeFormula(symbols, geneLengthValue, link, names, constants) << '\n';
  // Simplification can fail, and each kind says why; polynomial and rational forms both print
  // their text.
  const study::SimplifiedFormula simplified =
      study::SimplifyChromosome(symbols, geneLengthValue, link, names, constants);
  switch (simplified.kind) {
    case study::SimplifiedKind::kPolynomial:
    case study::SimplifiedKind::kRational: out << "Simplified: " << simplified.text << '\n'; break;
    case study::SimplifiedKind::kDividesByZero:
      out << "Simplified: none, a divisor is zero for every "
          << EveryValueOf(layout.experiment.cases) << '\n';
      break;
    case study::SimplifiedKind::kNotRational: out << "Simplified: none\n"; break;
    case study::SimplifiedKind::kTooLarge: out << "Simplified: none, too large to expand\n"; break;
  }
}

// One row per case: its number, each terminal's value, the target, the
// value, the distance and whether it is a hit.
void WriteCases(const study::ChromosomeScore& score, const Layout& layout, std::ostream& out) {
  const genome::CaseTable& cases = layout.experiment.cases;
  out << fmt::format("\n{:>4}  ", "case");
  // A column is as wide as its name, and at least 8 places.
  std::vector<std::size_t> widths;
  // The header is written while the widths are found, so each column's name and its values share
  // one width.
  for (const char terminal : cases.terminals) {
    const std::string name = cases.Names().Of(terminal);
    widths.push_back(std::max<std::size_t>(8, name.size()));
    out << fmt::format("{:>{}}  ", name, widths.back());
  }
  out << fmt::format("{:>18}  {:>18}  {:>12}  {}\n", "target", "value", "error", "hit");
  for (int k = 0; k < cases.caseCount(); ++k) {
    const auto index = static_cast<std::size_t>(k);
    const double target = cases.targets[index];
    const double error = std::fabs(target - score.linkedValues[index]);
    // An error equal to the precision still counts as a hit.
    const bool hit = !(error > layout.experiment.precision);
    out << fmt::format("{:>4}  ", k);
    for (int t = 0; t < cases.terminalCount(); ++t) {
      // widths holds one entry per name in cases.terminals, and is read here by terminal index t.
      out << fmt::format("{:>{}}  ", cases.Input(t, k), widths[static_cast<std::size_t>(t)]);
    }
    out << fmt::format("{:>18.12g}  {:>18.12g}  {:>12.6g}  {}\n", target, score.linkedValues[index],
                       error, hit ? "yes" : "no");
  }
  out << '\n';
}

// The chromosome's figures on the experiment's cases, and on its test cases when it has them.
void WriteFigures(std::string_view symbols, std::span<const double> constants,
                  const experiment::Experiment& experiment, std::ostream& out) {
  const study::FitFigures figures = study::MeasureChromosome(symbols, experiment, constants);
  out << "Training: " << study::FitText(figures.train) << '\n';
  if (figures.test) out << "Test: " << study::FitText(*figures.test) << '\n';
}

// The constants stated for the chromosome, gene by gene, as many as the
// experiment gives each gene; nothing stated for an experiment without them.
experiment::Expected<std::vector<double>> ReadConstants(const std::optional<std::string>& stated,
                                                        const Layout& layout) {
  // Each refusal names --constants as the option at fault.
  const auto refuse = [](std::string reason) {
    return experiment::Refusal{std::nullopt, "--constants", std::move(reason)};
  };
  const int perGene = layout.params.constantCount;
  // Without constants in the experiment, stating some is refused, just as not stating them is
  // refused when they are needed.
  if (perGene == 0) {
    if (!stated) return std::vector<double>{};
    return refuse("the experiment has no constants (its key constants is 0)");
  }
  const std::string example = "as \"1.5, -2; 0.25, 3\" for two genes of two";
  if (!stated) {
    return refuse(
        fmt::format("the experiment gives each gene {} constants: state the "
                    "chromosome's, gene by gene, {}",
                    perGene, example));
  }
  // Gives the numbers gene by gene, or nothing when the text does not parse.
  const auto genes = report::ParseConstants(*stated);
  if (!genes) {
    return refuse(
        fmt::format("\"{}\" is not finite numbers separated by ',' within a gene and "
                    "';' between genes, {}",
                    *stated, example));
  }
  // The counts are checked against the run parameters: the genes first, then each gene's
  // constants.
  if (genes->size() != static_cast<std::size_t>(layout.params.geneCount)) {
    return refuse(fmt::format("states the constants of {} genes where the chromosome has {}",
                              genes->size(), layout.params.geneCount));
  }
  std::vector<double> values;
  for (std::size_t gene = 0; gene < genes->size(); ++gene) {
    const std::vector<double>& constants = (*genes)[gene];
    if (constants.size() != static_cast<std::size_t>(perGene)) {
      return refuse(fmt::format("gene {} has {} constants where the experiment gives each gene {}",
                                gene, constants.size(), perGene));
    }
    // Flattened gene after gene: "1.5, -2; 0.25, 3" for two genes of two gives 1.5, -2, 0.25, 3.
    values.insert(values.end(), constants.begin(), constants.end());
  }
  return values;
}

}  // namespace

int Decode(std::string_view chromosome, std::ostream& out, std::ostream& errors,
           const experiment::Experiment& experiment,
           const std::optional<std::string>& constantsText) {
  const Layout layout(experiment);
  std::string text;
  // Only spaces are dropped, so the chromosome may be pasted in groups; any other character goes
  // on to SymbolsOfText.
  for (const char c : chromosome) {
    if (c != ' ') text += c;
  }
  // Any byte from 0x80 that is not part of a two-byte letter refuses the whole chromosome.
  const std::optional<std::string> symbols = genome::SymbolsOfText(text);
  if (!symbols) {
    return Refuse("decode",
                  {std::nullopt, "",
                   "the chromosome holds text that is no symbol: a terminal after 'z' is "
                   "written as a letter from U+0100 to U+017F"},
                  errors);
  }
  // The checks run in this order: the symbols against the experiment, then whether scoring fits,
  // then the constants. Nothing is scored before all three pass.
  if (const auto fault = study::ChromosomeFault(*symbols, experiment))
    return Refuse("decode", *fault, errors);
  if (const auto tooLarge = CheckScoringFits(experiment))
    return Refuse("decode", *tooLarge, errors);
  const auto constants = ReadConstants(constantsText, layout);
  if (!constants) return Refuse("decode", constants.refusal(), errors);
  // One score serves every writer below: gene viability, the linked value of each case, and the
  // fitness.
  const study::ChromosomeScore score = study::ScoreChromosome(*symbols, experiment, *constants);
  // Symbols from 0x80 are written back as their letters, so this line reads back as input.
  out << "Chromosome: " << genome::SymbolText(*symbols) << '\n';
  if (!constants->empty()) {
    std::string line(report::kConstantsLabel);
    // Grouped by constantCount per gene, as ReadConstants took them.
    report::AppendConstants(line, *constants, layout.params.constantCount);
    out << line << '\n';
  }
  WriteFormulas(*symbols, *constants, score, layout, out);
  // A chromosome that is not viable gets no case table.
  if (score.viable) {
    WriteCases(score, layout, out);
  } else {
    out << "\nNot viable: a function rejects its arguments, so every case scores 0.\n\n";
  }
  out << "Fitness: " << Fitness(score.fitness, layout.params) << '\n';
  if (study::CarriesFigures(experiment)) WriteFigures(*symbols, *constants, experiment, out);
  return 0;
}

void AddDecodeCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "decode",
      "Show a chromosome's formula, its simplified form, its value at each fitness "
      "case and its fitness");
  auto chromosome = std::make_shared<std::string>();
  command->add_option("CHROMOSOME", *chromosome,
                      "The chromosome's symbols, 39 of \"*+-/a\" in the program's own "
                      "experiment; spaces are ignored");
  // Many chromosomes begin with '-', which the command line takes for an
  // option and may split in two ("-a" and the rest): such pieces are kept
  // aside and joined back into the chromosome.
  command->allow_extras();
  auto constants = std::make_shared<std::optional<std::string>>();
  command->add_option("--constants", *constants,
                      "With random constants: the chromosome's, gene by gene, as the best of "
                      "run's \"Constants:\" line writes them (\"1.5, -2; 0.25, 3\")");
  auto experiment = std::make_shared<ExperimentOptions>();
  AddExperimentOptions(*command, *experiment);
  // Everything the callback reads is held by shared_ptr copies, so it lives on after
  // AddDecodeCommand returns. status is captured by reference and must outlive parsing.
  command->callback([&status, chromosome, command, experiment, constants] {
    std::string symbols = *chromosome;
    // Each extra piece is appended to the positional chromosome. A lone "--" is dropped and a
    // piece starting with "--" is refused as an unknown option, while a piece starting with a
    // single '-' is taken as symbols.
    for (const std::string& piece : command->remaining()) {
      if (piece == "--") continue;
      if (piece.starts_with("--")) {
        status = Refuse("decode", {std::nullopt, "", "unknown option " + piece}, std::cerr);
        return;
      }
      symbols += piece;
    }
    // The experiment is resolved only after the command line is read; a refusal sets status
    // without decoding anything.
    const auto stated = ResolveExperiment(*experiment);
    if (!stated) {
      status = Refuse("decode", stated.refusal(), std::cerr);
      return;
    }
    // Decode runs inside GuardMemory, and GuardMemory's return value becomes the command's status.
    status = GuardMemory("decode", "the chromosome", std::cerr, [&] {
      return Decode(symbols, std::cout, std::cerr, *stated, *constants);
    });
  });
}

}  // namespace gep::lab
