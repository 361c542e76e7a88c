"""The example script fits a DataFrame and writes its plot."""

import pathlib
import shutil
import subprocess
import sys

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
EXAMPLE = REPOSITORY / "examples" / "python-fit" / "fit_dataframe.py"
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def test_the_dataframe_example_prints_its_fit_and_writes_a_png(tmp_path):
    plot = tmp_path / "plots" / "fit.png"
    plot.parent.mkdir()
    finished = subprocess.run([sys.executable, str(EXAMPLE), str(plot)], cwd=tmp_path,
                              capture_output=True, text=True, timeout=300)
    assert finished.returncode == 0, finished.stderr
    lines = dict(line.split(": ", 1) for line in finished.stdout.splitlines())
    assert "speed" in lines["formula"] and "time" in lines["formula"]
    float(lines["test R^2"])
    assert lines["plot"] == str(plot)
    assert plot.read_bytes().startswith(PNG_SIGNATURE)
    assert list(tmp_path.rglob("*.png")) == [plot]


def test_the_example_plots_beside_itself_by_default(tmp_path):
    script = tmp_path / "example" / EXAMPLE.name
    script.parent.mkdir()
    shutil.copy(EXAMPLE, script)
    subprocess.run([sys.executable, str(script)], cwd=tmp_path, check=True,
                   capture_output=True, timeout=300)
    assert list(tmp_path.rglob("*.png")) == [script.with_name("fit_dataframe.png")]
    assert script.with_name("fit_dataframe.png").read_bytes().startswith(PNG_SIGNATURE)
