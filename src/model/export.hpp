#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/model.hpp"

namespace gep::model {

// What a model can be written as.
enum class Language {
  kPython,  // a function of numpy arrays (or numbers), needing numpy only
  kC,       // one C99 file with a function of doubles
  kLatex,   // the formula, for a math environment
  kSympy,   // the formula as a text that sympy.sympify reads
};

// Each language by the word `export --to` takes.
struct LanguageName {
  Language language;
  std::string_view name;
};
inline constexpr LanguageName kLanguages[] = {
    {Language::kPython, "python"},
    {Language::kC, "c"},
    {Language::kLatex, "latex"},
    {Language::kSympy, "sympy"},
};

// Every language's word, as a refusal lists them: "python, c, latex or sympy".
std::string LanguageList();

// The language named `name`; nothing for a word that names none.
std::optional<Language> LanguageNamed(std::string_view name);

// The model's function of its inputs, one per column of its experiment in
// column order, named by the columns (a name the language reserves takes a
// `_` after it). The code computes what the run computed: Python and C give a
// value that is not a number wherever the program rejects the formula (a value
// outside a function's domain, a result that is NaN or +infinity), its
// constants are exact literals, and in C every operation is the program's own.
// LaTeX and sympy write the formula, constants exactly as their doubles.
std::string ExportModel(const Model& model, Language language);

}  // namespace gep::model
