"""scikit-learn estimators that search for a formula of the data.

Each estimator's parameters are the experiment's keys, built from the key table
of the core library, so a key gained there is a parameter here with no change.
A fit is one run of `gep-lab run --seed S` on the data: the same experiment, the
same draws, the same model and the same predictions, bit for bit.
"""

import inspect
import json
import numbers
import os
import secrets

import numpy as np
import pandas as pd
from sklearn.base import BaseEstimator, ClassifierMixin, RegressorMixin
from sklearn.utils.multiclass import check_classification_targets
from sklearn.utils.validation import _check_sample_weight, check_is_fitted

from . import _core
from ._keys import settings_of

# Keys of these kinds state the cases; fit takes the data instead.
_DATA_KINDS = frozenset({"case_file", "target", "points", "column"})

_LARGEST_SEED = 2**32 - 1

# The most threads a run takes, as gep-lab run --jobs.
_MOST_THREADS = 4096

# Measures under which a run with the other defaults misses scikit-learn's score
# check (R^2 above 0.5 on its regression data, targets of size about 1): the
# absolute measure's range of 100 hardly tells such formulas apart. Measured: R^2
# -0.18 at the check's seed 0, above 0.5 for 2 of the seeds 0 to 9; the relative,
# rmse, mse and mae measures reach 0.79 at seed 0.
_POOR_SCORE_MEASURES = frozenset({"absolute"})

# The checks of scikit-learn that fit with sample weights.
_WEIGHT_CHECKS = (
    "check_sample_weights_pandas_series",
    "check_sample_weights_not_an_array",
    "check_sample_weights_list",
    "check_sample_weights_shape",
    "check_sample_weights_not_overwritten",
    "check_sample_weights_invariance",
)


# The key table's rows the parameters are made of.
_KEY_ROWS = tuple(row for row in _core.key_table() if row["kind"] not in _DATA_KINDS)


def _signature(default_overrides):
    """`__init__`'s signature: self, then every key with its default, then the run's own."""
    keyword = inspect.Parameter.KEYWORD_ONLY
    parameters = [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
    for row in _KEY_ROWS:
        default = default_overrides.get(row["key"], row["default"])
        parameters.append(inspect.Parameter(row["key"], keyword, default=default))
    parameters.append(inspect.Parameter("random_state", keyword, default=None))
    parameters.append(inspect.Parameter("n_jobs", keyword, default=None))
    return inspect.Signature(parameters)


def _init_with(signature, class_name):
    """An `__init__` that stores each parameter unchanged, as scikit-learn requires."""

    def __init__(self, **parameters):
        bound = signature.bind(self, **parameters)
        bound.apply_defaults()
        for name, value in bound.arguments.items():
            if name != "self":
                setattr(self, name, value)

    __init__.__signature__ = signature
    __init__.__qualname__ = f"{class_name}.__init__"
    return __init__


class _GepEstimator(BaseEstimator):
    """What the regressor and the classifier share: the keys, the run and the model."""

    # Defaults that differ from the key table's, by key.
    _default_overrides = {}
    # scikit-learn's checks that fit with sample weights.
    _weight_checks = _WEIGHT_CHECKS

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        cls.__init__ = _init_with(_signature(cls._default_overrides), cls.__name__)

    def _key_values(self):
        """Every key's value; settings_of leaves a key of None unstated, at its default."""
        return {row["key"]: getattr(self, row["key"]) for row in _KEY_ROWS}

    def _seed(self):
        seed = self.random_state
        if seed is None:
            return secrets.randbits(32)
        if isinstance(seed, numbers.Integral) and not isinstance(seed, bool):
            if 0 <= seed <= _LARGEST_SEED:
                return int(seed)
        raise ValueError(
            f"random_state: {seed!r} is not a seed: a whole number from 0 to "
            f"{_LARGEST_SEED}, or None for a fresh one"
        )

    def _threads(self):
        """The run's threads as gep-lab run --jobs takes them (0: every core).

        As in scikit-learn: None is one thread, -1 every core, -2 every core but
        one, and so on. The results are the same for any number.
        """
        jobs = self.n_jobs
        if jobs is None:
            return 1
        if isinstance(jobs, numbers.Integral) and not isinstance(jobs, bool):
            if 1 <= jobs <= _MOST_THREADS:
                return int(jobs)
            if jobs == -1:
                return 0
            if jobs < -1:
                return max(1, (os.cpu_count() or 1) + 1 + int(jobs))
        raise ValueError(
            f"n_jobs: {jobs!r} is not a number of threads: a whole number other than 0, "
            f"at most {_MOST_THREADS} (-1: every core), or None"
        )

    def _fit_targets(self, X, targets, sample_weight):
        """Runs the search on validated data and keeps what it found."""
        threads = self._threads()
        seed = self._seed()
        weights = None
        if sample_weight is not None:
            weights = _check_sample_weight(sample_weight, X, dtype=np.float64)
        names = None
        if hasattr(self, "feature_names_in_"):
            names = [str(name) for name in self.feature_names_in_]
        experiment = _core.load_experiment(
            settings_of(self._key_values()),
            X=X,
            y=np.ascontiguousarray(targets, dtype=np.float64),
            names=names,
            sample_weight=weights,
        )
        found = _core.run(seed, experiment, jobs=threads)
        self.seed_ = seed
        self.model_ = found["model"]
        self.result_ = json.loads(found["line"])
        self.formula_ = self.result_["formula"]
        self.best_fitness_ = self.result_["best_fitness"]
        # Generations begun, the first one included; after an extinction the
        # last of them scored nothing and has no row in history_.
        self.n_generations_ = self.result_["last_generation"] + 1
        self.history_ = pd.DataFrame(
            {
                "best": self.result_["best_by_generation"],
                "average": self.result_["average_by_generation"],
            }
        ).rename_axis("generation")
        self.threshold_ = experiment.threshold
        return self

    def _values(self, X):
        """The model's value at each row of X; NaN where the formula rejects the row."""
        check_is_fitted(self, "model_")
        X = self._validate_data(X, reset=False, dtype=np.float64, order="C")
        return _core.predict(self.model_, X)

    def sympy(self):
        """The formula as a sympy expression of the input columns' names."""
        import sympy

        check_is_fitted(self, "model_")
        return sympy.sympify(_core.export(self.model_, "sympy"))

    def latex(self):
        """The formula in LaTeX, to set inside a math environment."""
        check_is_fitted(self, "model_")
        return _core.export(self.model_, "latex").rstrip("\n")

    def _measure_takes_weights(self):
        """Whether the measure weighs cases, as the experiment's loader decides it."""
        cases = np.array([[0.0], [1.0]])
        targets = np.array([0.0, 1.0])
        try:
            settings = settings_of(self._key_values())
            _core.load_experiment(settings, X=cases, y=targets)
        except (TypeError, ValueError):
            return True  # the keys are refused anyway: no check would pass
        try:
            _core.load_experiment(settings, X=cases, y=targets, sample_weight=np.ones(2))
        except ValueError:
            return False
        return True

    def _inapplicable_checks(self):
        checks = {}
        if not self._measure_takes_weights():
            for check in self._weight_checks:
                checks[check] = (
                    "the fitness measure takes no sample weights: only rmse, mse, "
                    "mae and r2 weigh their cases, and fit refuses weights otherwise"
                )
        else:
            # By name, both kinds: weights of one do give the unweighted run.
            checks["check_sample_weights_invariance"] = (
                "zero weights are not dropped rows: the check shuffles the rows in, "
                "and the error sums run in case order, so reordered cases change "
                "the last bits of the scores and with them the search; a formula "
                "that fails at a case of weight 0 also still scores 0"
            )
        return checks

    def _more_tags(self):
        return {
            "_xfail_checks": self._inapplicable_checks(),
            "poor_score": self.fitness in _POOR_SCORE_MEASURES,
        }


class GepRegressor(RegressorMixin, _GepEstimator):
    """Finds a formula of the input columns that predicts a number.

    Parameters are the experiment's keys (population_size, generations,
    head_length, genes, functions, ..., fitness, threshold) with their defaults,
    plus random_state, the run's seed (None: a fresh one, kept in seed_), and
    n_jobs, the threads of one run. A key set to None takes its default.
    """

    def fit(self, X, y, sample_weight=None):
        X, y = self._validate_data(X, y, dtype=np.float64, order="C", y_numeric=True)
        return self._fit_targets(X, y, sample_weight)

    def predict(self, X):
        return self._values(X)


class GepClassifier(ClassifierMixin, _GepEstimator):
    """Finds a formula of the input columns that tells two classes apart.

    The labels, any two, are mapped to 0 and 1 in the order of classes_; a row
    whose value reaches the threshold is of classes_[1], any other of classes_[0],
    a row where the formula rejects included. The parameters are
    GepRegressor's, with the accuracy as the default fitness measure.
    """

    _default_overrides = {"fitness": "accuracy"}
    _weight_checks = _WEIGHT_CHECKS + ("check_classifiers_one_label_sample_weights",)

    def fit(self, X, y, sample_weight=None):
        X, y = self._validate_data(X, y, dtype=np.float64, order="C")
        check_classification_targets(y)
        self.classes_, classes = np.unique(y, return_inverse=True)
        if len(self.classes_) != 2:
            count = len(self.classes_)
            raise ValueError(
                f"y holds {count} class{'es' if count > 1 else ''}; "
                f"{type(self).__name__} tells exactly 2 classes apart"
            )
        return self._fit_targets(X, classes, sample_weight)

    def predict(self, X):
        values = self._values(X)
        return self.classes_[(values >= self.threshold_).astype(np.intp)]

    def _more_tags(self):
        return {**super()._more_tags(), "binary_only": True}
