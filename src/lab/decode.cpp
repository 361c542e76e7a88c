#include "lab/decode.hpp"

#include <fmt/format.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <cstddef>
#include <optional>
#include <string>

#include "driver/report.hpp"
#include "genome/fitness_case.hpp"
#include "genome/parameters.hpp"
#include "lab/command.hpp"
#include "lab/options.hpp"
#include "study/formula.hpp"
#include "study/score.hpp"

namespace gep::lab {

namespace {

constexpr std::string_view kSymbols = "*+-/a";
constexpr auto kChromosomeLength = static_cast<std::size_t>(genome::kChromosomeLength);
constexpr auto kGeneLength = static_cast<std::size_t>(genome::kGeneLength);
constexpr auto kHeadLength = static_cast<std::size_t>(genome::kHeadLength);
constexpr auto kGeneCount = static_cast<std::size_t>(genome::kGeneCount);

// Why `symbols` is not a chromosome the program could hold, or nothing.
std::optional<std::string> Fault(std::string_view symbols) {
  if (symbols.size() != kChromosomeLength) {
    return fmt::format("a chromosome is {} symbols, not {}", kChromosomeLength, symbols.size());
  }
  for (std::size_t position = 0; position < symbols.size(); ++position) {
    const char symbol = symbols[position];
    if (kSymbols.find(symbol) == std::string_view::npos) {
      return fmt::format("symbol '{}' at position {} is not one of \"{}\"", symbol, position,
                         kSymbols);
    }
    if (position % kGeneLength >= kHeadLength && symbol != 'a') {
      return fmt::format("position {} is in the tail of gene {}, which holds only 'a', not '{}'",
                         position, position / kGeneLength, symbol);
    }
  }
  return std::nullopt;
}

std::string Fitness(double fitness) {
  std::string text;
  driver::AppendGeneral(text, fitness, 7);
  // A fitness just below the maximum prints as 1000 yet does not end a run.
  const double maxFitness = genome::RunParameters{}.maxFitness;
  if (fitness < maxFitness && std::stod(text) >= maxFitness) {
    text += fmt::format(" (below the maximum: {}, which does not end a run)", fitness);
  }
  return text;
}

void WriteFormulas(std::string_view symbols, const study::ChromosomeScore& score,
                   std::ostream& out) {
  for (std::size_t gene = 0; gene < kGeneCount; ++gene) {
    out << fmt::format("Gene {}: {}", gene,
                       study::GeneFormula(symbols.substr(gene * kGeneLength, kGeneLength)));
    if (!score.geneViable[gene]) out << "   (not viable: divides by exactly zero)";
    out << '\n';
  }
  out << "Sum: " << study::ChromosomeFormula(symbols) << '\n';
  const study::SimplifiedFormula simplified = study::SimplifyChromosome(symbols);
  switch (simplified.kind) {
    case study::SimplifiedKind::kPolynomial:
    case study::SimplifiedKind::kRational:
      out << "Simplified: " << simplified.text << '\n';
      break;
    case study::SimplifiedKind::kDividesByZero:
      out << "Simplified: none, a divisor is zero for every a\n";
      break;
    case study::SimplifiedKind::kNotRational:
      out << "Simplified: none\n";
      break;
  }
}

void WriteCases(const study::ChromosomeScore& score, std::ostream& out) {
  const genome::FitnessCases cases = genome::MakeFitnessCases();
  out << fmt::format("\n{:>4}  {:>8}  {:>18}  {:>18}  {:>12}  {}\n", "case", "a", "target",
                     "value", "error", "hit");
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const double error = std::fabs(cases[k].target - score.linkedValues[k]);
    const bool hit = !(error > genome::RunParameters{}.precision);
    out << fmt::format("{:>4}  {:>8}  {:>18.12g}  {:>18.12g}  {:>12.6g}  {}\n", k, cases[k].a,
                       cases[k].target, score.linkedValues[k], error, hit ? "yes" : "no");
  }
  out << '\n';
}

}  // namespace

int Decode(std::string_view chromosome, std::ostream& out, std::ostream& errors) {
  std::string symbols;
  for (const char c : chromosome) {
    if (c != ' ') symbols += c;
  }
  if (const auto fault = Fault(symbols)) {
    errors << "gep-lab decode: " << *fault << '\n';
    return 2;
  }
  const study::ChromosomeScore score = study::ScoreChromosome(symbols);
  out << "Chromosome: " << symbols << '\n';
  WriteFormulas(symbols, score, out);
  if (score.viable) {
    WriteCases(score, out);
  } else {
    out << "\nNot viable: a function rejects its arguments, so every case scores 0.\n\n";
  }
  out << "Fitness: " << Fitness(score.fitness) << '\n';
  return 0;
}

void AddDecodeCommand(CLI::App& app, int& status) {
  auto* command = app.add_subcommand(
      "decode", "Show a chromosome's formula, its simplified form, its value at each fitness "
                "case and its fitness");
  auto chromosome = std::make_shared<std::string>();
  command->add_option("CHROMOSOME", *chromosome, "39 symbols of \"*+-/a\"; spaces are ignored");
  // Many chromosomes begin with '-', which the command line takes for an
  // option and may split in two ("-a" and the rest): such pieces are kept
  // aside and joined back into the chromosome.
  command->allow_extras();
  auto experiment = std::make_shared<ExperimentOptions>();
  AddExperimentOptions(*command, *experiment);
  command->callback([&status, chromosome, command, experiment] {
    std::string symbols = *chromosome;
    for (const std::string& piece : command->remaining()) {
      if (piece == "--") continue;
      if (piece.starts_with("--")) {
        std::cerr << "gep-lab decode: unknown option " << piece << '\n';
        status = 2;
        return;
      }
      symbols += piece;
    }
    if (!RequireProgramsExperiment(*experiment, "decode", std::cerr)) {
      status = 2;
      return;
    }
    status = Decode(symbols, std::cout, std::cerr);
  });
}

}  // namespace gep::lab
