"""gep.run, gep.batch and gep.load_results against gep-lab, and Ctrl-C during a search."""

import json
import pathlib
import pickle
import signal
import subprocess
import sys
import time

import pandas
import pytest

import gep
from gep import _core
from gep._keys import settings_of

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
NAMED_COLUMNS = REPOSITORY / "examples" / "named-columns" / "experiment.toml"
FALLING_BODY = REPOSITORY / "examples" / "falling-body" / "experiment.toml"

# (experiment file, keys as gep.run and gep.batch take them, the same keys as --set texts)
EXPERIMENTS = {
    "own": (None, {}, []),
    # A case file with named columns, a held-out quarter (figures in every line) and
    # a roulette stated apart from the population.
    "named-columns": (
        NAMED_COLUMNS,
        {"test_fraction": 0.25, "generations": 30, "roulette_points": 777},
        ["test_fraction=0.25", "generations=30", "roulette_points=777"],
    ),
    # Random constants, tuned: a line with constants and a model with them.
    "falling-body": (
        FALLING_BODY,
        {"generations": 5, "functions": ("+", "-", "*", "/", "sq")},
        ["generations=5", 'functions=["+", "-", "*", "/", "sq"]'],
    ),
}


def lab_options(experiment, settings):
    options = [] if experiment is None else ["--experiment", experiment]
    for setting in settings:
        options += ["--set", setting]
    return options


def lab_batch_lines(gep_lab, out, first_seed, runs, experiment, settings):
    gep_lab("batch", "--runs", runs, "--first-seed", first_seed, "--jobs", 2, "--out", out,
            "--quiet", *lab_options(experiment, settings))
    return out.read_bytes().decode("utf-8").splitlines()


@pytest.mark.parametrize("name", EXPERIMENTS)
def test_batch_gives_the_lines_of_the_command_line(gep_lab, tmp_path, name):
    experiment, keys, settings = EXPERIMENTS[name]
    lines = lab_batch_lines(gep_lab, tmp_path / "lab.jsonl", 40, 12, experiment, settings)

    loaded = _core.load_experiment(settings=settings_of(keys),
                                   file=None if experiment is None else str(experiment))
    assert _core.batch(loaded, 40, 12, 1) == lines

    records = gep.batch(12, first_seed=40, jobs=1, experiment=experiment, **keys)
    assert records == [json.loads(line) for line in lines]
    assert [record["seed"] for record in records] == list(range(40, 52))
    assert gep.batch(12, first_seed=40, jobs=2, experiment=experiment, **keys) == records


def test_the_named_columns_experiment_records_names_figures_and_its_keys():
    experiment, keys, _ = EXPERIMENTS["named-columns"]
    record = gep.batch(1, first_seed=3, experiment=experiment, **keys)[0]
    assert record["experiment"]["names"] == {"a": "volume", "b": "pressure"}
    assert record["experiment"]["roulette_points"] == 777
    assert record["experiment"]["generations"] == 30
    assert set(record["test"]) >= {"rmse", "mae", "r2"}


def test_batch_as_frame_has_one_row_per_run_and_keeps_nested_fields():
    experiment, keys, _ = EXPERIMENTS["falling-body"]
    records = gep.batch(3, first_seed=7, experiment=experiment, **keys)
    frame = gep.batch(3, first_seed=7, experiment=experiment, as_frame=True, **keys)

    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == list(records[0])
    assert frame["seed"].tolist() == [7, 8, 9]
    for row, record in zip(frame.to_dict("records"), records):
        assert row == record
    assert isinstance(frame["constants"][0], list)
    assert isinstance(frame["experiment"][0], dict)


@pytest.mark.parametrize("name", EXPERIMENTS)
def test_run_gives_the_model_and_line_of_the_command_line(gep_lab, tmp_path, name):
    experiment, keys, settings = EXPERIMENTS[name]
    seed = 4000000000
    model_path = tmp_path / "model.json"
    gep_lab("run", "--seed", seed, "--model-out", model_path, *lab_options(experiment, settings))
    [line] = lab_batch_lines(gep_lab, tmp_path / "lab.jsonl", seed, 1, experiment, settings)

    record = gep.run(seed, experiment=experiment, **keys)
    assert record.model.encode("utf-8") == model_path.read_bytes()
    assert record == json.loads(line)


def test_a_run_record_keeps_its_model_through_pickle():
    record = gep.run(23)
    copy = pickle.loads(pickle.dumps(record))
    assert copy == record
    assert copy.model == record.model
    assert json.loads(copy.model)["seed"] == 23


@pytest.mark.parametrize("call", [
    lambda: gep.run(1, no_such_key=3),
    lambda: gep.batch(2, no_such_key=3),
])
def test_an_unknown_key_is_refused_by_name(call):
    with pytest.raises(ValueError, match="no_such_key"):
        call()


def test_load_results_reads_what_batch_writes(gep_lab, tmp_path):
    experiment, keys, settings = EXPERIMENTS["named-columns"]
    path = tmp_path / "lab.jsonl"
    lab_batch_lines(gep_lab, path, 1, 5, experiment, settings)

    records = gep.load_results(path)
    assert records == gep.batch(5, experiment=experiment, **keys)
    assert gep.load_results(str(path), as_frame=True).to_dict("records") == records


def test_load_results_reads_lines_of_core_batch_and_an_empty_file(tmp_path):
    lines = _core.batch(_core.load_experiment(), 1, 3, 1)
    path = tmp_path / "results.jsonl"
    path.write_text("".join(line + "\n" for line in lines), encoding="utf-8")
    assert gep.load_results(path) == [json.loads(line) for line in lines]

    # The last line's end is optional, as for gep-lab summarize.
    path.write_text("\n".join(lines), encoding="utf-8")
    assert gep.load_results(path) == [json.loads(line) for line in lines]

    path.write_bytes(b"")
    assert gep.load_results(path) == []
    assert gep.load_results(path, as_frame=True).empty


GOOD_LINE = b'{"seed":1,"outcome":"solved"}'


@pytest.mark.parametrize("bad_line, reason", [
    (b"", "not valid JSON: Expecting value at column 1"),
    (b"seed 1: solved", "not valid JSON: Expecting value at column 1"),
    (b'{"seed":1,', "not valid JSON"),
    (b'{"seed":1} {"seed":2}', "not valid JSON: Extra data at column 12"),
    (b'{"seed":1,"best_fitness":NaN}', "not valid JSON: NaN is not a JSON number"),
    (b'{"seed":1,"best_fitness":-Infinity}', "not valid JSON: -Infinity is not a JSON number"),
    (b"[1, 2]", "not a JSON object"),
    (b'"seed"', "not a JSON object"),
    (b"{}", 'no field "seed"'),
    (b'{"seed":"1"}', 'field "seed" is not a whole number'),
    (b'{"seed":1.0}', 'field "seed" is not a whole number'),
    (b'{"seed":true}', 'field "seed" is not a whole number'),
    (b'{"seed":-1}', 'field "seed" is not from 0 to 4294967295'),
    (b'{"seed":4294967296}', 'field "seed" is not from 0 to 4294967295'),
    (b'{"seed":1,"formula":"\xff"}', "not UTF-8 text"),
])
def test_load_results_refuses_a_line_naming_the_file_and_line(tmp_path, bad_line, reason):
    path = tmp_path / "results.jsonl"
    path.write_bytes(GOOD_LINE + b"\n" + bad_line + b"\n" + GOOD_LINE + b"\n")
    with pytest.raises(ValueError) as refusal:
        gep.load_results(path)
    assert str(refusal.value).startswith(f"{path}: line 2 is not a result: {reason}")


def test_load_results_of_a_missing_file_names_it(tmp_path):
    with pytest.raises(FileNotFoundError, match="absent.jsonl"):
        gep.load_results(tmp_path / "absent.jsonl")


# A search that runs for minutes unless stopped: twenty cases no formula of these
# functions meets, a large population and a million generations.
LONG_SEARCH = {
    "run": "gep.run(1, experiment=FALLING_BODY, constants=0, "
           "constant_optimization='none', population_size=300, generations=1000000)",
    "batch": "gep.batch(64, jobs=1, experiment=FALLING_BODY, constants=0, "
             "constant_optimization='none', population_size=300, generations=1000000)",
}

# Prints "ready", searches, and on KeyboardInterrupt prints how long the call ran and how
# often another thread ticked meanwhile (it ticks only when the call lets go of the GIL).
INTERRUPTED_SEARCH = """
import sys, threading, time
import gep
FALLING_BODY = sys.argv[1]
ticks = 0
done = threading.Event()
def tick():
    global ticks
    while not done.is_set():
        ticks += 1
        time.sleep(0.01)
threading.Thread(target=tick, daemon=True).start()
print("ready", flush=True)
start, ticks_before = time.monotonic(), ticks
try:
    SEARCH
    print("finished", flush=True)
except KeyboardInterrupt:
    print("interrupted", time.monotonic() - start, ticks - ticks_before, flush=True)
done.set()
"""


@pytest.mark.parametrize("call", LONG_SEARCH)
def test_ctrl_c_stops_a_search_promptly_and_other_threads_run_during_it(call):
    script = INTERRUPTED_SEARCH.replace("SEARCH", LONG_SEARCH[call])
    child = subprocess.Popen([sys.executable, "-c", script, str(FALLING_BODY)],
                             stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "ready\n"
        time.sleep(1.5)
        child.send_signal(signal.SIGINT)
        interrupted = time.monotonic()
        output, _ = child.communicate(timeout=30)
        stopped_after = time.monotonic() - interrupted
    finally:
        child.kill()
        child.wait()

    assert output.startswith("interrupted "), output
    ran_for, ticks = output.split()[1:]
    assert float(ran_for) >= 1.4, "the signal came before the search began"
    assert stopped_after < 5.0
    # 1.5 s at one tick per 10 ms: about 150 while the search held no GIL, none if it held it.
    assert int(ticks) >= 50
    assert child.returncode == 0
