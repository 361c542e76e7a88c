"""Builds gep._core with CMake on the repository root and puts it into the package.

CMake configures build/python (Release, no tests, GEP_PYTHON on) with the interpreter that
runs this build, so the module fits the virtual environment it is installed into.
"""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

PACKAGE_DIR = Path(__file__).resolve().parent
ROOT = PACKAGE_DIR.parent
BUILD_DIR = ROOT / "build" / "python"


def project_version():
    """The version the root CMakeLists.txt states: the one home of it."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(gep VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        configure = ["cmake", "-S", str(ROOT), "-B", str(BUILD_DIR),
                     "-DCMAKE_BUILD_TYPE=Release", "-DGEP_TESTS=OFF", "-DGEP_BENCH=OFF",
                     "-DGEP_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}"]
        if not (BUILD_DIR / "CMakeCache.txt").exists() and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", str(BUILD_DIR), "--target", "_core", "-j", jobs],
                       check=True)
        built = BUILD_DIR / "python" / "src" / ("_core" + sysconfig.get_config_var("EXT_SUFFIX"))
        if not built.exists():
            raise RuntimeError(f"CMake made no {built}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(version=project_version(),
      ext_modules=[Extension("gep._core", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
