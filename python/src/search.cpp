#include "search.hpp"

#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "errors.hpp"
#include "experiment_object.hpp"
#include "lab/options.hpp"
#include "lab/seed_pipeline.hpp"
#include "lab/worker_threads.hpp"
#include "model/model.hpp"
#include "study/result.hpp"

namespace gep::python {

namespace py = pybind11;

namespace {

// How often a waiting call looks for a signal (Ctrl-C) while a search runs.
constexpr auto kSignalSlice = std::chrono::milliseconds(50);

// Runs `search` on a thread of its own while this one, without the GIL, waits
// in short slices and looks for signals between them. On a signal the stop
// flag is set, the search is awaited and the signal's exception (say
// KeyboardInterrupt) is raised.
template <typename Search>
auto RunInterruptibly(std::atomic<bool>& stop, Search search) {
  auto done = std::async(std::launch::async, std::move(search));
  for (;;) {
    bool ready = false;
    {
      const py::gil_scoped_release released;
      ready = done.wait_for(kSignalSlice) == std::future_status::ready;
    }
    if (ready) return done.get();
    if (PyErr_CheckSignals() != 0) {
      stop.store(true);
      {
        const py::gil_scoped_release released;
        done.wait();
      }
      throw py::error_already_set();
    }
  }
}

std::string Text(const py::int_& value) { return py::repr(value).cast<std::string>(); }

// A seed from 0 to 2^32 - 1 as Python states it; `name` names it in a refusal.
std::uint32_t SeedOf(const py::int_& value, std::string_view name, std::uint64_t last) {
  if (value < py::int_(0) || value > py::int_(last)) {
    ThrowRefusal({std::nullopt, std::string(name),
                  Text(value) + " is not from 0 to " + std::to_string(last)});
  }
  return value.cast<std::uint32_t>();
}

[[noreturn]] void ThrowFailure(const lab::SeedFailure& failure) {
  switch (failure.cause) {
    case lab::SeedFailure::Cause::kOutOfMemory:
      PyErr_SetString(PyExc_MemoryError, failure.message.c_str());
      throw py::error_already_set();
    case lab::SeedFailure::Cause::kNothingScores: throw std::runtime_error(failure.message);
    case lab::SeedFailure::Cause::kStopped: break;
  }
  // Stopped only by a signal, whose exception is raised instead.
  throw py::error_already_set();
}

// The flat constants of a result, gene by gene, as a model takes them.
std::vector<double> FlatConstants(const study::RunResult& result) {
  std::vector<double> constants;
  for (const std::vector<double>& gene : result.bestConstants) {
    constants.insert(constants.end(), gene.begin(), gene.end());
  }
  return constants;
}

// A number of threads from 0 (every core) to lab::kMostThreads; `name` names it in a refusal.
int ThreadsOf(const py::int_& value, std::string_view name) {
  if (value < py::int_(0) || value > py::int_(lab::kMostThreads)) {
    ThrowRefusal({std::nullopt, std::string(name),
                  Text(value) + " is not from 0 to " + std::to_string(lab::kMostThreads)});
  }
  return value.cast<int>();
}

py::dict Run(const py::int_& seedValue, const LoadedExperiment& loaded, const py::int_& jobsValue) {
  const std::uint32_t seed = SeedOf(seedValue, "seed", UINT32_MAX);
  const int threads = lab::ResolveThreadCount(ThreadsOf(jobsValue, "jobs"));
  std::atomic<bool> stop = false;
  const auto experiment = loaded.experiment;
  struct Found {
    std::string line;
    std::string model;
    std::optional<lab::SeedFailure> failure;
  };
  const Found found =
      RunInterruptibly(stop, [&stop, experiment, seed, threads, &loaded]() -> Found {
        const lab::ThreadAllowance allowance(threads);
        const lab::SeedOutcome outcome =
            lab::RunSeedQuietly(seed, {*experiment, /*withFormula=*/true, &stop, threads});
        if (outcome.failure) return {"", "", outcome.failure};
        const study::RunResult& result = outcome.result;
        const model::Model model =
            model::MakeModel(seed, *experiment, result.bestChromosome, FlatConstants(result));
        return {study::FormatResultLine(result, loaded.record), model::ModelText(model),
                std::nullopt};
      });
  if (found.failure) ThrowFailure(*found.failure);
  py::dict run;
  run["line"] = found.line;
  run["model"] = found.model;
  return run;
}

std::vector<std::string> Batch(const LoadedExperiment& loaded, const py::int_& firstSeedValue,
                               const py::int_& runsValue, const py::int_& jobsValue) {
  constexpr std::uint64_t kLastSeed = UINT32_MAX;
  const std::uint32_t firstSeed = SeedOf(firstSeedValue, "first_seed", kLastSeed);
  if (runsValue < py::int_(1) || runsValue > py::int_(kLastSeed + 1 - firstSeed)) {
    ThrowRefusal({std::nullopt, "runs",
                  Text(runsValue) + " is not from 1 to " +
                      std::to_string(kLastSeed + 1 - firstSeed) +
                      " (the last seed is 4294967295)"});
  }
  const auto runs = runsValue.cast<std::uint64_t>();
  const int jobs = ThreadsOf(jobsValue, "jobs");
  std::atomic<bool> stop = false;
  const auto experiment = loaded.experiment;
  struct Lines {
    std::vector<std::string> lines;
    std::optional<lab::SeedFailure> failure;
  };
  Lines found = RunInterruptibly(stop, [&]() -> Lines {
    Lines made;
    made.failure =
        lab::RunSeeds({firstSeed, runs}, jobs, {*experiment, /*withFormula=*/true, &stop},
                      [&](const study::RunResult& result) {
                        made.lines.push_back(study::FormatResultLine(result, loaded.record));
                      });
    return made;
  });
  if (found.failure) ThrowFailure(*found.failure);
  return std::move(found.lines);
}

}  // namespace

void DefineSearch(py::module_& module) {
  module.def("run", &Run, py::arg("seed"), py::arg("experiment"), py::arg("jobs") = 1,
             "The run of `seed`: its result line (as batch --out writes it) and its model (as "
             "run --model-out writes it), in a dict with \"line\" and \"model\"; a large "
             "evaluation split over `jobs` threads (0: every core), with the same results.");
  module.def("batch", &Batch, py::arg("experiment"), py::arg("first_seed"), py::arg("runs"),
             py::arg("jobs") = 0,
             "The result lines of `runs` seeds from `first_seed`, in seed order, as batch --out "
             "writes them; `jobs` workers (0: every core).");
}

}  // namespace gep::python
