// Feeds any bytes to the model reader as a model file's text. The reader must
// accept or refuse without a fault; what it accepts must be a chromosome its
// experiment could hold with its count of constants, written again to a text
// that reads back to the same text, and computable at a row of data.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "genome/symbol_text.hpp"
#include "model/model.hpp"
#include "model/predict.hpp"
#include "study/chromosome_fault.hpp"

namespace {

using namespace gep;

void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckModel(const model::Model& model) {
  const experiment::Experiment& experiment = model.experiment;
  Check(!study::ChromosomeFault(model.chromosome, experiment));
  Check(model.constants.size() ==
        static_cast<std::size_t>(
            experiment.constants == 0 ? 0 : experiment.genes * experiment.constants));
  for (const double value : model.constants) Check(std::isfinite(value));
  Check(experiment.cases.caseCount() == 0);
  const std::string text = model::ModelText(model);
  const auto again = model::ParseModel(text, "again.json");
  Check(again && model::ModelText(*again) == text);
}

// One row of zeros under the model's own column names.
void CheckPrediction(const model::Model& model) {
  const auto header = model::ParseData("", "none.csv", model);
  Check(!header);
  std::string names, zeros;
  const genome::CaseTable& cases = model.experiment.cases;
  for (std::size_t t = 0; t < cases.terminals.size(); ++t) {
    names +=
        (t > 0 ? "," : "") +
        (cases.names.empty() ? genome::SymbolText(cases.terminals.substr(t, 1)) : cases.names[t]);
    zeros += t > 0 ? ",0" : "0";
  }
  const auto data = model::ParseData(names + "\n" + zeros + "\n", "row.csv", model);
  Check(data.has_value() && data->rowCount == 1);
  Check(model::Predict(model, *data).size() == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto model = model::ParseModel(text, "fuzz.json");
  if (model) {
    CheckModel(*model);
    CheckPrediction(*model);
  } else {
    Check(!model.refusal().reason.empty());
  }
  return 0;
}
