/*
 * Identifies an experiment by the 64-bit FNV-1a hash of a canonical text of its fields, and builds
 * the JSON record that carries this digest. CanonicalText writes each field in a fixed order as
 * key=value lines, followed by every case, so equal experiments give equal text and equal digests.
 * The record lists the fields but only the count of cases, leaving the digest to tell case tables
 * apart.
 */
#include "study/experiment_digest.hpp"

#include <fmt/format.h>

#include <iterator>

namespace gep::study {

namespace {

void AppendLengths(std::string& text, const char* key, const std::vector<int>& lengths) {
  // Lengths are written comma-separated, e.g. "is_lengths=1,2,3".
  fmt::format_to(std::back_inserter(text), "{}={}\n", key, fmt::join(lengths, ","));
}

}  // namespace

std::string CanonicalText(const genome::Experiment& experiment) {
  std::string text;
  auto out = std::back_inserter(text);
  fmt::format_to(out, "population_size={}\ngenerations={}\nhead_length={}\ngenes={}\n",
                 experiment.populationSize, experiment.generations, experiment.headLength,
                 experiment.genes);
  fmt::format_to(out, "functions={}\nlinking_function={}\n", experiment.functions,
                 experiment.linkingFunction);
  fmt::format_to(out,
                 "mutation_rate={}\none_point_rate={}\ntwo_point_rate={}\n"
                 "gene_recombination_rate={}\ngene_transposition_rate={}\nis_rate={}\n",
                 experiment.mutationRate, experiment.onePointRate, experiment.twoPointRate,
                 experiment.geneRecombinationRate, experiment.geneTranspositionRate,
                 experiment.isRate);
  AppendLengths(text, "is_lengths", experiment.isLengths);
  fmt::format_to(out, "ris_rate={}\n", experiment.risRate);
  AppendLengths(text, "ris_lengths", experiment.risLengths);
  fmt::format_to(out, "selection_range={}\nprecision={}\nroulette_points={}\n",
                 experiment.selectionRange, experiment.precision, experiment.roulettePoints);
  const genome::CaseTable& cases = experiment.cases;
  fmt::format_to(out, "terminals={}\n", cases.terminals);
  // One line per case: each terminal's input followed by a comma, then the target, e.g.
  // "0.5,2,7.25" for two terminals. fmt writes each double in the shortest form that reads back to
  // the same value, so a change in any bit changes the text.
  for (int k = 0; k < cases.caseCount(); ++k) {
    for (int t = 0; t < cases.terminalCount(); ++t) fmt::format_to(out, "{},", cases.Input(t, k));
    fmt::format_to(out, "{}\n", cases.targets[static_cast<std::size_t>(k)]);
  }
  return text;
}

std::uint64_t Fnv1a64(std::string_view bytes) {
  // Each byte is folded in by XOR and then multiplied, in FNV-1a order. Bytes are taken as
  // unsigned, so chars above 127 hash the same whatever the signedness of char.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string ExperimentDigest(const genome::Experiment& experiment) {
  // Zero-padded to 16 hex digits, so every digest has the same width.
  return fmt::format("{:016x}", Fnv1a64(CanonicalText(experiment)));
}

const std::string& DefaultExperimentDigest() {
  // Computed once, on the first call, from a default-constructed experiment.
  static const std::string digest = ExperimentDigest(genome::Experiment{});
  return digest;
}

nlohmann::ordered_json ExperimentRecord(const genome::Experiment& experiment) {
  // ordered_json keeps this insertion order in the output. The linking function is turned into a
  // one-character string because a bare char would be stored as a number. The cases appear only as
  // their count.
  return {
      {"digest", ExperimentDigest(experiment)},
      {"population_size", experiment.populationSize},
      {"generations", experiment.generations},
      {"head_length", experiment.headLength},
      {"genes", experiment.genes},
      {"functions", experiment.functions},
      {"linking_function", std::string(1, experiment.linkingFunction)},
      {"mutation_rate", experiment.mutationRate},
      {"one_point_rate", experiment.onePointRate},
      {"two_point_rate", experiment.twoPointRate},
      {"gene_recombination_rate", experiment.geneRecombinationRate},
      {"gene_transposition_rate", experiment.geneTranspositionRate},
      {"is_rate", experiment.isRate},
      {"is_lengths", experiment.isLengths},
      {"ris_rate", experiment.risRate},
      {"ris_lengths", experiment.risLengths},
      {"selection_range", experiment.selectionRange},
      {"precision", experiment.precision},
      {"roulette_points", experiment.roulettePoints},
      {"terminals", experiment.cases.terminals},
      {"case_count", experiment.cases.caseCount()},
  };
}

}  // namespace gep::study
