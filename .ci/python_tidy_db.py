"""Writes the compilation database of the Python module's binding for clang-tidy.

    /usr/bin/python3 .ci/python_tidy_db.py FOLDER

With the include paths and flags of the module's own build (python/setup.py),
which CMake does not know; the public headers at their installed paths come
from the tidy build's staging folder.
"""

import json
import sys
import sysconfig
from pathlib import Path

import pybind11

ROOT = Path(__file__).resolve().parent.parent
folder = Path(sys.argv[1])
flags = ["c++", "-std=c++20", '-DWORDCODE_VERSION="0"',
         "-isystem", pybind11.get_include(), "-isystem", sysconfig.get_path("include"),
         f"-I{ROOT}/build-tidy/include"]
# The library parts that setup.py names, and cli/ for the writer of files.
flags += [f"-I{ROOT}/{part}" for part in ("coder", "model", "training", "analysis", "cli")]
sources = sorted((ROOT / "python" / "src").glob("*.cpp"))
commands = [{"directory": str(ROOT), "file": str(source), "arguments": [*flags, "-c", str(source)]}
            for source in sources]
(folder / "compile_commands.json").write_text(json.dumps(commands, indent=1))
