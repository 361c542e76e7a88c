import os
import subprocess

import pytest


@pytest.fixture
def gep_lab():
    """Runs the command line's gep-lab (GEP_LAB) and returns its standard output."""
    program = os.environ.get("GEP_LAB")
    if not program:
        pytest.skip("GEP_LAB is unset: no gep-lab to compare with (scripts/test-python.sh sets it)")

    def run(*arguments, cwd=None):
        done = subprocess.run([program, *map(str, arguments)], capture_output=True, text=True,
                              cwd=cwd)
        assert done.returncode == 0, done.stderr
        return done.stdout

    return run
