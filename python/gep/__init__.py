"""gep: gene expression programming searches from Python, with the numbers of the command line.

The extension module ``gep._core`` runs the searches in the same C++ library as ``gep-lab``.
"""

from gep._core import __version__
from gep.estimators import GepClassifier, GepRegressor
from gep.study import RunRecord, batch, load_results, run

__all__ = [
    "GepClassifier",
    "GepRegressor",
    "RunRecord",
    "__version__",
    "batch",
    "load_results",
    "run",
]
