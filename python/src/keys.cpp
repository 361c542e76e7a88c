/*
 * Builds key_table() by walking the library's key table. Each key becomes a dict of its name, a
 * Python word for its kind, its default and its choices. The default is read from a
 * default-constructed experiment through the row's member pointer, and the choices are split at
 * bars. Keys whose default follows from other keys report None.
 */
#include "keys.hpp"

#include <pybind11/stl.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "experiment/experiment.hpp"
#include "experiment/keys.hpp"

namespace gep::python {

namespace py = pybind11;

namespace {

// The word a key's kind is known by in Python.
std::string_view KindWord(experiment::Kind kind) {
  using experiment::Kind;
  // The switch names every Kind; the empty string after it is reached only by a value outside the
  // enumerators.
  switch (kind) {
    case Kind::kCount: return "count";
    case Kind::kRate: return "rate";
    case Kind::kNumber: return "number";
    case Kind::kLengths: return "lengths";
    case Kind::kFunctionString: return "functions";
    case Kind::kLinkingCharacter: return "linking";
    case Kind::kCaseFile: return "case_file";
    case Kind::kTargetFormula: return "target";
    case Kind::kPoints: return "points";
    case Kind::kRange: return "range";
    case Kind::kChoice: return "choice";
    case Kind::kColumnName: return "column";
  }
  return "";
}

// Visitor over a row's member: a pointer to an Experiment field of one type, or monostate for a
// key with no field, which reads as None; vectors become tuples.
struct DefaultValue {
  const experiment::Experiment& experiment;

  py::object operator()(std::monostate) const { return py::none(); }
  py::object operator()(int experiment::Experiment::*member) const {
    return py::int_(experiment.*member);
  }
  py::object operator()(double experiment::Experiment::*member) const {
    return py::float_(experiment.*member);
  }
  py::object operator()(std::string experiment::Experiment::*member) const {
    const std::string& text = experiment.*member;
    if (text.empty()) return py::none();  // no column stated
    return py::str(text);
  }
  py::object operator()(char experiment::Experiment::*member) const {
    return py::str(std::string(1, experiment.*member));
  }
  py::object operator()(std::vector<int> experiment::Experiment::*member) const {
    return py::tuple(py::cast(experiment.*member));
  }
  py::object operator()(std::vector<double> experiment::Experiment::*member) const {
    return py::tuple(py::cast(experiment.*member));
  }
};

// True for a key whose value, unstated, follows from other keys: the roulette
// points (10 x population_size) and a count whose default its own check
// refuses (constant_domain_length's 0: the tail length).
bool FollowsOtherKeys(const experiment::KeyRow& row, const experiment::Experiment& program) {
  if (row.check == experiment::Check::kDrawablePoints) return true;
  // An at-least-one count whose default is below 1 holds a placeholder, so None is reported; a
  // default of 5 under that check is reported as 5.
  const auto* count = std::get_if<int experiment::Experiment::*>(&row.member);
  return count != nullptr && row.check == experiment::Check::kAtLeastOne && program.**count < 1;
}

py::tuple Choices(std::string_view words) {
  py::list choices;
  while (!words.empty()) {
    // Splits at each bar: "a|b" gives ("a", "b"), an empty string an empty tuple, and a trailing
    // bar adds no empty choice.
    const std::size_t bar = words.find('|');
    choices.append(py::str(std::string(words.substr(0, bar))));
    words.remove_prefix(bar == std::string_view::npos ? words.size() : bar + 1);
  }
  return py::tuple(choices);
}

py::list KeyTable() {
  // Defaults come from a default-constructed experiment, the program's own.
  const experiment::Experiment program;
  py::list rows;
  for (const experiment::KeyRow& row : experiment::kKeys) {
    py::dict entry;
    entry["key"] = std::string(row.key);
    entry["kind"] = std::string(KindWord(row.kind));
    entry["default"] =
        FollowsOtherKeys(row, program) ? py::none() : std::visit(DefaultValue{program}, row.member);
    entry["choices"] = Choices(row.choices);
    rows.append(entry);
  }
  return rows;
}

}  // namespace

void DefineKeyTable(py::module_& module) {
  module.def("key_table", &KeyTable,
             "One dict per key of an experiment, in table order: key, kind, default (the "
             "program's own experiment; None where unstated or data) and choices.");
}

}  // namespace gep::python
