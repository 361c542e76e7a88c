// Feeds chromosomes to decode in experiments an input chooses. Five bytes
// choose the experiment: its functions (the program's four, those of one
// argument, of up to two, or every function), a head of 1 to 16, 1 to 4
// genes, 1 to 3 terminals, the linking function and 0 to 3 constants a gene.
// The sixth byte chooses how the rest is read: as the text typed after
// `decode` up to a line end, and the constants typed after `--constants`
// on the next line; or one byte per symbol, each taking a symbol its position may
// hold, so that the formulas, their simplified form and the cases are
// reached. Decode must answer without a fault: a decoded chromosome on
// standard output and nothing on standard error, or one line on standard
// error and nothing on standard output.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/experiment_file.hpp"
#include "genome/functions.hpp"
#include "lab/decode.hpp"

namespace {

using namespace gep;

constexpr int kMostHead = 16;
constexpr int kMostGenes = 4;

void Check(bool holds) {
  if (!holds) std::abort();
}

class Input {
 public:
  explicit Input(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t Next() {
    if (bytes_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return byte;
  }
  // The bytes up to the next line end, which is passed over.
  std::string_view Line() {
    const std::size_t end = bytes_.find('\n');
    const std::string_view line = bytes_.substr(0, end);
    bytes_.remove_prefix(end == std::string_view::npos ? bytes_.size() : end + 1);
    return line;
  }
  std::string_view Rest() const { return bytes_; }

 private:
  std::string_view bytes_;
};

std::string FunctionsOfArity(int most) {
  std::string functions;
  for (const genome::FunctionRow& row : genome::kFunctions) {
    if (row.arity <= most) functions += row.symbol;
  }
  return functions;
}

std::string ChooseFunctions(std::uint8_t byte) {
  switch (byte % 4) {
    case 0: return "*+-/";
    case 1: return FunctionsOfArity(1);
    case 2: return FunctionsOfArity(2);
    default: return std::string(genome::kFunctionVocabulary);
  }
}

// Cases of one, two or three terminals: the program's own, or a target at two points.
void ChooseTerminals(std::uint8_t count, std::vector<std::string>& settings) {
  if (count == 2) {
    settings.insert(settings.end(), {"target=a*b+a", "points=[[1, 2], [-2, 0.5]]"});
  } else if (count == 3) {
    settings.insert(settings.end(), {"target=a-b*c", "points=[[1, 2, 3], [0.5, -1, 4]]"});
  }
}

struct Chosen {
  experiment::Experiment experiment;
  int headLength;
  int genes;
};

std::optional<Chosen> ChooseExperiment(Input& input) {
  const std::string functions = ChooseFunctions(input.Next());
  const int head = input.Next() % kMostHead + 1;
  const std::uint8_t sizes = input.Next();
  const int genes = sizes % kMostGenes + 1;
  const std::uint8_t link = input.Next();
  const int constants = input.Next() % 4;
  std::vector<std::string> settings = {
      "functions=" + functions, "head_length=" + std::to_string(head),
      "genes=" + std::to_string(genes),
      std::string("linking_function=") +
          genome::kTwoArgumentFunctions[link % genome::kTwoArgumentFunctions.size()],
      "constants=" + std::to_string(constants)};
  // IS and RIS elements no longer than the head.
  std::string lengths = "[1";
  for (int length = 2; length <= std::min(head, 3); ++length)
    lengths += ", " + std::to_string(length);
  settings.insert(settings.end(), {"is_lengths=" + lengths + "]", "ris_lengths=" + lengths + "]"});
  ChooseTerminals(static_cast<std::uint8_t>(sizes / kMostGenes % 3 + 1), settings);
  auto experiment = experiment::LoadExperiment(std::nullopt, settings);
  if (!experiment) return std::nullopt;
  return Chosen{std::move(*experiment), head, genes};
}

// One symbol per byte, each one its position may hold; the constants
// 0.5, 1.5, ... gene by gene.
void MapSymbols(Input& input, const Chosen& chosen, std::string& chromosome,
                std::optional<std::string>& constants) {
  const experiment::Experiment& experiment = chosen.experiment;
  const std::string leaves = experiment.cases.terminals + (experiment.constants > 0 ? "?" : "");
  const std::string heads = experiment.functions + leaves;
  const int tail = static_cast<int>(genome::TailLength(chosen.headLength, experiment.functions));
  const int domain = experiment.constants > 0 ? tail : 0;
  for (int gene = 0; gene < chosen.genes; ++gene) {
    for (int position = 0; position < chosen.headLength + tail + domain; ++position) {
      const std::uint8_t byte = input.Next();
      if (position < chosen.headLength) {
        chromosome += heads[byte % heads.size()];
      } else if (position < chosen.headLength + tail) {
        chromosome += leaves[byte % leaves.size()];
      } else {
        chromosome += static_cast<char>('0' + byte % experiment.constants);
      }
    }
  }
  if (experiment.constants == 0) return;
  constants.emplace();
  for (int gene = 0; gene < chosen.genes; ++gene) {
    for (int k = 0; k < experiment.constants; ++k) {
      *constants += (k > 0 ? ", " : gene > 0 ? "; " : "") + std::to_string(gene * 4 + k) + ".5";
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<Chosen> chosen = ChooseExperiment(input);
  Check(chosen.has_value());
  const bool typed = input.Next() % 2 == 0;
  std::string chromosome;
  std::optional<std::string> constants;
  if (typed) {
    chromosome = input.Line();
    if (!input.Rest().empty()) constants = std::string(input.Line());
  } else {
    MapSymbols(input, *chosen, chromosome, constants);
  }
  std::ostringstream out, errors;
  const int status = lab::Decode(chromosome, out, errors, chosen->experiment, constants);
  if (status == 0) {
    Check(out.str().starts_with("Chromosome: ") && errors.str().empty());
  } else {
    const std::string message = errors.str();
    Check(status == 2 && out.str().empty() && message.starts_with("gep-lab decode: "));
    Check(message.find('\n') == message.size() - 1);
  }
  return 0;
}
