"""gep._core against the command line: the same experiments, lines, models and predictions."""

import json
import math
import os
import signal
import threading
import time

import numpy as np
import pytest

from gep import _core
from gep._keys import settings_of

PROGRAM_DIGEST = "0b1f56d6c69f7270"


def load(**keys):
    return _core.load_experiment(settings_of(keys))


# f(x, y) = x*y + 2.5 at 24 points, two named columns and a third to weigh by.
def cases_table():
    rng = np.random.default_rng(5)
    x = rng.uniform(-3, 3, 24).round(3)
    y = rng.uniform(-3, 3, 24).round(3)
    return x, y, x * y + 2.5


@pytest.fixture
def case_file(tmp_path):
    x, y, target = cases_table()
    rows = "".join(f"{a!r},{b!r},{t!r}\n" for a, b, t in zip(x, y, target))
    path = tmp_path / "cases.csv"
    path.write_text("x,y,f\n" + rows)
    return path


# An experiment with every kind of output: names, constants, tuning, a split, figures.
def rich_settings(case_file):
    return settings_of({"cases": str(case_file), "population_size": 40, "generations": 30,
                        "constants": 2, "constant_optimization": "levenberg-marquardt",
                        "fitness": "rmse", "test_fraction": 0.25, "functions": "+-*/Q"})


def test_the_key_table_states_the_programs_own_experiment():
    table = _core.key_table()
    assert _core.load_experiment().digest == PROGRAM_DIGEST
    # Every default stated again changes nothing.
    defaults = {row["key"]: row["default"] for row in table}
    assert _core.load_experiment(settings_of(defaults)).digest == PROGRAM_DIGEST
    rows = {row["key"]: row for row in table}
    assert rows["population_size"] == {"key": "population_size", "kind": "count", "default": 30,
                                       "choices": ()}
    assert rows["is_lengths"]["default"] == (1, 2, 3)
    assert rows["constant_range"]["default"] == (-10.0, 10.0)
    assert rows["roulette_points"]["default"] is None
    assert rows["fitness"]["choices"][:2] == ("absolute", "relative")
    assert [rows[key]["default"] for key in ("cases", "target", "weight_column")] == [None] * 3


def test_settings_read_back_exactly():
    assert settings_of({"functions": 'a"b\\\n', "is_lengths": [1, 2], "precision": 0.1,
                        "generations": np.int64(7), "roulette_points": None}) == [
        'functions="a\\"b\\\\\\n"', "is_lengths=[1, 2]", "precision=0.1", "generations=7"]
    value = 0.1 + 0.2
    record = json.loads(load(mutation_rate=value, constant_range=(-1e-300, 2.5e7)).record)
    assert record["mutation_rate"] == value
    assert record["constant_range"] == [-1e-300, 2.5e7]


@pytest.mark.parametrize("keys, error, message", [
    ({"population_size": True}, TypeError, "population_size: expected"),
    ({"genes": object()}, TypeError, "genes: expected"),
    ({"is_lengths": [1, False]}, TypeError, "is_lengths: expected"),
])
def test_settings_of_refuses_values_of_no_kind(keys, error, message):
    with pytest.raises(error, match="^" + message):
        settings_of(keys)


@pytest.mark.parametrize("keys, message", [
    ({"no_such_key": 1}, "no_such_key: unknown key"),
    ({"population_size": 0}, "population_size: "),
    ({"population_size": 2**40}, "population_size: "),
    ({"mutation_rate": 1.5}, "mutation_rate: "),
    ({"mutation_rate": math.nan}, "mutation_rate: "),
    ({"precision": math.inf}, "precision: "),
    ({"functions": "*+*"}, "functions: "),
    ({"linking_function": "Q"}, "linking_function: "),
    ({"is_lengths": (1, 99)}, "is_lengths: "),
    ({"fitness": "best"}, "fitness: "),
    ({"constant_range": (2.0, 1.0)}, "constant_range: "),
    ({"cases": "/no/such/file.csv"}, "cases: "),
])
def test_refusals_name_the_key(keys, message):
    with pytest.raises(ValueError, match="^" + message.replace("*", r"\*")):
        load(**keys)


def test_a_files_refusal_names_the_file(tmp_path):
    path = tmp_path / "bad.toml"
    path.write_text("genes = -1\n")
    with pytest.raises(ValueError, match=f"^{path}: genes: "):
        _core.load_experiment(file=path)
    with pytest.raises(ValueError, match="missing.toml"):
        _core.load_experiment(file=tmp_path / "missing.toml")


def test_an_experiment_tells_its_data(case_file):
    experiment = _core.load_experiment(rich_settings(case_file))
    assert (experiment.case_count, experiment.test_case_count) == (18, 6)
    assert experiment.column_names == ["x", "y"]
    assert (experiment.fitness, experiment.threshold) == ("rmse", 0.5)
    assert json.loads(experiment.record)["digest"] == experiment.digest
    assert _core.load_experiment().column_names == ["a"]


@pytest.mark.parametrize("rich", [False, True], ids=["program", "rich"])
def test_run_and_batch_match_the_command_line(gep_lab, tmp_path, case_file, rich):
    settings = rich_settings(case_file) if rich else []
    options = [f"--set={setting}" for setting in settings]
    experiment = _core.load_experiment(settings)
    lines = _core.batch(experiment, first_seed=7, runs=4, jobs=2)
    gep_lab("batch", "--runs", 4, "--first-seed", 7, "--quiet", "--out", tmp_path / "out.jsonl",
            *options)
    assert "\n".join(lines) + "\n" == (tmp_path / "out.jsonl").read_text()
    found = _core.run(9, experiment)
    assert found["line"] == lines[2]
    gep_lab("run", "--seed", 9, "--model-out", tmp_path / "model.json", *options)
    assert found["model"] == (tmp_path / "model.json").read_text()


def test_predict_and_export_match_the_command_line(gep_lab, tmp_path, case_file):
    model = _core.run(3, _core.load_experiment(rich_settings(case_file)))["model"]
    (tmp_path / "model.json").write_text(model)
    rng = np.random.default_rng(11)
    X = np.vstack([rng.uniform(-4, 4, (50, 2)), [[0.0, 0.0], [1e300, -1e300], [5e-324, 3.0]]])
    (tmp_path / "data.csv").write_text(
        "y,x\n" + "".join(f"{b!r},{a!r}\n" for a, b in X))
    printed = gep_lab("predict", tmp_path / "model.json", tmp_path / "data.csv").splitlines()
    expected = np.array([float(line.split(",")[-1]) for line in printed[1:]])
    predicted = _core.predict(model, X)
    assert predicted.dtype == np.float64 and predicted.shape == (len(X),)
    assert np.array_equal(np.isnan(predicted), np.isnan(expected))
    assert predicted[~np.isnan(predicted)].tobytes() == expected[~np.isnan(expected)].tobytes()
    for language in ("python", "c", "latex", "sympy"):
        assert _core.export(model, language) == gep_lab(
            "export", tmp_path / "model.json", "--to", language)


def test_model_functions_refuse_bad_input():
    model = _core.run(1, _core.load_experiment())["model"]
    cases = [
        (lambda: _core.predict(model, np.zeros((3, 2))), "X: expected a 2-D array of 1 columns"),
        (lambda: _core.predict(model, np.zeros(3)), "X: expected a 2-D array"),
        (lambda: _core.predict(model, [[1.0], [math.nan]]), "X: row 1, column a: not a finite"),
        (lambda: _core.predict("{}", np.zeros((1, 1))), "model: "),
        (lambda: _core.export(model, "cobol"), "language: 'cobol' is not python, c, latex or "
                                               "sympy"),
    ]
    for call, message in cases:
        with pytest.raises(ValueError, match="^" + message):
            call()
    assert _core.predict(model, np.zeros((0, 1))).shape == (0,)


@pytest.mark.parametrize("call, message", [
    (lambda e: _core.run(-1, e), "seed: -1 is not from 0 to 4294967295"),
    (lambda e: _core.run(2**32, e), "seed: 4294967296 is not"),
    (lambda e: _core.batch(e, 1, 0), "runs: 0 is not from 1"),
    (lambda e: _core.batch(e, 2**32 - 1, 2), "runs: 2 is not from 1 to 1"),
    (lambda e: _core.batch(e, 1, 1, jobs=-1), "jobs: -1 is not from 0 to 4096"),
])
def test_searches_refuse_bad_seeds(call, message):
    with pytest.raises(ValueError, match="^" + message):
        call(_core.load_experiment())


def test_search_failures_raise_python_errors():
    nothing_scores = load(functions="L", target="a", points=(-1, -2))
    with pytest.raises(RuntimeError, match="^seed 4: generation 0 scored nothing 1001 times"):
        _core.run(4, nothing_scores)
    with pytest.raises(RuntimeError, match="^seed 1: generation 0 scored nothing"):
        _core.batch(nothing_scores, 1, 3)
    # Far more chromosomes than any memory holds.
    with pytest.raises(MemoryError, match="No memory for"):
        _core.run(1, load(population_size=2**31 - 1, roulette_points=10, head_length=100))
