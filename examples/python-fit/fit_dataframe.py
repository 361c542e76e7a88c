"""Fit a formula to a pandas DataFrame and plot its predictions.

A thrown body's height, height = speed*time - 4.905*time^2, measured at 80
throws. A GepRegressor is fitted on three quarters of them, with random
constants tuned by Levenberg-Marquardt, and scored on the rest. The plot of
predictions against measured heights is written to the PNG named on the
command line (by default fit_dataframe.png beside this script):

    python3 examples/python-fit/fit_dataframe.py [PLOT.png]
"""

# %%
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt
import numpy as np
import pandas as pd

import gep

plot_path = pathlib.Path(sys.argv[1] if len(sys.argv) > 1
                         else pathlib.Path(__file__).with_name("fit_dataframe.png"))

# %% The data: one row per throw, columns named as the formula should name them.
rng = np.random.default_rng(7)
throws = pd.DataFrame({"speed": rng.uniform(1.0, 15.0, 80).round(1),
                       "time": rng.uniform(0.1, 2.0, 80).round(2)})
throws["height"] = (throws.speed * throws.time - 4.905 * throws.time**2).round(4)
train, test = throws.iloc[:60], throws.iloc[60:]

# %% The search: the experiment's keys are the estimator's parameters.
model = gep.GepRegressor(population_size=50, generations=200, head_length=7, genes=2,
                         constants=5, constant_optimization="levenberg-marquardt",
                         optimized_per_generation=5, fitness="rmse", random_state=1)
model.fit(train[["speed", "time"]], train.height)
print("formula:", model.formula_)
print("test R^2:", model.score(test[["speed", "time"]], test.height))

# %% Predictions against the measured heights.
figure, axes = plt.subplots(figsize=(5, 5))
for part, marker, label in ((train, "o", "training"), (test, "s", "test")):
    axes.scatter(part.height, model.predict(part[["speed", "time"]]), marker=marker,
                 label=label, alpha=0.7)
low, high = throws.height.min(), throws.height.max()
axes.plot([low, high], [low, high], color="grey", linestyle="--", linewidth=1)
axes.set_xlabel("measured height")
axes.set_ylabel("predicted height")
axes.set_title(model.formula_, fontsize=7, wrap=True)
axes.legend()
figure.tight_layout()
figure.savefig(plot_path)
print("plot:", plot_path)
