"""Builds wordcode._core from the library's own sources, beside this folder."""

import atexit
import os
import re
import shutil
import sysconfig
import tempfile
from pathlib import Path

import pybind11
from pybind11.setup_helpers import ParallelCompile, Pybind11Extension
from setuptools import setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
# The library parts the module is made of (python/run-tests.sh copies these
# too), and the header paths that the generated table includes
# (<wordcode/word_coder.h>), staged in the build tree.
LIBRARY_PARTS = ["coder", "model", "training", "analysis"]
# And the one writer of files that wordcode's --output uses, for Model.save.
PROGRAM_PARTS = {"cli": "atomic_file"}
PUBLIC_HEADERS = ["coder/word_coder.h", "coder/batch_coder.h", "coder/context_table.h", "model/model.h"]
WARNINGS = ["-Wall", "-Wextra", "-Wpedantic", "-Wshadow", "-Wconversion", "-Wsign-conversion"]
# Warnings are errors for the project's own builds, which set WORDCODE_WERROR
# as CMake says true; a user's compiler may warn where ours does not.
CMAKE_TRUE = {"1", "ON", "YES", "TRUE", "Y"}


if not (ROOT / "CMakeLists.txt").is_file():
    raise SystemExit("wordcode's Python package is built from a checkout of the repository, "
                     "python/ beside coder/, model/, training/ and analysis/: not from an sdist")


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(wordcode VERSION (\S+)", text).group(1)


def warning_flags():
    werror = os.environ.get("WORDCODE_WERROR", "").upper() in CMAKE_TRUE
    return WARNINGS + (["-Werror"] if werror else [])


def system_headers(*folders):
    """A folder named by both -I and -isystem is searched as a system folder."""
    return [flag for folder in folders for flag in ("-isystem", folder)]


def files(pattern):
    found = [path for part in LIBRARY_PARTS for path in sorted((ROOT / part).glob(pattern))]
    found += [path for part, stem in PROGRAM_PARTS.items()
              for path in sorted((ROOT / part).glob(pattern)) if path.stem == stem]
    return found + sorted((HERE / "src").glob(pattern))


class StagedHeaders(build_ext):
    """Puts the public headers at their installed paths before compiling."""

    def build_extensions(self):
        staged = Path(self.build_temp).resolve() / "include"
        for header in PUBLIC_HEADERS:
            target = staged / "wordcode" / Path(header).name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(ROOT / header, target)
        for extension in self.extensions:
            extension.include_dirs.append(str(staged))
        super().build_extensions()


class ShippedModels(build_py):
    """Puts the repository's model files in the package, as wordcode/models/NAME.model.

    They are copied when the package is built, so that git holds each once.
    """

    def run(self):
        super().run()
        target = Path(self.build_lib) / "wordcode" / "models"
        target.mkdir(parents=True, exist_ok=True)
        for model in sorted((ROOT / "models").glob("*.model")):
            shutil.copyfile(model, target / model.name)


# What setuptools writes while it builds (build/, wordcode.egg-info/) goes
# into a temporary folder of its own, removed when the build ends: a pip
# install from the checkout leaves nothing in it.
scratch = tempfile.mkdtemp(prefix="wordcode-python-build-")
atexit.register(shutil.rmtree, scratch, ignore_errors=True)

# Every core compiles a source at a time (NPY_NUM_BUILD_JOBS sets how many).
ParallelCompile("NPY_NUM_BUILD_JOBS").install()

version = project_version()
core = Pybind11Extension(
    "wordcode._core",
    # Paths relative to this folder, as setuptools wants them: the objects
    # of ../coder/word_coder.cpp land in build/coder/, still in the build tree.
    sources=[os.path.relpath(path, HERE) for path in files("*.cpp")],
    depends=[os.path.relpath(path, HERE) for path in files("*.h")],
    include_dirs=[str(ROOT / part) for part in [*LIBRARY_PARTS, *PROGRAM_PARTS]],
    define_macros=[("WORDCODE_VERSION", f'"{version}"')],
    # Their headers are others': warnings in them are not ours to fix.
    extra_compile_args=["-O3", *warning_flags(), *system_headers(pybind11.get_include(),
                                                                 sysconfig.get_path("include"))],
    cxx_std=20,
)

setup(version=version, license=(ROOT / "LICENSE").read_text(encoding="utf-8"),
      # The repository has no public address: its path is where the package's
      # sources and README are.
      project_urls={"Homepage": ROOT.as_uri()},
      ext_modules=[core], cmdclass={"build_ext": StagedHeaders, "build_py": ShippedModels},
      options={"build": {"build_base": os.path.join(scratch, "build")},
               "egg_info": {"egg_base": scratch}})
