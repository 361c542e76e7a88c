/*
 * Checks a chromosome given as text against an experiment's layout. ChromosomeFault checks the
 * length first, then walks each position. Each position is placed in its gene's head, tail or
 * constants' domain by its offset within the gene, and the first refusal met is returned. Layout
 * works out the allowed symbols and region boundaries once, from the experiment's resolved
 * parameters and symbol set.
 */
#include "study/chromosome_fault.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <string>

#include "experiment/resolve.hpp"
#include "genome/parameters.hpp"
#include "genome/symbol_set.hpp"
#include "genome/symbol_text.hpp"

namespace gep::study {

namespace {

// Where each kind of symbol may stand in the experiment's chromosomes.
struct Layout {
  genome::RunParameters params;
  std::string symbols;    // the functions, then the terminals, `?` with constants
  std::string terminals;  // the symbols a tail may hold

  explicit Layout(const experiment::Experiment& experiment)
      : params(experiment::ResolveRunParameters(experiment)) {
    const genome::SymbolSet set = experiment::MakeSymbolSet(experiment);
    // Only the functions and terminals are kept; anything the set holds after them is not accepted
    // in a chromosome.
    symbols =
        set.symbols.substr(0, static_cast<std::size_t>(set.functionCount + set.terminalCount));
    // The terminals follow the functions, so the symbols a tail may hold are the rest of the
    // string.
    terminals = symbols.substr(static_cast<std::size_t>(set.functionCount));
  }
  std::size_t geneLength() const { return static_cast<std::size_t>(params.geneLength); }
  std::size_t domainStart() const { return static_cast<std::size_t>(params.expressedLength()); }
};

experiment::Refusal Refuse(std::string reason) {
  return experiment::Refusal{std::nullopt, "", std::move(reason)};
}

// "'a'" for one terminal, "terminals of \"xy\"" for several.
std::string TerminalsText(const std::string& terminals) {
  if (terminals.size() == 1) return fmt::format("'{}'", genome::SymbolText(terminals));
  return fmt::format("terminals of \"{}\"", genome::SymbolText(terminals));
}

std::string SymbolText(char symbol) { return genome::SymbolText(std::string_view(&symbol, 1)); }

// Why the symbol at a position of a gene's domain is not an index of the gene's constants.
experiment::Verdict DomainFault(char symbol, std::size_t position, const Layout& layout) {
  const int count = layout.params.constantCount;
  // Indices are symbols counted from ConstantIndexSymbol(0). With constantCount 10, offsets 0 to 9
  // pass. A symbol below the first index gives a negative offset and is refused, and with
  // constantCount 0 every domain symbol is refused.
  const int index = symbol - genome::ConstantIndexSymbol(0);
  if (index >= 0 && index < count) return std::nullopt;
  return Refuse(
      fmt::format("position {} is in the constants' domain of gene {}, which holds indices 0 to "
                  "{}, not '{}'",
                  position, position / layout.geneLength(), count - 1, SymbolText(symbol)));
}

}  // namespace

experiment::Verdict ChromosomeFault(std::string_view symbols,
                                    const experiment::Experiment& experiment) {
  const Layout layout(experiment);
  const auto length = static_cast<std::size_t>(layout.params.chromosomeLength);
  if (symbols.size() != length) {
    return Refuse(fmt::format("a chromosome is {} symbols, not {}", length, symbols.size()));
  }
  const auto headLength = static_cast<std::size_t>(layout.params.headLength);
  for (std::size_t position = 0; position < symbols.size(); ++position) {
    const char symbol = symbols[position];
    // The offset within the gene decides the region: below headLength is the head, from headLength
    // up to domainStart the tail, and from domainStart on the constants' domain. Example: with
    // geneLength 7, position 9 is offset 2 of gene 1, so it lies in the head when headLength is
    // above 2.
    if (position % layout.geneLength() >= layout.domainStart()) {
      if (const auto fault = DomainFault(symbol, position, layout)) return fault;
      continue;
    }
    if (layout.symbols.find(symbol) == std::string::npos) {
      return Refuse(fmt::format("symbol '{}' at position {} is not one of \"{}\"",
                                SymbolText(symbol), position, genome::SymbolText(layout.symbols)));
    }
    // A head may hold any function or terminal, but a tail may hold only terminals.
    if (position % layout.geneLength() >= headLength &&
        layout.terminals.find(symbol) == std::string::npos) {
      return Refuse(fmt::format(
          "position {} is in the tail of gene {}, which holds only {}, not '{}'", position,
          position / layout.geneLength(), TerminalsText(layout.terminals), SymbolText(symbol)));
    }
  }
  return std::nullopt;
}

}  // namespace gep::study
