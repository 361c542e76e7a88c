"""gep._core against the command line: the same experiments, lines, models and predictions."""

import json
import math
import os
import signal
import subprocess
import sys
import textwrap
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


def test_running_out_of_memory_raises_memory_error():
    # In a process of its own whose address space cannot hold the population's buffers.
    script = textwrap.dedent("""
        import resource
        from gep import _core
        from gep._keys import settings_of
        experiment = _core.load_experiment(settings_of({"population_size": 20_000_000}))
        resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
        try:
            _core.run(1, experiment)
        except MemoryError as error:
            print("MemoryError", error)
        """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert done.stdout.startswith("MemoryError"), done.stderr


def test_given_data_make_the_experiment_of_the_same_csv(case_file):
    x, y, target = cases_table()
    X = np.column_stack([x, y])
    weights = np.linspace(0.5, 2.0, len(x))
    weighted_csv = case_file.with_name("weighted.csv")
    weighted_csv.write_text("x,y,w,f\n" + "".join(
        f"{a!r},{b!r},{w!r},{t!r}\n" for a, b, w, t in zip(x, y, weights, target)))
    keys = {"fitness": "rmse", "test_fraction": 0.25, "population_size": 40, "generations": 20}
    given = _core.load_experiment(settings_of(keys), X=X, y=target, names=["x", "y"])
    read = load(cases=str(case_file), **keys)
    assert given.digest == read.digest
    assert _core.run(5, given)["line"] == _core.run(5, read)["line"]
    # Weights given make the run of the weight column (the record names the column).
    weighed = _core.load_experiment(settings_of(keys), X=X, y=target, names=["x", "y"],
                                    sample_weight=weights)
    weighed_line = json.loads(_core.run(5, weighed)["line"])
    csv_line = json.loads(_core.run(5, load(cases=str(weighted_csv), weight_column="w", **keys))[
        "line"])
    del weighed_line["experiment"], csv_line["experiment"]
    assert weighed_line == csv_line
    # Unnamed columns are a, b, ...; integers and lists are read as numbers.
    letters = case_file.with_name("letters.csv")
    letters.write_text("a,b,f\n1,2,3\n4,5,6\n")
    assert (_core.load_experiment(X=[[1, 2], [4, 5]], y=[3, 6]).digest
            == load(cases=str(letters)).digest)
    test = _core.load_experiment(X=X[:20], y=target[:20], names=["x", "y"], X_test=X[20:],
                                 y_test=target[20:])
    assert (test.case_count, test.test_case_count) == (20, 4)


@pytest.mark.parametrize("data, settings, error, message", [
    ({"X": [[1.0], [math.nan]], "y": [1, 2]}, [], ValueError,
     'cases: data: row 2, column "a": nan is not a finite number'),
    ({"X": [[1.0], [2.0]], "y": [1, math.inf]}, [], ValueError, "cases: data: row 2, the target"),
    ({"X": [[1.0], [2.0]], "y": [1, 2], "names": ["sin"]}, [], ValueError,
     'cases: data: column 1: "sin" is a function'),
    ({"X": [[1.0], [2.0]], "y": [1, 2], "names": ["x", "x"]}, [], ValueError, "names: 2 names"),
    ({"X": [[1.0], [2.0]], "y": [1, 2], "names": ["1x"]}, [], ValueError, "cases: data: column 1"),
    ({"X": [[1.0], [2.0]], "y": [1, 2], "names": [1]}, [], TypeError, "names: expected strings"),
    ({"X": [1.0, 2.0], "y": [1, 2]}, [], ValueError, "X: expected a 2-D array, not 1-D"),
    ({"X": [[1.0], [2.0]], "y": [[1, 2]]}, [], ValueError, "y: expected a 1-D array"),
    ({"X": [[1.0], [2.0]], "y": [1, 2, 3]}, [], ValueError, "y: 3 values for the 2 rows of X"),
    ({"X": [["one"]], "y": [1]}, [], TypeError, "X: expected an array of numbers"),
    ({"X": np.zeros((1, 27)), "y": [1]}, [], ValueError, "names: X has 27 columns"),
    ({"X": [[1.0], [2.0]]}, [], ValueError, "y: give X and y together"),
    ({"sample_weight": [1.0]}, [], ValueError, "sample_weight: only with X and y"),
    ({"X": [[1.0], [2.0]], "y": [1, 2], "X_test": [[1.0]]}, [], ValueError,
     "y_test: give X_test and y_test together"),
    ({"X": [[1.0], [2.0]], "y": [1, 2], "X_test": [[1.0, 2.0]], "y_test": [1]}, [], ValueError,
     "X_test: 2 columns, where X has 1"),
    ({"X": [[1.0], [2.0]], "y": [1, 2], "sample_weight": [1, -1]}, ["fitness=rmse"], ValueError,
     "weight_column: data: row 2: weight -1"),
    ({"X": [[1.0], [2.0]], "y": [1, 2], "sample_weight": [1, 1]}, [], ValueError,
     'weights: fitness "absolute" takes no weights'),
    ({"X": [[1.0], [2.0]], "y": [1, 2]}, ["cases=other.csv"], ValueError,
     "cases: the cases are given as data"),
    ({"X": [[1.0], [2.0]], "y": [1, 2]}, ["target=a*a"], ValueError, "target: the cases are given"),
    ({"X": [[1.0], [2.0]], "y": [1, 2], "X_test": [[1.0]], "y_test": [1]},
     ["test_fraction=0.5"], ValueError, "test_fraction: give either"),
    ({"X": [[1.0], [2.0]], "y": [1, 3]}, ["fitness=accuracy"], ValueError,
     "cases: case 2 has target 3, not 0 or 1"),
])
def test_given_data_are_held_to_a_case_files_rules(data, settings, error, message):
    with pytest.raises(error, match="^" + message.replace("*", r"\*").replace("(", r"\(")):
        _core.load_experiment(settings, **data)


# A sum of a's never reaches a*a: every run goes on to its last generation.
def unsolvable(generations):
    return load(population_size=100, generations=generations, functions="+", target="a*a",
                points=(1, 2, 3, 4, 5))


@pytest.mark.parametrize("search", [lambda e: _core.run(1, e),
                                    lambda e: _core.batch(e, 1, 8, jobs=2)], ids=["run", "batch"])
def test_ctrl_c_stops_a_search_promptly(search):
    experiment = unsolvable(10**6)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    started = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            search(experiment)
    finally:
        timer.cancel()
        timer.join()
    assert time.monotonic() - started < 5.0


def test_other_threads_go_on_while_a_search_runs():
    searching = threading.Thread(target=_core.run, args=(1, unsolvable(2000)))
    searching.start()
    time.sleep(0.05)
    steps = 0
    while searching.is_alive():
        steps += 1
        time.sleep(0.001)
    searching.join()
    assert steps > 10
