import csv
import json
import pickle
import re

import numpy as np
import pandas as pd
import pytest
import sympy
from sklearn.utils.estimator_checks import (
    check_sample_weights_invariance,
    parametrize_with_checks,
)

from gep.estimators import GepClassifier, GepRegressor


@parametrize_with_checks([GepRegressor(), GepRegressor(fitness="rmse"), GepClassifier()])
def test_scikit_learn_checks(estimator, check):
    check(estimator)


def test_weights_of_one_give_the_unweighted_run():
    # The invariance check is declared inapplicable by name for its zero-weight
    # kind; its kind with weights of one must still pass.
    check_sample_weights_invariance("GepRegressor", GepRegressor(fitness="rmse"), kind="ones")


def energy_data(rows=30):
    """Measured points of energy = pressure * volume + pressure, in named columns."""
    rng = np.random.RandomState(3)
    volume = np.round(rng.uniform(1, 4, rows), 2)
    pressure = np.round(rng.uniform(0.5, 3, rows), 2)
    frame = pd.DataFrame({"volume": volume, "pressure": pressure})
    return frame, pressure * volume + pressure


def test_column_names_become_the_terminals_names():
    frame, energy = energy_data()
    estimator = GepRegressor(generations=10, random_state=4).fit(frame, energy)

    identifiers = set(re.findall(r"[A-Za-z_]\w*", estimator.formula_))
    assert identifiers and identifiers <= {"volume", "pressure"}
    columns = json.loads(estimator.model_)["columns"]
    assert [column["name"] for column in columns] == ["volume", "pressure"]
    assert list(estimator.feature_names_in_) == ["volume", "pressure"]

    unnamed = GepRegressor(generations=10, random_state=4).fit(frame.to_numpy(), energy)
    columns = json.loads(unnamed.model_)["columns"]
    assert [column["name"] for column in columns] == ["a", "b"]


def test_a_fit_keeps_its_run():
    frame, energy = energy_data()
    estimator = GepRegressor(generations=15, random_state=9).fit(frame, energy)

    result = estimator.result_
    assert estimator.seed_ == result["seed"] == 9
    assert estimator.formula_ == result["formula"] == json.loads(estimator.model_)["formula"]
    assert estimator.best_fitness_ == result["best_fitness"]
    assert estimator.n_generations_ == result["last_generation"] + 1
    assert list(estimator.history_.columns) == ["best", "average"]
    assert estimator.history_["best"].tolist() == result["best_by_generation"]
    assert estimator.history_["average"].tolist() == result["average_by_generation"]
    assert estimator.history_["best"].iloc[-1] == estimator.best_fitness_

    row = frame.iloc[:1]
    value = float(estimator.sympy().subs(row.iloc[0].to_dict()))
    assert value == pytest.approx(estimator.predict(row)[0], rel=1e-12)
    assert "volume" in estimator.latex() or "pressure" in estimator.latex()


def test_the_same_seed_gives_the_same_model():
    frame, energy = energy_data()
    fresh = GepRegressor(generations=10).fit(frame, energy)
    again = GepRegressor(generations=10, random_state=fresh.seed_).fit(frame, energy)
    assert 0 <= fresh.seed_ < 2**32
    assert again.model_ == fresh.model_
    assert again.fit(frame, energy).model_ == fresh.model_
    other = GepRegressor(generations=10, random_state=fresh.seed_ ^ 1).fit(frame, energy)
    assert other.result_["best_by_generation"] != fresh.result_["best_by_generation"]


def test_the_threads_of_a_fit_change_nothing():
    # 600 rows, a population of 120 of 3 genes and constants: a run large
    # enough to split its evaluation over threads, with tuned constants.
    frame, energy = energy_data(600)
    keys = dict(
        population_size=120,
        generations=4,
        constants=2,
        constant_optimization="levenberg-marquardt",
        random_state=5,
    )
    one = GepRegressor(n_jobs=1, **keys).fit(frame, energy)
    for jobs in (2, -1):
        many = GepRegressor(n_jobs=jobs, **keys).fit(frame, energy)
        assert many.result_ == one.result_
        assert many.model_ == one.model_


def test_a_pickled_estimator_predicts_the_same():
    frame, energy = energy_data()
    estimator = GepRegressor(generations=10, constants=2, random_state=2).fit(frame, energy)
    copy = pickle.loads(pickle.dumps(estimator))
    assert copy.model_ == estimator.model_
    probe = frame + 0.125
    assert_same_bits(copy.predict(probe), estimator.predict(probe))


def test_any_two_labels_are_classes_0_and_1():
    frame, energy = energy_data()
    codes = (energy > 6).astype(int)
    labels = np.where(codes == 1, "warm", "cold")  # "cold" sorts first: class 0
    by_code = GepClassifier(generations=10, random_state=5).fit(frame, codes)
    by_label = GepClassifier(generations=10, random_state=5).fit(frame, labels)

    assert by_label.model_ == by_code.model_
    assert list(by_label.classes_) == ["cold", "warm"]
    predicted = by_code.predict(frame)
    assert set(predicted) <= {0, 1}
    assert list(by_label.predict(frame)) == ["warm" if code else "cold" for code in predicted]


REFUSALS = [
    # parameters, each case's weight (None: no weights), the error, its message's start
    ({"population_size": 0}, None, ValueError, "population_size: "),
    ({"mutation_rate": 1.5}, None, ValueError, "mutation_rate: "),
    ({"fitness": "closeness"}, None, ValueError, "fitness: "),
    ({"functions": "*+*"}, None, ValueError, "functions: "),
    ({"linking_function": "sqrt"}, None, ValueError, "linking_function: "),
    ({"is_lengths": (1, 9)}, None, ValueError, "is_lengths: "),
    ({"constant_range": (1.0, -1.0)}, None, ValueError, "constant_range: "),
    ({"population_size": "30"}, None, ValueError, "population_size: "),
    ({"population_size": True}, None, TypeError, "population_size: "),
    ({"random_state": -1}, None, ValueError, "random_state: "),
    ({"random_state": 2**32}, None, ValueError, "random_state: "),
    ({"random_state": 1.5}, None, ValueError, "random_state: "),
    ({"n_jobs": 0}, None, ValueError, "n_jobs: "),
    ({"n_jobs": "all"}, None, ValueError, "n_jobs: "),
    ({"n_jobs": 4097}, None, ValueError, "n_jobs: "),
    ({"n_jobs": True}, None, ValueError, "n_jobs: "),
    ({}, 1.0, ValueError, "weights: "),
    ({"fitness": "hits"}, 1.0, ValueError, "weights: "),
    ({"fitness": "rmse"}, -1.0, ValueError, "weight"),
    ({"fitness": "rmse"}, 0.0, ValueError, "weight"),
]


@pytest.mark.parametrize("parameters, weight, error, message", REFUSALS)
def test_regressor_refusals_name_the_key(parameters, weight, error, message):
    frame, energy = energy_data(8)
    weights = None if weight is None else np.full(8, weight)
    with pytest.raises(error, match=f"^{message}"):
        GepRegressor(**parameters).fit(frame, energy, sample_weight=weights)


@pytest.mark.parametrize(
    "labels, words",
    [
        ([0, 1, 2, 0, 1, 2], "3 classes"),
        ([7] * 6, "1 class"),
        ([0.5, 1.5] * 3, "Unknown label type"),
    ],
)
def test_the_classifier_refuses_other_than_two_classes(labels, words):
    X = np.arange(12.0).reshape(6, 2)
    with pytest.raises(ValueError, match=words):
        GepClassifier().fit(X, labels)


def test_an_unknown_parameter_is_refused():
    with pytest.raises(TypeError, match="populaton_size"):
        GepRegressor(populaton_size=10)


def assert_same_bits(actual, expected):
    actual = np.asarray(actual, dtype=np.float64)
    expected = np.asarray(expected, dtype=np.float64)
    assert actual.shape == expected.shape
    nan = np.isnan(expected)
    assert np.array_equal(np.isnan(actual), nan)
    assert np.array_equal(actual[~nan].view(np.uint64), expected[~nan].view(np.uint64))


def write_csv(path, columns):
    names = list(columns)
    with open(path, "w", newline="") as file:
        file.write(",".join(names) + "\n")
        for row in zip(*(columns[name] for name in names)):
            file.write(",".join(repr(float(value)) for value in row) + "\n")


COMMAND_LINE_CASES = [
    # estimator, its parameters, the keys only the command line states, weighted
    (GepRegressor, {"population_size": 40, "generations": 20}, {}, False),
    (
        GepRegressor,
        {"fitness": "rmse", "constants": 2, "generations": 15, "test_fraction": 0.25,
         "split_seed": 3},
        {"weight_column": "w"},
        True,
    ),
    (GepRegressor, {"functions": "+-*/Q", "generations": 15, "fitness": "mae"}, {}, False),
    (GepClassifier, {"generations": 15, "threshold": 6.5}, {"fitness": "accuracy"}, False),
]


def without_experiment(text):
    record = json.loads(text)
    del record["experiment"]
    return record


@pytest.mark.parametrize(
    "estimator_class, parameters, command_line_keys, weighted", COMMAND_LINE_CASES
)
def test_fit_and_predict_are_the_command_lines(
    gep_lab, tmp_path, estimator_class, parameters, command_line_keys, weighted
):
    frame, energy = energy_data(40)
    weights = np.round(np.linspace(0.5, 2, len(energy)), 3) if weighted else None
    targets = energy
    if estimator_class is GepClassifier:
        targets = np.where(energy >= 6.5, "high", "low")
    seed = 11
    estimator = estimator_class(random_state=seed, **parameters)
    estimator.fit(frame, targets, sample_weight=weights)

    columns = {name: frame[name] for name in frame.columns}
    if weighted:
        columns["w"] = weights
    columns["energy"] = energy
    if estimator_class is GepClassifier:
        columns["energy"] = (targets == estimator.classes_[1]).astype(float)
    cases = tmp_path / "cases.csv"
    write_csv(cases, columns)
    settings = ["--set", f"cases={cases}"]
    for key, value in {**parameters, **command_line_keys}.items():
        settings += ["--set", f"{key}={value}"]

    model = tmp_path / "model.json"
    gep_lab("run", "--seed", seed, *settings, "--model-out", model)
    line = tmp_path / "result.jsonl"
    gep_lab("batch", "--runs", "1", "--first-seed", seed, "--quiet", *settings, "--out", line)
    if weighted:
        # Weights given have no column, whose name the file's experiment records;
        # the run is the same.
        assert without_experiment(estimator.model_) == without_experiment(model.read_text())
        result = without_experiment(json.dumps(estimator.result_))
        assert result == without_experiment(line.read_text())
    else:
        assert estimator.model_ == model.read_text()
        assert estimator.result_ == json.loads(line.read_text())
    assert gep_lab("export", model, "--to", "latex").rstrip("\n") == estimator.latex()
    assert sympy.sympify(gep_lab("export", model, "--to", "sympy")) == estimator.sympy()

    # New points, some where a quotient or a root may reject.
    probe = pd.DataFrame(
        {"volume": [0.0, -1.5, 2.25, 10.0, 0.0], "pressure": [0.0, 2.0, -0.75, 0.001, 3.0]}
    )
    data = tmp_path / "probe.csv"
    write_csv(data, {name: probe[name] for name in probe.columns})
    rows = list(csv.DictReader(gep_lab("predict", model, data).splitlines()))
    if estimator_class is GepClassifier:
        # A row where the formula rejects has no class on the command line (NaN),
        # and is of the first class here.
        codes = [0 if row["class"] == "NaN" else int(row["class"]) for row in rows]
        assert "NaN" in {row["class"] for row in rows}
        assert list(estimator.predict(probe)) == list(estimator.classes_[codes])
        assert_same_bits(estimator._values(probe), [float(row["prediction"]) for row in rows])
    else:
        assert_same_bits(estimator.predict(probe), [float(row["prediction"]) for row in rows])
