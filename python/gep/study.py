"""Seeded runs and batches of the search, and the result files of ``gep-lab batch --out``.

A record is one result line parsed as JSON: a dict with the line's fields in the line's
order (``seed``, ``outcome``, ``last_generation``, ``best_fitness``, ...), nested fields
as lists and dicts, a figure that the line writes as ``null`` as ``None``. ``run``
returns a :class:`RunRecord`, a record that also carries the run's model file text in
its ``model`` attribute, so that it still equals the record ``batch`` gives for the
same seed.
"""

import json
import os

from . import _core
from ._keys import settings_of


class RunRecord(dict):
    """The record of one run, with the model file of its best chromosome in ``model``.

    ``model`` is the text ``gep-lab run --seed S --model-out FILE`` writes, byte for
    byte: ``gep._core.predict``, ``gep._core.export`` and ``gep-lab predict`` read it.
    """

    def __init__(self, fields, model):
        super().__init__(fields)
        self.model = model

    def __repr__(self):
        return f"RunRecord({dict.__repr__(self)}, model=<{len(self.model)} characters>)"

    def __reduce__(self):
        return (RunRecord, (dict(self), self.model))


def _load(experiment, keys):
    file = None if experiment is None else os.fspath(experiment)
    return _core.load_experiment(settings=settings_of(keys), file=file)


def _records_or_frame(records, as_frame):
    if not as_frame:
        return records
    import pandas

    # One row per run; list and dict fields stay whole, as objects.
    return pandas.DataFrame.from_records(records)


def run(seed, experiment=None, **keys):
    """Makes the run of ``seed`` and returns its :class:`RunRecord`.

    ``experiment`` is the path of an experiment file (None: the program's own
    experiment); each keyword sets one key after the file, as ``--set KEY=VALUE``
    does. A refused experiment raises ValueError naming the key.
    """
    made = _core.run(seed, _load(experiment, keys))
    return RunRecord(json.loads(made["line"]), made["model"])


def batch(runs, first_seed=1, jobs=0, experiment=None, as_frame=False, **keys):
    """Returns the records of seeds ``first_seed`` to ``first_seed + runs - 1``, in seed order.

    The records are those of ``gep-lab batch --out`` for the same seeds and experiment,
    whatever the number of ``jobs`` (worker threads; 0: every core). With ``as_frame``
    they come as a pandas DataFrame, one row per run.
    """
    lines = _core.batch(_load(experiment, keys), first_seed, runs, jobs)
    return _records_or_frame([json.loads(line) for line in lines], as_frame)


_LAST_SEED = 2**32 - 1


def _refuse_constant(name):
    raise ValueError(f"not valid JSON: {name} is not a JSON number")


def _parse_record(line):
    """Returns the record of one line, or raises ValueError with the reason it is none."""
    try:
        record = json.loads(line, parse_constant=_refuse_constant)
    except json.JSONDecodeError as error:
        raise ValueError(f"not valid JSON: {error.msg} at column {error.colno}") from None
    if not isinstance(record, dict):
        raise ValueError("not a JSON object")
    if "seed" not in record:
        raise ValueError('no field "seed"')
    seed = record["seed"]
    if type(seed) is not int:
        raise ValueError('field "seed" is not a whole number')
    if not 0 <= seed <= _LAST_SEED:
        raise ValueError(f'field "seed" is not from 0 to {_LAST_SEED}')
    return record


def load_results(path, as_frame=False):
    """Returns the records of a result file written by ``gep-lab batch --out``, in file order.

    Each line holds one record. A line that is not a JSON object with a seed is
    refused with ValueError naming the file and the line.
    """
    name = os.fspath(path)
    with open(name, "rb") as file:
        data = file.read()
    lines = data.split(b"\n")
    if lines[-1] == b"":
        lines.pop()  # the last line's end, or an empty file
    records = []
    for number, line in enumerate(lines, start=1):
        try:
            text = line.decode("utf-8")
        except UnicodeDecodeError:
            raise ValueError(f"{name}: line {number} is not a result: not UTF-8 text") from None
        try:
            records.append(_parse_record(text))
        except ValueError as error:
            raise ValueError(f"{name}: line {number} is not a result: {error}") from None
    return _records_or_frame(records, as_frame)
